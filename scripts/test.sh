#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: the normal build, then the
# AddressSanitizer + UndefinedBehaviorSanitizer build. Tests that need a display
# run under a virtual X server (Xvfb) with Mesa's software renderer. Between the
# two, the browser build is built and tested in headless Chromium (BW_SKIP_WEB=1
# skips that).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test

# The C++ reads as .clang-format lays it out (before building: a layout slip fails fast).
bash scripts/check-format.sh

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4

export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy
# The tests read the English texts; the language tests choose theirs.
export LANGUAGE=en
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G "Unix Makefiles" "$@"
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j2 ${BW_CTEST_ARGS:-})
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON

# The browser build and its tests in headless Chromium (tests/web). BW_SKIP_WEB=1 skips them.
if [ "${BW_SKIP_WEB:-0}" = "1" ]; then
  echo "web tests: skipped (BW_SKIP_WEB=1)"
else
  BW_WEB_SERVE=0 bash scripts/web.sh
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error && npm test)
fi
if [ "${BW_SKIP_SANITIZE:-0}" != "1" ]; then
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0 \
    run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DBW_SANITIZE=ON -DBW_BENCH=OFF
fi
