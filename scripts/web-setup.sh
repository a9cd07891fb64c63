#!/usr/bin/env bash
# Sets up the browser build: installs Debian's emscripten (with node-acorn, which
# its JavaScript optimiser needs) and chromium (the browser tests), then builds
# the C and C++ libraries the game links for WebAssembly from Debian's own source
# packages (apt-get source), the same versions the desktop build links.
#
# Each library is built once into a cache folder outside the clone,
#   ${BW_WEB_CACHE:-/var/cache/bladewheel/web}/<package>-<version>-<recipe>/
# where <recipe> names the compiler's version and the library's recipe revision
# (in the list below), so a changed recipe or compiler builds afresh and a
# finished folder is reused as it is. A folder counts as finished only once its ".done" stamp is written, so a
# build cut off half-way is started again, never used.
#
# Usage: web-setup.sh [OUT]  - OUT (default build-web/deps.cmake) receives the
# CMake settings that point the web build at the cached libraries and headers.
# BW_WEB_JOBS sets the parallel build jobs (default 2, as on CI).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${1:-build-web/deps.cmake}
cache=${BW_WEB_CACHE:-/var/cache/bladewheel/web}
jobs=${BW_WEB_JOBS:-2}
export NODE_PATH=/usr/share/nodejs DEBIAN_FRONTEND=noninteractive

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

log() { echo "web-setup: $*"; }

