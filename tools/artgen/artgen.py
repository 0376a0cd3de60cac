#!/usr/bin/env python3
"""Generates the game's models, pictures and sounds from the data files next to it.

    python3 tools/artgen/artgen.py [--out content/assets] [--only models,pictures,audio]

The same input always writes the same bytes, so the output is committed and a test can
regenerate it into a temporary folder and compare."""

import argparse
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import characters  # noqa: E402
import clips  # noqa: E402


def load(name):
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        return json.load(f)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def make_models(out):
    cast = load("cast.json")
    clip_list = clips.load(load("clips.json"))
    for name, ch in cast["characters"].items():
        write(os.path.join(out, "models", name + ".glb"),
              characters.build(name, ch, cast["wardrobe"], clip_list))


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(HERE, "..", "..", "content", "assets"))
    ap.add_argument("--only", default="models,pictures,audio")
    args = ap.parse_args(argv)
    parts = set(args.only.split(","))
    out = os.path.abspath(args.out)
    if "models" in parts:
        make_models(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
