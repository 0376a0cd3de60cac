#!/usr/bin/env python3
"""Generates the game's models, pictures and sounds from the data files next to it.

    python3 tools/artgen/artgen.py [--out content/assets] [--only models,pictures,audio]

The same input always writes the same bytes, so the output is committed and a test can
regenerate it into a temporary folder and compare."""

import argparse
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import audio  # noqa: E402
import characters  # noqa: E402
import clips  # noqa: E402
import pictures  # noqa: E402
import props  # noqa: E402


def load(name):
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        return json.load(f)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


PROP_NOTES = {
    "bed": "bed; mattress top at 0.5 m, pillow at -Z (the head end)",
    "sink": "wash basin on a cabinet, tap, mirror; basin rim at 0.88 m",
    "toothbrush": "toothbrush held at the origin, head up (+Y)",
    "wardrobe": "wardrobe; the doors' nodes sit on their hinges (open by turning about Y)",
    "table": "dining table, top at 0.75 m",
    "chair": "chair, seat top at 0.43 m (an adult's seat in the Sitting clip), back at -Z",
    "school_chair": "a student's chair, seat top at 0.32 m (the student's seat), back at -Z",
    "plate": "plate with food as its own mesh",
    "school_desk": "a student's desk, top at 0.56 m",
    "computer": "monitor (the Screen mesh can show a picture), keyboard, mouse; stands on a desk",
    "board": "chalk board on a wall, bottom of the board at 0.9 m",
    "ceiling_fan": "ceiling fan hanging from the origin; Blades turn about Y at their node",
    "litter": "three kinds of litter (Can, Paper, Bottle), each a mesh at the origin",
    "broom": "broom held at the origin (the right hand), head on the ground 1.1 m below",
    "door": "door: Frame, Leaf on its hinge (its node's origin), Handle; clips Open/Close (toward +Z) and OpenReverse/CloseReverse (toward -Z) turn the Leaf 90 degrees in 1 s",
    "bus": "school bus, 8.4 m; wheel nodes at their axles; Door on its right side (-X)",
    "bicycle": "bicycle: Frame, FrontWheel and BackWheel at their axles, Pedals at the crank; saddle top 0.70 m",
    "shop_counter": "shop checkout counter with a till (Register)",
    "weapon_sword": "shop weapon: sword, grip at the origin along +Y",
    "weapon_bow": "shop weapon: bow, grip at the origin",
    "weapon_axe": "shop weapon: axe, grip at the origin along +Y",
    "weapon_shield": "shop weapon: round shield, grip at the origin, face toward +Z",
    "weapon_staff": "shop weapon: magic staff, grip at the origin along +Y",
    "tree": "tree, 4 m: Trunk and Crown",
    "fence": "one 2 m fence section along X",
    "bus_stop": "bus stop shelter with bench and sign",
    "house_parts": "2 m building tiles at the origin: Wall, WallWindow, WallDoor (0.9 m opening for the door), Floor, Roof",
}


