#!/usr/bin/env python3
"""Writes the translation template (po/bladewheel.pot) from the game's sources.

The player-visible texts are English in three places: literals marked N_("...")
in the C++ code (found by gettext's xgettext), the "Text" of the Text
components in the scenes (unless "Translate": false, and only texts with a
letter in them), and the names of the knives, targets and wheel skins (the
file names of assets/data/resources/*, shown in capitals on the menu).

    python3 tools/i18n/extract.py [OUTPUT]      (default: po/bladewheel.pot)

After it, bring each language up to date with
    msgmerge --update --backup=none --no-fuzzy-matching po/LANG.po po/bladewheel.pot
"""
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def po_quote(text):
    out = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
    return '"' + out + '"'


def scene_texts():
    found = {}  # msgid -> [references]
    scenes = os.path.join(ROOT, "assets", "data", "scenes")

    def walk(node, ref):
        if isinstance(node, dict):
            if node.get("type") == "Text" and isinstance(node.get("Text"), str):
                text = node["Text"]
                if node.get("Translate", True) and any(c.isalpha() for c in text):
                    found.setdefault(text, []).append(ref)
            for v in node.values():
                walk(v, ref)
        elif isinstance(node, list):
            for v in node:
                walk(v, ref)

    for name in sorted(os.listdir(scenes)):
        if name.endswith(".json"):
            with open(os.path.join(scenes, name), encoding="utf-8") as f:
                walk(json.load(f), "assets/data/scenes/" + name)
    return found


def item_names():
    found = {}
    resources = os.path.join(ROOT, "assets", "data", "resources")
    for folder in sorted(os.listdir(resources)):
        for name in sorted(os.listdir(os.path.join(resources, folder))):
            stem, ext = os.path.splitext(name)
            if ext == ".json":
                found.setdefault(stem.upper(), []).append("assets/data/resources/%s/%s" % (folder, name))
    return found


def code_template(path):
    sources = []
    for top in ("src",):
        for dirpath, _, files in os.walk(os.path.join(ROOT, top)):
            for f in files:
                if f.endswith((".cpp", ".h")):
                    sources.append(os.path.relpath(os.path.join(dirpath, f), ROOT))
    sources.sort()
    subprocess.run(["xgettext", "--language=C++", "--from-code=UTF-8", "--keyword=", "--keyword=N_",
                    "--add-comments=TRANSLATORS:", "--no-wrap", "--sort-by-file", "--package-name=bladewheel",
                    "--msgid-bugs-address=https://github.com/bladewheel/bladewheel/issues",
                    "--add-location=file", "--omit-header", "-o", path] + sources, cwd=ROOT, check=True)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "po", "bladewheel.pot")
    with tempfile.TemporaryDirectory() as tmp:
        code = os.path.join(tmp, "code.pot")
        code_template(code)
        data = os.path.join(tmp, "data.pot")
        with open(data, "w", encoding="utf-8") as f:
            for group in (scene_texts(), item_names()):
                for text in sorted(group):
                    f.write("#: %s\n" % " ".join(sorted(set(group[text]))))
                    f.write("msgid %s\nmsgstr \"\"\n\n" % po_quote(text))
        header = os.path.join(tmp, "header.pot")
        with open(header, "w", encoding="utf-8") as f:
            f.write('# Bladewheel: the texts players see, to translate.\n'
                    '# This file is written by tools/i18n/extract.py; do not edit it by hand.\n'
                    'msgid ""\nmsgstr ""\n'
                    '"Project-Id-Version: bladewheel\\n"\n'
                    '"Report-Msgid-Bugs-To: https://github.com/bladewheel/bladewheel/issues\\n"\n'
                    '"MIME-Version: 1.0\\n"\n'
                    '"Content-Type: text/plain; charset=UTF-8\\n"\n'
                    '"Content-Transfer-Encoding: 8bit\\n"\n\n')
        inputs = [header, data] + ([code] if os.path.exists(code) else [])
        subprocess.run(["msgcat", "--use-first", "--no-wrap", "--sort-by-file", "--add-location=file", "-o", out] + inputs, check=True)


if __name__ == "__main__":
    main()
