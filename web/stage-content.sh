#!/usr/bin/env bash
# Stages the content for the browser: the desktop build's generated assets folder
# without its build files, with the music as Ogg Vorbis (a tenth of the WAV's
# download) and the scenes naming the Ogg file.
# Usage: stage-content.sh ASSETS_DIR OUT_DIR
set -euo pipefail
src=$1 out=$2
[ -f "$src/scenes/main.json" ] || { echo "stage-content: $src holds no content (build bw_assets first)" >&2; exit 1; }
rm -rf "$out.tmp" && mkdir -p "$out.tmp"
cp -a "$src/." "$out.tmp/"
rm -rf "$out.tmp/CMakeFiles" "$out.tmp/Makefile" "$out.tmp/audio/music.wav"
find "$out.tmp" \( -name '*.cmake' -o -name '*.marks' \) -delete
oggenc -Q -q 3 -o "$out.tmp/audio/music.ogg" "$src/audio/music.wav"
grep -rl '"audio/music.wav"' "$out.tmp/scenes" | xargs -r sed -i 's|"audio/music.wav"|"audio/music.ogg"|g'
if grep -rq 'music.wav' "$out.tmp"; then echo "stage-content: music.wav is still named somewhere" >&2; exit 1; fi
rm -rf "$out" && mv "$out.tmp" "$out"
