#!/usr/bin/env bash
# Installs the build into a scratch folder (DESTDIR) and runs the installed
# program from there: it must find its content under the prefix, not in the
# build tree. Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root/dest" cmake --install "$build" > "$root/install.log"
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
dest="$root/dest$prefix"

fail() { echo "FAIL: $*"; exit 1; }
for f in bin/bladewheel \
         share/applications/bladewheel.desktop \
         share/icons/hicolor/256x256/apps/bladewheel.png \
         share/metainfo/bladewheel.metainfo.xml \
         share/bladewheel/assets/scenes/main.json \
         share/bladewheel/assets/textures/icon.png \
         share/bladewheel/assets/fonts/DejaVuSans.ttf; do
  [ -e "$dest/$f" ] || fail "$f was not installed"
done
[ -x "$dest/bin/bladewheel" ] || fail "the program is not executable"
grep -q '^Exec=bladewheel' "$dest/share/applications/bladewheel.desktop" || fail "the desktop entry does not start bladewheel"
grep -q '^Icon=bladewheel$' "$dest/share/applications/bladewheel.desktop" || fail "the desktop entry names no icon"
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$dest/share/applications/bladewheel.desktop" || fail "the desktop entry is not valid"
fi
python3 - "$dest/share/metainfo/bladewheel.metainfo.xml" <<'PY' || fail "the AppStream metadata is not valid XML"
import sys, xml.dom.minidom
doc = xml.dom.minidom.parse(sys.argv[1])
assert doc.getElementsByTagName("id")[0].firstChild.data == "bladewheel"
assert doc.getElementsByTagName("launchable")[0].firstChild.data == "bladewheel.desktop"
PY
python3 - "$dest/share/icons/hicolor/256x256/apps/bladewheel.png" <<'PY' || fail "the icon is not a 256 x 256 PNG"
import struct, sys
data = open(sys.argv[1], "rb").read(24)
assert data[:8] == b"\x89PNG\r\n\x1a\n"
assert struct.unpack(">II", data[16:24]) == (256, 256)
PY

# Run from elsewhere, with the build tree out of reach of the program's search.
cd "$root"
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$root/home" "$dest/bin/bladewheel" --headless --frames 10 \
  --data-dir "$root/data" > "$root/run.log" 2>&1 || { cat "$root/run.log"; fail "the installed program failed"; }
grep -q "content from $dest/share/bladewheel/assets" "$root/data/bladewheel.log" \
  || { cat "$root/data/bladewheel.log"; fail "the installed program did not use the installed content"; }
grep -q "ran 10 frames headless" "$root/data/bladewheel.log" || fail "the installed program did not run 10 frames"
echo "install test passed: $dest"
