#!/usr/bin/env bash
# Installs the build (stripped, as a packager would) into a scratch folder
# (DESTDIR) and checks the installed tree: exactly the expected files (the
# program, the content from assets/data and the generated list, the desktop
# entry, the AppStream metadata, the icons, the manual page, the licence and
# notices), each valid; then runs the installed program from there: it must
# find its content under the prefix and its fonts on the system, and say
# clearly when the system has no usable font.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
id=io.github.bladewheel.Bladewheel
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root/dest" cmake --install "$build" --strip > "$root/install.log"
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
dest="$root/dest$prefix"

fail() { echo "FAIL: $*"; exit 1; }

# The installed tree, file by file, against what should be there.
{
  echo bin/bladewheel
  echo "share/applications/$id.desktop"
  echo "share/metainfo/$id.metainfo.xml"
  for size in 48 64 128 256 512; do echo "share/icons/hicolor/${size}x${size}/apps/$id.png"; done
  echo "share/icons/hicolor/scalable/apps/$id.svg"
  echo share/man/man6/bladewheel.6
  echo share/doc/bladewheel/LICENSE
  echo share/doc/bladewheel/THIRD-PARTY-NOTICES
  (cd "$source/assets/data" && find . -type f | sed 's|^\./|share/bladewheel/assets/|')
  sed -n 's|^\(..*\)$|share/bladewheel/assets/\1|p' "$build/generated-content.txt"
} | sort > "$root/expected.txt"
(cd "$dest" && find . -type f -o -type l | sed 's|^\./||' | sort) > "$root/installed.txt"
if ! diff -u "$root/expected.txt" "$root/installed.txt" > "$root/tree.diff"; then
  cat "$root/tree.diff"
  fail "the installed tree differs from the expected one (- missing, + unexpected)"
fi
grep -q "$build" -r "$dest/share" && fail "an installed file holds the build path $build"

[ -x "$dest/bin/bladewheel" ] || fail "the program is not executable"
readelf -S "$dest/bin/bladewheel" | grep -q -E '\.symtab|\.debug_' && fail "the installed program is not stripped"

desktop="$dest/share/applications/$id.desktop"
grep -q '^Exec=bladewheel$' "$desktop" || fail "the desktop entry does not start bladewheel"
grep -q "^Icon=$id\$" "$desktop" || fail "the desktop entry does not name the icon $id"
grep -q "^StartupWMClass=$id\$" "$desktop" || fail "the desktop entry does not name the window class $id"
desktop-file-validate "$desktop" || fail "the desktop entry is not valid"

metainfo="$dest/share/metainfo/$id.metainfo.xml"
appstreamcli validate --pedantic --no-net --no-color "$metainfo" > "$root/appstream.log" 2>&1 \
  || { cat "$root/appstream.log"; fail "the AppStream metadata does not validate"; }
# Pedantic notes are allowed only for the capital in the id (the reverse-DNS convention desktops ask for).
if grep -E '^[EWIP]:' "$root/appstream.log" | grep -v 'cid-contains-uppercase-letter' | grep -q .; then
  cat "$root/appstream.log"
  fail "the AppStream metadata has warnings"
fi
python3 - "$metainfo" "$id" "$source/CMakeLists.txt" "$source/docs/screenshots" <<'PY' || fail "the AppStream metadata does not match the game"
import re, sys, os, xml.dom.minidom
doc = xml.dom.minidom.parse(sys.argv[1])
app_id = sys.argv[2]
text = lambda tag: [n.firstChild.data.strip() for n in doc.getElementsByTagName(tag)]
assert text("id") == [app_id], text("id")
assert text("launchable") == [app_id + ".desktop"]
assert text("project_license") == ["MIT"]
version = re.search(r"project\(Bladewheel VERSION ([0-9.]+)", open(sys.argv[3]).read()).group(1)
releases = [r.getAttribute("version") for r in doc.getElementsByTagName("release")]
assert releases[0] == version, (releases, version)
for r in doc.getElementsByTagName("release"):
    assert r.getElementsByTagName("description"), "release %s has no notes" % r.getAttribute("version")
for image in text("image"):
    assert os.path.exists(os.path.join(sys.argv[4], os.path.basename(image))), image
assert {u.getAttribute("type") for u in doc.getElementsByTagName("url")} >= {"homepage", "bugtracker"}
assert text("internet") == ["offline-only"]
assert set(text("control")) == {"touch", "pointing", "keyboard", "gamepad"}
PY
python3 - "$dest/share/icons/hicolor" "$id" <<'PY' || fail "the icons are not what their folders say"
import struct, sys, xml.dom.minidom
for size in (48, 64, 128, 256, 512):
    data = open("%s/%dx%d/apps/%s.png" % (sys.argv[1], size, size, sys.argv[2]), "rb").read(24)
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    assert struct.unpack(">II", data[16:24]) == (size, size), size
svg = xml.dom.minidom.parse("%s/scalable/apps/%s.svg" % (sys.argv[1], sys.argv[2])).documentElement
assert svg.tagName == "svg" and svg.getAttribute("viewBox") == "0 0 512 512"
PY

man="$dest/share/man/man6/bladewheel.6"
grep -q '^\.TH BLADEWHEEL "6"' "$man" || fail "the manual page is not in section 6"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS CONTROLS FILES '"REPORTING BUGS"' COPYRIGHT; do
  grep -q "^\.SH $section" "$man" || fail "the manual page has no $section section"
done
grep -q -F '\-\-frames' "$man" || fail "the manual page does not list the options"

# Run from elsewhere, with the build tree out of reach of the program's search.
cd "$root"
run() { env -u DISPLAY -u WAYLAND_DISPLAY HOME="$root/home" "$dest/bin/bladewheel" "$@"; }
run --headless --frames 10 --data-dir "$root/data" > "$root/run.log" 2>&1 \
  || { cat "$root/run.log"; fail "the installed program failed"; }
log="$root/data/bladewheel.log"
grep -q "content from $dest/share/bladewheel/assets" "$log" || { cat "$log"; fail "the installed program did not use the installed content"; }
grep -q "ran 10 frames headless" "$log" || fail "the installed program did not run 10 frames"
grep -q -i 'warning' "$log" && { cat "$log"; fail "the installed program logged a warning"; }

# A system without fonts: one clear content error naming the font and the package, exit status 1.
mkdir -p "$root/nofonts"
printf '<?xml version="1.0"?>\n<fontconfig><cachedir>%s</cachedir></fontconfig>\n' "$root/nofonts/cache" > "$root/nofonts/fonts.conf"
status=0
FONTCONFIG_FILE="$root/nofonts/fonts.conf" run --headless --frames 10 --data-dir "$root/data2" > "$root/nofont.log" 2>&1 || status=$?
[ "$status" -eq 1 ] || { cat "$root/nofont.log"; fail "without fonts the program exited $status, not 1"; }
grep -q 'fonts/DejaVuSans.*fonts-dejavu-core' "$root/nofont.log" \
  || { cat "$root/nofont.log"; fail "without fonts the error does not name the font and its package"; }
echo "install test passed: $dest"
