#!/usr/bin/env python3
"""Prints the content version of a content folder, as the game computes it
(src/platform/replay/ContentVersion.cpp): FNV-1a 64 over every regular file in
path order, each its relative path and a zero byte, its bytes, then 0xff.
The browser's staged content is a repacked copy of the desktop build's, so it
carries that folder's version: its replays are verified on that content.
Usage: content-version.py FOLDER"""
import os
import sys

OFFSET = 0xCBF29CE484222325
PRIME = 0x100000001B3
MASK = (1 << 64) - 1


def mix(h, data):
    for b in data:
        h = ((h ^ b) * PRIME) & MASK
    return h


def version(root):
    files = []
    for folder, _, names in os.walk(root):
        for name in names:
            full = os.path.join(folder, name)
            if os.path.isfile(full):
                files.append(os.path.relpath(full, root).replace(os.sep, "/").encode("utf-8"))
    files.sort()
    h = OFFSET
    for rel in files:
        h = mix(h, rel + b"\0")
        with open(os.path.join(root, rel.decode("utf-8")), "rb") as f:
            h = mix(h, f.read())
        h = mix(h, b"\xff")
    return "c1-%016x" % h


if __name__ == "__main__":
    if len(sys.argv) != 2 or not os.path.isdir(sys.argv[1]):
        sys.exit("usage: content-version.py FOLDER")
    print(version(sys.argv[1]))
