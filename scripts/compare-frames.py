#!/usr/bin/env python3
"""Compares golden frames with captured ones pixel by pixel.

usage: compare-frames.py EXPECTED_DIR CAPTURED_DIR
Every frame_*.png and transition_*.png of EXPECTED_DIR must exist in CAPTURED_DIR with the same
pixels. Prints each
frame that differs (size, count of differing pixels, the first one) and exits 1 when any does.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngpixels import read_png  # noqa: E402


def differ(want_path, got_path):
    if not os.path.exists(got_path):
        return "not captured"
    ww, wh, want = read_png(want_path)
    gw, gh, got = read_png(got_path)
    if (ww, wh) != (gw, gh):
        return f"size {gw}x{gh}, expected {ww}x{wh}"
    count, first = 0, None
    for y in range(wh):
        if want[y] == got[y]:
            continue
        for x in range(ww):
            a, b = want[y][x * 4:x * 4 + 4], got[y][x * 4:x * 4 + 4]
            if a != b:
                count += 1
                if first is None:
                    first = f"({x}, {y}) is {tuple(b)}, expected {tuple(a)}"
    return f"{count} pixels differ, first {first}" if count else None


def main():
    want_dir, got_dir = sys.argv[1], sys.argv[2]
    names = sorted(n for n in os.listdir(want_dir)
                   if n.startswith(("frame_", "transition_")) and n.endswith(".png"))
    bad = 0
    for name in names:
        why = differ(os.path.join(want_dir, name), os.path.join(got_dir, name))
        if why:
            print(f"{name}: {why}")
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