def make_models(out):
    cast = load("cast.json")
    clip_list = clips.load(load("clips.json"))
    rows = []
    for name, ch in cast["characters"].items():
        data = characters.build(name, ch, cast["wardrobe"], clip_list)
        write(os.path.join(out, "models", name + ".glb"), data)
        scale = characters.H.Body(ch).s
        rows.append((name, "character, %.2f m; default outfit %s" % (
            ch["height"], ", ".join(ch["outfit"].values())), "%.3f" % scale,
            "%.2f" % (0.43 * scale), len(data)))
    pdata = load("props.json")
    prop_rows = []
    for name in props.BUILDERS:
        data, parts = props.build(name, pdata)
        write(os.path.join(out, "models", name + ".glb"), data)
        prop_rows.append((name, PROP_NOTES[name], ", ".join(parts), len(data)))
    lines = ["# Models", "",
             "glTF 2.0 binary files written by `tools/artgen` (`make art`); do not edit them by hand.",
             "The skeleton, mesh and clip names, the axes and how the engine maps them are in",
             "`tools/artgen/README.md`.", "",
             "## Characters", "",
             "Each has the shared 19-bone skeleton, the `Body` mesh (with the `Weight` shape), every",
             "hair, shirt, pants, shoes and accessory variant as its own mesh, and all %d clips:" % len(clip_list),
             ", ".join("`%s`" % c.name for c in clip_list) + ".", "",
             "",
             "Scale is the body's size against the reference adult: clip heights (the seat of",
             "`Sitting`, the hips of `Ride`) and root-motion speeds are multiplied by it.", "",
             "| file | what | scale | seat top for Sitting, m | bytes |", "|---|---|---|---|---|"]
    lines += ["| %s.glb | %s | %s | %s | %d |" % r for r in rows]
    lines += ["", "## Props", "", "Static, flat-coloured; each part a named node and mesh.", "",
              "| file | what | nodes | bytes |", "|---|---|---|---|"]
    lines += ["| %s.glb | %s | %s | %d |" % r for r in prop_rows]
    write(os.path.join(out, "models", "README.md"), ("\n".join(lines) + "\n").encode("utf-8"))


PICTURE_GROUPS = [
    ("buttons", "action button pictures (hand: use or pick up, door: open, car: ride)"),
    ("icons", "wardrobe item icons, one per variant: hair_*, shirt_*, pants_*, shoes_*, accessory_*"),
    ("quiz", "picture-quiz subjects (flowers, fruit, animals); the spoken name of each is audio/quiz/<name>.wav"),
    ("puzzles", "puzzle pictures; <name>_piece_<k>.png are its 3 x 3 pieces, k = row x 3 + column from the top left"),
    ("ads", "in-house adverts: banner (728 x 90), big (1024 x 768), icon_* list icons"),
    ("menu", "menu background (1920 x 1080), title art, app icon (512 x 512)"),
    ("shop", "the weapon shop's category pictures and the lock mark, drawn by hand in tools/artgen/drawn/shop"),
]


def make_pictures(out):
    cast = load("cast.json")
    cfg = load("pictures.json")
    root = os.path.join(out, "pictures")
    written = pictures.make(root, cfg, cast["wardrobe"], cast["characters"]["teacher"])
    lines = ["# Pictures", "",
             "SVG sources drawn by `tools/artgen` (`make art`), each rendered to the PNG next to it",
             "with `rsvg-convert`. Edit `tools/artgen/pictures.json` (or the drawing code) and run",
             "the tool again rather than editing these files.", "",
             "| folder | what | files |", "|---|---|---|"]
    for group, what in PICTURE_GROUPS:
        names = sorted(w.split("/", 1)[1] for w in written if w.startswith(group + "/"))
        lines.append("| %s/ | %s | %s |" % (group, what, ", ".join(names)))
    write(os.path.join(root, "README.md"), ("\n".join(lines) + "\n").encode("utf-8"))


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(HERE, "..", "..", "content", "assets"))
    ap.add_argument("--only", default="models,pictures,audio")
    args = ap.parse_args(argv)
    parts = set(args.only.split(","))
    out = os.path.abspath(args.out)
    unknown = parts - {"models", "pictures", "audio"}
    if unknown:
        ap.error("unknown part(s): %s" % ", ".join(sorted(unknown)))
    try:
        if "models" in parts:
            make_models(out)
        if "pictures" in parts:
            make_pictures(out)
        if "audio" in parts:
            audio.make(os.path.join(out, "audio"), load("audio.json"))
    except (ValueError, KeyError, json.JSONDecodeError) as e:
        print("artgen: %s" % e, file=sys.stderr)
        return 1
    except (OSError, subprocess.CalledProcessError) as e:
        print("artgen: %s (rsvg-convert and espeak-ng must be installed: deps/debian-packages.txt)"
              % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
