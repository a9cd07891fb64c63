#!/usr/bin/env bash
# Installs every Debian package Bladewheel needs to build, run and test.
# Safe to run again: apt skips what is already installed.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libepoxy-dev libbullet-dev libsqlite3-dev
  nlohmann-json3-dev libtinygltf-dev libglm-dev libstb-dev
  libgif-dev libimagequant-dev libicu-dev libcli11-dev libfmt-dev
  libgtest-dev libgmock-dev libbenchmark-dev libmeshoptimizer-dev
  xvfb xauth libgl1-mesa-dri libglx-mesa0 mesa-utils
  clang libclang-rt-14-dev
  ffmpeg sqlite3 fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
