#!/usr/bin/env bash
# Stages the content for the browser: the desktop build's content folder (which
# holds only content; the music is already Ogg Vorbis), plus the fonts, which
# the desktop game finds through fontconfig but a browser cannot: the DejaVu
# fonts are copied in from the system's fonts-dejavu-core, with their licence.
# Usage: stage-content.sh ASSETS_DIR OUT_DIR
set -euo pipefail
src=$1 out=$2
[ -f "$src/scenes/main.json" ] || { echo "stage-content: $src holds no content (build bw_assets first)" >&2; exit 1; }
rm -rf "$out.tmp" && mkdir -p "$out.tmp"
cp -a "$src/." "$out.tmp/"
# What older desktop builds left in their content folder.
rm -rf "$out.tmp/CMakeFiles" "$out.tmp/Makefile" "$out.tmp/audio/music.wav"
find "$out.tmp" \( -name '*.cmake' -o -name '*.marks' \) -delete
[ -f "$out.tmp/audio/music.ogg" ] || { echo "stage-content: $src has no audio/music.ogg" >&2; exit 1; }
mkdir -p "$out.tmp/fonts"
for font in DejaVuSans.ttf DejaVuSans-Bold.ttf; do
  file=/usr/share/fonts/truetype/dejavu/$font
  if [ ! -f "$file" ] && command -v fc-list > /dev/null; then
    file=$(fc-list --format '%{file}\n' | grep "/$font\$" | sort | head -n 1)
  fi
  [ -n "$file" ] && [ -f "$file" ] || { echo "stage-content: $font not found (install fonts-dejavu-core)" >&2; exit 1; }
  cp "$file" "$out.tmp/fonts/$font"
done
if [ -f /usr/share/doc/fonts-dejavu-core/copyright ]; then
  cp /usr/share/doc/fonts-dejavu-core/copyright "$out.tmp/fonts/LICENSE-DejaVu.txt"
fi
if grep -rq 'music.wav' "$out.tmp"; then echo "stage-content: music.wav is still named somewhere" >&2; exit 1; fi
rm -rf "$out" && mv "$out.tmp" "$out"