# 1. Packages: the toolchain, the browser, the header-only libraries, what
#    apt-get source and SQLite's amalgamation need (dpkg-dev, tcl), and the
#    Ogg encoder for the music the page downloads (vorbis-tools).
packages=(emscripten node-acorn chromium dpkg-dev tcl xz-utils vorbis-tools python3
  nlohmann-json3-dev libglm-dev libstb-dev libtinygltf-dev libfmt-dev fonts-dejavu-core
  libsdl2-dev libbullet-dev libsqlite3-dev libgif-dev libimagequant-dev libmeshoptimizer-dev
  libharfbuzz-dev libfribidi-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node and npm (the browser tests' client): a Node that brings its own npm is kept.
command -v npm >/dev/null || missing+=(nodejs npm)
updated=0
if [ ${#missing[@]} -gt 0 ]; then
  log "installing ${missing[*]}"
  $sudo apt-get update
  updated=1
  $sudo apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
fi

# 2. Source packages: a deb-src twin of every configured Debian deb entry.
src_list=/etc/apt/sources.list.d/bladewheel-deb-src.sources
if ! grep -rqs "^Types:.*deb-src\|^deb-src " /etc/apt/sources.list /etc/apt/sources.list.d/; then
  tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # Keep the stanzas that name Debian's archive; turn "Types: deb" into deb-src.
    awk 'BEGIN{RS=""; ORS="\n\n"} /URIs:[^\n]*debian/ && /Types:[^\n]*deb/ {
           sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb [^#]*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$tmp.list" || true
    [ -s "$tmp.list" ] && $sudo install -m 644 "$tmp.list" /etc/apt/sources.list.d/bladewheel-deb-src.list
    rm -f "$tmp.list"
  fi
  [ -s "$tmp" ] && $sudo install -m 644 "$tmp" "$src_list"
  rm -f "$tmp"
  log "added deb-src entries for the configured Debian sources"
  $sudo apt-get update >/dev/null
  updated=1
fi

# The version each library builds at: the one the desktop build links.
src_version() { dpkg-query -W -f='${source:Version}' "$1"; }

emver=$(emcc --version | head -1 | grep -oE '[0-9]+\.[0-9]+\.[0-9]+' | head -1)
tag="em${emver}"
$sudo mkdir -p "$cache"
[ -w "$cache" ] || $sudo chown "$(id -u):$(id -g)" "$cache"

# Bullet without SIMD and without fused multiply-adds, so a step gives the same
# floats wherever the game runs.
export CFLAGS="-O2 -ffp-contract=off" CXXFLAGS="-O2 -ffp-contract=off"
emflags="-O2 -ffp-contract=off"

fetch_source() { # package version workdir -> prints the unpacked source folder
  local pkg=$1 ver=$2 work=$3
  mkdir -p "$work"
  (cd "$work" && apt-get source --only-source -q "$pkg=$ver" >apt-source.log 2>&1) || {
    if [ "$updated" = 0 ]; then
      $sudo apt-get update >/dev/null && updated=1
      (cd "$work" && apt-get source --only-source -q "$pkg=$ver" >apt-source.log 2>&1)
    else
      cat "$work/apt-source.log" >&2; return 1
    fi
  }
  find "$work" -mindepth 1 -maxdepth 1 -type d | head -1
}

build_sdl2() { # src prefix
  emcmake cmake -S "$1" -B "$1/build-web" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$2" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF >/dev/null
  emmake make -C "$1/build-web" -j"$jobs" install >/dev/null
}

build_bullet() {
  emcmake cmake -S "$1" -B "$1/build-web" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$2" \
    -DCMAKE_C_FLAGS="$emflags" -DCMAKE_CXX_FLAGS="$emflags" \
    -DBUILD_SHARED_LIBS=OFF -DUSE_DOUBLE_PRECISION=OFF -DBUILD_BULLET3=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF \
    -DBUILD_PYBULLET=OFF -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF -DINSTALL_LIBS=ON \
    -DBULLET2_MULTITHREADING=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF >/dev/null
  emmake make -C "$1/build-web" -j"$jobs" install >/dev/null
}

build_meshoptimizer() {
  emcmake cmake -S "$1" -B "$1/build-web" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$2" \
    -DMESHOPT_BUILD_SHARED_LIBS=OFF -DMESHOPT_BUILD_DEMO=OFF -DMESHOPT_BUILD_TOOLS=OFF >/dev/null
  emmake make -C "$1/build-web" -j"$jobs" install >/dev/null
}

# Compiles C files into one static library and installs the named headers.
build_c_files() {
  local prefix=$1 lib=$2 headers=$3; shift 3
  mkdir -p "$prefix/lib" "$prefix/include" objs
  local objs=() f
  for f in "$@"; do objs+=("objs/$(basename "${f%.c}").o"); done
  for f in "$@"; do echo "emcc $emflags -c $f -o objs/$(basename "${f%.c}").o"; done |
    xargs -P "$jobs" -I{} sh -c "{}"
  for f in "${objs[@]}"; do [ -s "$f" ] || { echo "web-setup: $f was not built" >&2; return 1; }; done
  emar rcs "$prefix/lib/lib$lib.a" "${objs[@]}"
  for f in $headers; do cp "$f" "$prefix/include/"; done
}

build_sqlite3() {
  # The amalgamation (sqlite3.c) is generated from the source tree by its own
  # native build (tclsh and a C compiler), then compiled for WebAssembly.
  mkdir -p "$1/amal" && (cd "$1/amal" && ../configure --disable-tcl >/dev/null && make -j"$jobs" sqlite3.c >/dev/null)
  (cd "$1/amal" && emflags="$emflags -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0" \
    build_c_files "$2" sqlite3 "sqlite3.h sqlite3ext.h" sqlite3.c)
}

build_giflib() {
  (cd "$1" && build_c_files "$2" gif "gif_lib.h" dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c \
    gif_hash.c openbsd-reallocarray.c quantize.c)
}

build_libimagequant() {
  local d=$1
  [ -f "$d/libimagequant.c" ] || d=$(dirname "$(find "$1" -name libimagequant.c | head -1)")
  (cd "$d" && emflags="$emflags -std=c99 -DNDEBUG" build_c_files "$2" imagequant "libimagequant.h" \
    libimagequant.c pam.c mediancut.c blur.c mempool.c kmeans.c nearest.c)
}

# HarfBuzz as its one-file build (src/harfbuzz.cc), in its smallest configuration
# (HB_TINY: OpenType shaping of TrueType fonts, no font loading from files, no
# variations, colour or subsetting, which the game does not use), optimised for
# size: text is shaped once per change, so the download matters more.
build_harfbuzz() {
  mkdir -p "$2/lib" "$2/include/harfbuzz"
  (cd "$1" && em++ -Os -ffp-contract=off -DHB_TINY -fno-exceptions -fno-rtti -c src/harfbuzz.cc -o harfbuzz.o &&
    emar rcs "$2/lib/libharfbuzz.a" harfbuzz.o && cp src/hb.h src/hb-*.h "$2/include/harfbuzz/")
}

# FriBidi through its own configure (its Unicode tables ship generated), the
# library only.
build_fribidi() {
  (cd "$1" && CFLAGS="-Os -ffp-contract=off" emconfigure ./configure --host=wasm32 --prefix="$2" \
    --disable-shared --enable-static >/dev/null && emmake make -C lib -j"$jobs" install >/dev/null)
}

# source package / binary package whose version to match / builder / recipe revision
# (raise a library's revision when its build step changes)
libs=(
  "libsdl2 libsdl2-dev build_sdl2 r1"
  "bullet libbullet-dev build_bullet r1"
  "sqlite3 libsqlite3-dev build_sqlite3 r2"
  "giflib libgif-dev build_giflib r2"
  "libimagequant libimagequant-dev build_libimagequant r2"
  "meshoptimizer libmeshoptimizer-dev build_meshoptimizer r1"
  "harfbuzz libharfbuzz-dev build_harfbuzz r1"
  "fribidi libfribidi-dev build_fribidi r1"
)

prefixes=()
exec 9>"$cache/.lock"
flock 9  # one builder at a time; the others then find the folders finished
for entry in "${libs[@]}"; do
  read -r pkg bin builder rev <<<"$entry"
  ver=$(src_version "$bin")
  prefix="$cache/$pkg-$ver-$tag-$rev"
  prefixes+=("$prefix")
  if [ -f "$prefix/.done" ]; then continue; fi
  log "building $pkg $ver for WebAssembly (cached in $prefix)"
  start=$(date +%s)
  rm -rf "$prefix" "$prefix.work"
  srcdir=$(fetch_source "$pkg" "$ver" "$prefix.work")
  (cd "$prefix.work" && "$builder" "$srcdir" "$prefix") || { log "building $pkg failed"; exit 1; }
  rm -rf "$prefix.work"
  echo "$ver" >"$prefix/.done"
  log "$pkg built in $(($(date +%s) - start)) s"
done
flock -u 9

# Header-only libraries from their Debian packages, each folder on its own (never
# /usr/include itself, whose C library headers would clash with emscripten's).
headers="$cache/headers-$tag-r1"
if [ ! -f "$headers/.done" ]; then
  rm -rf "$headers" && mkdir -p "$headers/include"
  for h in nlohmann glm fmt stb tiny_gltf.h; do ln -s "/usr/include/$h" "$headers/include/$h"; done
  for h in /usr/include/stb/*.h; do ln -s "$h" "$headers/include/$(basename "$h")"; done
  touch "$headers/.done"
fi

mkdir -p "$(dirname "$out")"
{
  echo "# Written by scripts/web-setup.sh: the libraries built for WebAssembly."
  echo "set(BW_WEB_PREFIXES \"$(IFS=';'; echo "${prefixes[*]}")\" CACHE STRING \"\" FORCE)"
  echo "set(BW_WEB_HEADERS \"$headers/include\" CACHE PATH \"\" FORCE)"
} >"$out.tmp"
mv "$out.tmp" "$out"
log "dependencies ready ($out)"
