#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UBSan, the whole tree
# instrumented) in build-fuzz/ and runs each for a bounded time, seeded from the real
# content. Inputs that crash, hang or run out of memory are copied to
# tests/fuzz/regressions/<target>/, which the normal suite replays (tests/robustness/).
#   tests/fuzz/run.sh [SECONDS_PER_TARGET=60] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(scene mixer gltf wav store)
build=${BW_FUZZ_BUILD:-build-fuzz}
jobs=${BW_FUZZ_JOBS:-2}

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
cmake -S . -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DBW_FUZZ=ON -DBW_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target bw_assets $(printf ' bw_fuzz_%s' "${targets[@]}")

assets=$PWD/$build/assets
work=$PWD/$build/fuzz-work
seed_corpus() {
  local target=$1 dir=$2
  mkdir -p "$dir"
  case $target in
    scene)
      cp "$assets"/scenes/*.json "$dir"/
      find "$assets/resources" -name '*.json' -exec cp {} "$dir"/ \;
      # A scene that copies the template written beside it.
      echo '{"objects":[{"name":"A","template":"resources/Fuzz/Fuzz.json"}]}' > "$dir/uses-template.json" ;;
    mixer) cp "$assets/mixer.json" "$dir"/ ;;
    wav) cp "$assets"/audio/*.wav "$dir"/ ;;
    gltf) for f in "$assets"/meshes/*.gltf; do [ "$(stat -c %s "$f")" -lt 200000 ] && cp "$f" "$dir"/; done ;;
    # The store's seeds are the saved stores under regressions/store (tests/fuzz/store_seeds.py).
    store) ;;
  esac
  cp tests/fuzz/regressions/"$target"/* "$dir"/ 2>/dev/null || true
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0 SDL_AUDIODRIVER=dummy BW_ASSETS=$assets
summary=()
for t in "${targets[@]}"; do
  corpus=$work/corpus-$t artifacts=$work/artifacts-$t/
  rm -rf "$artifacts"; mkdir -p "$artifacts"
  seed_corpus "$t" "$corpus"
  start=$(date +%s)
  # Scenes and templates must reach the nesting limit and past it (50,000 levels is 1.3 MB).
  max_len=65536 dict=()
  case $t in
    scene) max_len=2097152 ;;
    store) max_len=262144 ;;
  esac
  case $t in scene | mixer | gltf) dict=(-dict=tests/fuzz/json.dict) ;; esac
  "$build/tests/fuzz/bw_fuzz_$t" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len="$max_len" "${dict[@]}" \
    -artifact_prefix="$artifacts" "$corpus" >"$work/$t.log" 2>&1 || true
  took=$(( $(date +%s) - start ))
  found=$(find "$artifacts" -type f | wc -l)
  execs=$(grep -oE '^#[0-9]+: .*exec/s [0-9]+' "$work/$t.log" | tail -1 | sed -E 's/^#([0-9]+):.*exec\/s ([0-9]+)/\1 runs, \2 runs\/s/' || true)
  if [ "$found" -gt 0 ]; then
    mkdir -p tests/fuzz/regressions/"$t"
    cp "$artifacts"* tests/fuzz/regressions/"$t"/
  fi
  summary+=("$t: ${took}s, corpus $(ls "$corpus" | wc -l) inputs, $execs, $found faulty inputs (log $work/$t.log)")
done
printf '%s\n' "${summary[@]}"
