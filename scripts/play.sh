#!/usr/bin/env bash
# Sets everything up, builds, and starts the game in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
# Only the game: the tests and benchmarks (and the tools they need) are scripts/test.sh's.
cmake -S . -B build -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build build -j"$jobs" --target bladewheel bw_assets
exec ./build/bladewheel "$@"
