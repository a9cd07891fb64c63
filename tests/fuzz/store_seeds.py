#!/usr/bin/env python3
"""Writes the seed stores of the store fuzz target into a folder (by default
tests/fuzz/regressions/store/, where the normal suite replays them): sound stores of
several shapes and the damaged, foreign and newer ones the store must refuse without
losing anything. Run again after changing the store's layout.
    tests/fuzz/store_seeds.py [FOLDER]"""
import os
import sqlite3
import sys

APPLICATION_ID = 1112951638  # "BWKV"
LAYOUT = ("CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL"
          " CHECK (value BETWEEN -2147483648 AND 2147483647)) STRICT, WITHOUT ROWID")
VALUES = [("FirstRun", 1), ("SoundOn", 0), ("MusicOn", 1), ("Knife", 3), ("Target", -1), ("Wheel", 2),
          ("SCORE_board_cat", 120), ("SCORE_", 5), ("SCORE_\u00e9t\u00e9", 2147483647), ("", -2147483648)]


def store(path, values=VALUES, version=1, app=APPLICATION_ID, layout=LAYOUT, pragmas="", extra=""):
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.executescript(pragmas + f"PRAGMA application_id={app}; PRAGMA user_version={version};" + layout + ";" + extra)
    db.executemany("INSERT INTO kv VALUES (?, ?)", values)
    db.commit()
    db.close()


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "regressions", "store")
    os.makedirs(out, exist_ok=True)
    at = lambda name: os.path.join(out, name)
    store(at("sound.db"))
    store(at("many-keys.db"), [(f"SCORE_board_{i}", i * 7) for i in range(600)])
    store(at("small-pages.db"), pragmas="PRAGMA page_size=512;")
    store(at("auto-vacuum.db"), pragmas="PRAGMA auto_vacuum=FULL;")
    store(at("wal-header.db"), pragmas="PRAGMA journal_mode=WAL;")
    store(at("newer-version.db"), version=2)
    store(at("foreign-application.db"), app=7)
    store(at("extra-index.db"), extra="CREATE INDEX kv_value ON kv(value)")
    store(at("other-layout.db"), [("Knife", "two")], layout="CREATE TABLE kv(key TEXT, value TEXT)")
    # Rows the table's own check forbids, written around it: only the store's read can catch them.
    store(at("out-of-range.db"), [("Knife", 1 << 40)], pragmas="PRAGMA ignore_check_constraints=ON;")
    # Rows deleted: free pages inside the file.
    store(at("free-pages.db"), [(f"k{i}", i) for i in range(400)])
    db = sqlite3.connect(at("free-pages.db"))
    db.execute("DELETE FROM kv WHERE value % 3 != 0")
    db.commit()
    db.close()
    with open(at("sound.db"), "rb") as f:
        sound = f.read()
    with open(at("header-only.db"), "wb") as f:
        f.write(sound[:100])
    with open(at("truncated.db"), "wb") as f:
        f.write(sound[: len(sound) // 2 + 17])
    with open(at("empty.db"), "wb") as f:
        pass
    flipped = bytearray(sound)
    for i in range(100, len(flipped), 97):
        flipped[i] ^= 0x5A
    with open(at("bit-flips.db"), "wb") as f:
        f.write(flipped)


if __name__ == "__main__":
    main()
