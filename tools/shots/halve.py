#!/usr/bin/env python3
"""Halves window pictures for docs/ (each 2x2 block of pixels averaged), so the pictures stay small:
    halve.py IN.png OUT.png [IN.png OUT.png ...]"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "art"))
import png  # noqa: E402


def halve(src, dst):
    w, h, ch, rows = png.read(src)
    out = []
    for y in range(0, h - 1, 2):
        a, b = rows[y], rows[y + 1]
        line = bytearray()
        for x in range(0, (w - 1) * ch, 2 * ch):
            for c in range(3):
                line.append((a[x + c] + a[x + ch + c] + b[x + c] + b[x + ch + c] + 2) // 4)
        out.append(bytes(line))
    png.write(dst, w // 2, h // 2, out, 3)


if __name__ == "__main__":
    args = sys.argv[1:]
    if not args or len(args) % 2:
        sys.exit(__doc__)
    for i in range(0, len(args), 2):
        halve(args[i], args[i + 1])
