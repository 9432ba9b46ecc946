#!/usr/bin/env python3
"""Counts `#include "folder/..."` edges between the folders under src/ and checks the game's layer order.

Usage: tools/include_graph.py [--check] [SRC_DIR]
Prints one line per edge (from -> to: count, with the including files), then the pairs that include each
other and the edges that point up the game's order. With --check it exits 1 when an edge points up that
tools/include_graph_known.txt does not list (the edges still to be taken out, each with its reason); a
listed edge that has gone is named, so that the list can shrink.
"""
import os
import re
import sys
from collections import defaultdict

# Lowest first: a game folder may include only folders before it in this list. The three on top stand side
# by side and include none of each other.
GAME_ORDER = ["progress", "player", "level", "hud", "flow", "menus"]
GAME_TOP = ["tutorial", "devtools"]
# Libraries the game builds on; any game folder may include them, and they include no game folder.
BELOW_GAME = ["platform", "text"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z_]+)/[^"]+"', re.M)


def rank(folder):
    if folder in BELOW_GAME:
        return BELOW_GAME.index(folder) - len(BELOW_GAME)
    if folder in GAME_ORDER:
        return GAME_ORDER.index(folder)
    if folder in GAME_TOP:
        return len(GAME_ORDER)
    return None


def edges(src):
    found = defaultdict(list)
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src)
            folder = rel.split(os.sep)[0]
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for target in INCLUDE.findall(text):
                if target != folder and os.path.isdir(os.path.join(src, target)):
                    found[(folder, target)].append(rel)
    return found


def points_up(a, b):
    ra, rb = rank(a), rank(b)
    if ra is None or rb is None:
        return False
    # The folders on top share a rank and must not include each other either.
    return rb > ra or (ra == rb == len(GAME_ORDER))


def main():
    args = [a for a in sys.argv[1:] if a != "--check"]
    check = "--check" in sys.argv[1:]
    src = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    found = edges(src)
    print("edges (from -> to: includes):")
    for (a, b) in sorted(found):
        files = sorted(set(found[(a, b)]))
        print(f"  {a} -> {b}: {len(found[(a, b)])}  [{', '.join(files)}]")
    mutual = sorted({tuple(sorted(k)) for k in found if (k[1], k[0]) in found})
    print(f"pairs including each other: {len(mutual)}")
    for a, b in mutual:
        print(f"  {a} <-> {b}")
    upward = sorted(k for k in found if points_up(*k))
    print(f"edges against the order {' <- '.join(BELOW_GAME + GAME_ORDER)} <- {'/'.join(GAME_TOP)}: {len(upward)}")
    for a, b in upward:
        print(f"  {a} -> {b}: {', '.join(sorted(set(found[(a, b)])))}")
    if not check:
        return 0
    known = set()
    known_file = os.path.join(os.path.dirname(os.path.abspath(__file__)), "include_graph_known.txt")
    with open(known_file, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                a, b = (part.strip() for part in line.split("->"))
                known.add((a, b))
    new = [k for k in upward if k not in known]
    gone = sorted(known - set(upward))
    for a, b in new:
        print(f"NEW edge against the order: {a} -> {b}")
    for a, b in gone:
        print(f"{a} -> {b} is gone: it can come out of {os.path.basename(known_file)}")
    return 1 if new else 0


if __name__ == "__main__":
    sys.exit(main())
