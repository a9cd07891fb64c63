#!/usr/bin/env bash
# The translation template is up to date: extracting the texts from the
# sources again gives po/bladewheel.pot as committed, and every po/LANG.po
# holds exactly the template's texts (msgcmp: none missing, none left over).
# Usage: template_test.sh SOURCE_DIR
set -euo pipefail
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 "$src/tools/i18n/extract.py" "$tmp/bladewheel.pot"
if ! diff -u "$src/po/bladewheel.pot" "$tmp/bladewheel.pot"; then
  echo "po/bladewheel.pot is out of date: run python3 tools/i18n/extract.py and msgmerge each po/LANG.po" >&2
  exit 1
fi
for po in "$src"/po/*.po; do
  # Every text of the template translated (untranslated and fuzzy ones count as missing) ...
  msgcmp "$po" "$src/po/bladewheel.pot"
  # ... and none the template no longer has, beyond obsolete ones.
  extra=$(msgcomm --less-than=2 --no-wrap "$po" "$src/po/bladewheel.pot" | grep -c '^msgid "[^"]' || true)
  if [ "$extra" != 0 ]; then
    echo "$po: texts the template does not have (msgmerge it)" >&2
    exit 1
  fi
done
echo "template and catalogues agree"
