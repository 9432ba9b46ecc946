#!/usr/bin/env python3
"""Counts the #include "folder/..." edges between the folders of src/: who leans on whom.

    tools/include-graph.py [--src DIR] [--depth N] [--only PREFIX...] [--check]

A file's folder is its directory under src/ cut to DEPTH parts (default 1: level, player, platform...;
2 tells platform/ui from platform/audio). An included header counts for the folder that holds it, cut
the same way, so "platform/ui.h" belongs to platform. Edges inside one folder are left out; --only keeps
the edges that start or end in a folder beginning with one of the prefixes. Pairs that include each
other are listed at the end.

--check also lists the edges against the game's folder order (progress <- player <- level <- hud <- flow <-
menus, with tutorial and devtools on top and platform and text below them all) and exits 1 when one of
them is not in tools/include_graph_known.txt (the edges still to be taken out, each with its reason); a
listed edge that has gone is named, so that the list can shrink.
"""
import argparse
import collections
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder(path, depth):
    parts = os.path.dirname(path).split("/")
    return "/".join(parts[:depth]) if parts != [""] else "."


# Lowest first: a game folder may include only folders before it. The two on top stand side by side and
# include neither each other nor anything above them.
GAME_ORDER = ["platform", "text", "progress", "player", "level", "hud", "flow", "menus"]
GAME_TOP = ["tutorial", "devtools"]


def rank(name):
    if name in GAME_ORDER:
        return GAME_ORDER.index(name)
    if name in GAME_TOP:
        return len(GAME_ORDER)
    return None  # the app, the bot, the balance tool and the front end are not in the game's order


def against_order(a, b):
    ra, rb = rank(a), rank(b)
    if ra is None or rb is None:
        return False
    return rb > ra or (ra == rb == len(GAME_ORDER))


def check(edges):
    upward = sorted(e for e in edges if against_order(*e))
    print(f"against the order {' <- '.join(GAME_ORDER)} <- {'/'.join(GAME_TOP)}: {len(upward)}")
    for a, b in upward:
        print(f"  {a} -> {b}")
    known = set()
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "include_graph_known.txt"),
              encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                a, b = (part.strip() for part in line.split("->"))
                known.add((a, b))
    new = [e for e in upward if e not in known]
    for a, b in new:
        print(f"NEW edge against the order: {a} -> {b}")
    for a, b in sorted(known - set(upward)):
        print(f"{a} -> {b} is gone: it can come out of include_graph_known.txt")
    return 1 if new else 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--src", default=os.path.join(os.path.dirname(__file__), "..", "src"))
    ap.add_argument("--depth", type=int, default=1)
    ap.add_argument("--only", nargs="*", default=[])
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args()
    src = os.path.normpath(args.src)
    edges = collections.Counter()
    for root, _, files in os.walk(src):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src)
            here = folder(rel, args.depth)
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if not m or "/" not in m.group(1):
                        continue
                    target = m.group(1)
                    # Only headers of src/ itself: a test's or a tool's own headers are not folders here.
                    if not os.path.exists(os.path.join(src, target)):
                        continue
                    there = folder(target, args.depth)
                    if here != there:
                        edges[(here, there)] += 1

    def wanted(a, b):
        return not args.only or any(x.startswith(p) for p in args.only for x in (a, b))

    shown = {e: n for e, n in edges.items() if wanted(*e)}
    for (a, b), n in sorted(shown.items()):
        print(f"{a:20} -> {b:20} {n:4}")
    cycles = sorted({tuple(sorted(e)) for e in shown if (e[1], e[0]) in edges})
    if cycles:
        print("include each other:", ", ".join(f"{a}<->{b}" for a, b in cycles))
    if args.check:
        return check(edges if args.depth == 1 else {})
    return 0


if __name__ == "__main__":
    sys.exit(main())
