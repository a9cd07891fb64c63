#!/usr/bin/env bash
# Builds the Debian package from a clean copy of the source tree, as a
# packager would (dpkg-buildpackage -us -uc -b with packaging/debian as
# debian/), checks it with lintian (no error), unpacks it into a scratch root
# and runs the installed program headless from there.
# Usage: deb_test.sh SOURCE_DIR WORK_DIR (emptied first, removed after)
set -euo pipefail
source=$1
root=${2:?a work folder}
rm -rf "$root"
mkdir -p "$root"
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
for tool in dpkg-buildpackage dh lintian; do
  command -v "$tool" > /dev/null || fail "$tool is missing (scripts/setup.sh --test installs it)"
done

version=$(sed -n 's/^bladewheel (\([^)]*\)).*/\1/p;q' "$source/packaging/debian/changelog")
tree="$root/bladewheel-$version"
mkdir -p "$tree"
# A clean tree: the files the project keeps, none of its build folders.
if git -C "$source" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  (cd "$source" && git ls-files -z --cached --others --exclude-standard | xargs -0 tar -cf - --) | tar -xf - -C "$tree"
else
  (cd "$source" && tar -cf - --exclude='./build*' .) | tar -xf - -C "$tree"
fi
cp -r "$tree/packaging/debian" "$tree/debian"

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
# This checks the packaging, not the optimiser: no optimisation and no debug
# information keep the build short (the package's own flags are untouched).
# ccache, when there is one, helps a second run (the work folder stays put).
export DEB_CFLAGS_STRIP=-g DEB_CXXFLAGS_STRIP=-g
if command -v ccache > /dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
(cd "$tree" && DEB_BUILD_OPTIONS="nocheck noopt noautodbgsym parallel=$jobs" dpkg-buildpackage -us -uc -b) \
  > "$root/build.log" 2>&1 || { tail -50 "$root/build.log"; fail "dpkg-buildpackage failed"; }
deb=$(ls "$root"/bladewheel_"$version"_*.deb)

lintian --no-tag-display-limit "$deb" > "$root/lintian.log" 2>&1 || true
if grep -q '^E:' "$root/lintian.log"; then
  cat "$root/lintian.log"
  fail "lintian reports errors"
fi
sed 's/^/lintian: /' "$root/lintian.log"

dpkg-deb -f "$deb" Depends | grep -q 'fonts-dejavu-core' || fail "the package does not depend on fonts-dejavu-core"
dpkg-deb -f "$deb" Version | grep -qx "$version" || fail "the package's version is not $version"
dpkg -x "$deb" "$root/root"
for f in usr/games/bladewheel usr/share/man/man6/bladewheel.6.gz \
         usr/share/applications/io.github.bladewheel.Bladewheel.desktop \
         usr/share/metainfo/io.github.bladewheel.Bladewheel.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/io.github.bladewheel.Bladewheel.svg \
         usr/share/doc/bladewheel/copyright usr/share/bladewheel/assets/scenes/main.json; do
  [ -e "$root/root/$f" ] || fail "the package lacks /$f"
done
"$root/root/usr/games/bladewheel" --version | head -1 | grep -qx "bladewheel $version" \
  || fail "the installed program does not say it is version $version"
cd "$root"
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$root/home" "$root/root/usr/games/bladewheel" --headless --frames 10 \
  --data-dir "$root/data" > "$root/run.log" 2>&1 || { cat "$root/run.log"; fail "the installed program failed"; }
grep -q "content from $root/root/usr/share/bladewheel/assets" "$root/data/bladewheel.log" \
  || { cat "$root/data/bladewheel.log"; fail "the installed program did not use the package's content"; }
echo "deb test passed: $(basename "$deb")"
