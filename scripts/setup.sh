#!/usr/bin/env bash
# Installs the Debian packages Bladewheel needs. Safe to run again: apt skips
# what is already installed.
#   bash scripts/setup.sh          building and playing (scripts/play.sh)
#   bash scripts/setup.sh --test   that, and the tools the tests need (scripts/test.sh)
# Adding a package: put it in the first list if building or running the game
# needs it, in the second if only tests, benchmarks or CI checks do.
set -euo pipefail

# Building and playing: compilers and build tools, the libraries the game
# links, the content tools' encoders, the man page generator, gettext (msgfmt compiles the translations), the fonts the
# game finds through fontconfig and the GL drivers it draws with.
build_packages=(
  build-essential cmake pkg-config
  libsdl2-dev libepoxy-dev libbullet-dev libsqlite3-dev
  nlohmann-json3-dev libtinygltf-dev libglm-dev libstb-dev
  libgif-dev libimagequant-dev libicu-dev libcli11-dev libfmt-dev libmeshoptimizer-dev
  libfontconfig-dev libharfbuzz-dev libfribidi-dev fonts-dejavu-core
  vorbis-tools help2man gettext
  libgl1-mesa-dri libglx-mesa0
  zlib1g-dev libboost-dev libssl-dev libhiredis-dev libcurl4-openssl-dev
)

# Tests only: test and benchmark libraries, the virtual display, the sanitizer
# runtime, clang-format (scripts/check-format.sh), the tools the tests drive
# (ffmpeg, sqlite3, python3, xprop, Redis and its command line for the leaderboard
# server's tests, curl for its load script), the desktop and AppStream validators
# and the Debian packaging tools.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth mesa-utils x11-utils
  clang libclang-rt-14-dev clang-format
  ffmpeg sqlite3 python3
  redis-server redis-tools curl
  desktop-file-utils appstream
  debhelper dpkg-dev lintian
)

packages=("${build_packages[@]}")
case "${1:-}" in
  --test) packages+=("${test_packages[@]}") ;;
  "") ;;
  *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
