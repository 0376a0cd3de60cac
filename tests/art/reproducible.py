#!/usr/bin/env python3
"""Regenerates every model, picture and sound into a temporary folder and compares it byte for
byte with the committed content: the committed art is what the tool and its data make, and
nothing in the tool's own folders is left over from an older run."""

import filecmp
import os
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ASSETS = os.path.join(ROOT, "content", "assets")
# Folders the tool owns outright; in audio/ it shares the folder with other clips.
OWNED = ("models", "pictures", "audio/quiz")


def files_under(base):
    out = set()
    for d, _, names in os.walk(base):
        for n in names:
            out.add(os.path.relpath(os.path.join(d, n), base))
    return out


def main():
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        run = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "artgen", "artgen.py"),
                              "--out", tmp], capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout + run.stderr)
            print("artgen failed with exit status %d" % run.returncode)
            return 1
        made = files_under(tmp)
        for rel in sorted(made):
            committed = os.path.join(ASSETS, rel)
            if not os.path.exists(committed):
                problems.append("%s: made by the tool but not committed" % rel)
            elif not filecmp.cmp(os.path.join(tmp, rel), committed, shallow=False):
                problems.append("%s: differs from what the tool makes" % rel)
        for folder in OWNED:
            for rel in sorted(files_under(os.path.join(ASSETS, folder))):
                rel = os.path.join(folder, rel)
                if rel not in made:
                    problems.append("%s: committed but no longer made by the tool" % rel)
    for p in problems:
        print("content/assets/" + p)
    if problems:
        print("run `make art` and commit the result")
        return 1
    print("%d files match" % len(made))
    return 0


if __name__ == "__main__":
    sys.exit(main())
