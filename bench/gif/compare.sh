#!/usr/bin/env bash
# Encodes the same PNG frames with our GIF recorder and with ffmpeg (a palette per frame:
# palettegen=stats_mode=single, paletteuse=new=1) in one run, and prints for both the wall
# time, the file size and the SSIM of the decoded GIF against the source frames (ffmpeg's
# ssim filter, on the RGB planes; luma too).
#
#   bench/gif/compare.sh [FRAMES_DIR] [gif_bench encode options...]
#
# FRAMES_DIR: PNG frames, all the same size, in file-name order (e.g. taken from a real run).
# Frames wider than CLIP_WIDTH (default 270) are first area-scaled to it (untimed), so both
# encoders get the clip the recorder would keep. Without FRAMES_DIR the synthetic scene
# (150 frames, 270x480) is rendered once into the build folder.
# Options after it go to our encoder, e.g. --speed 6 --dither 0.8 --threshold 4 (see GifBench.cpp).
# Environment: BUILD_DIR (default <repo>/build-gif-bench), GIF_BENCH (a gif_bench binary to use),
# FFMPEG_DITHER (ffmpeg's paletteuse dither, default sierra2_4a).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${BUILD_DIR:-$repo/build-gif-bench}"
dither="${FFMPEG_DITHER:-sierra2_4a}"

frames=""
if [[ $# -gt 0 && "$1" != --* ]]; then
  frames="$(cd "$1" && pwd)"
  shift
fi

tool="${GIF_BENCH:-}"
if [[ -z "$tool" ]]; then
  if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S "$repo" -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DBW_BENCH=ON >/dev/null
  fi
  cmake --build "$build" --target gif_bench -j2 >/dev/null
  tool="$(find "$build" -name gif_bench -type f -perm -u+x | head -n 1)"
fi
[[ -x "$tool" ]] || { echo "gif_bench not found (set GIF_BENCH or BUILD_DIR)" >&2; exit 1; }

if [[ -z "$frames" ]]; then
  frames="$build/bench-gif-frames"
  if [[ "$(find "$frames" -name '*.png' 2>/dev/null | wc -l)" -ne 150 ]]; then
    rm -rf "$frames"
    "$tool" scene "$frames" --frames 150 --width 270 --height 480
  fi
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Number the frames for ffmpeg's image reader (any file names work this way).
mkdir "$work/src"
count=0
while IFS= read -r -d '' file; do
  ln -s "$file" "$(printf '%s/src/%06d.png' "$work" "$count")"
  count=$((count + 1))
done < <(find "$frames" -maxdepth 1 -name '*.png' -print0 | sort -z)
[[ $count -gt 0 ]] || { echo "no PNG frames in $frames" >&2; exit 1; }

clip_width="${CLIP_WIDTH:-270}"
width="$(ffprobe -v error -select_streams v:0 -show_entries stream=width -of csv=p=0 "$work/src/000000.png")"
if [[ "$width" -gt "$clip_width" ]]; then
  mkdir "$work/scaled"
  ffmpeg -nostdin -v error -start_number 0 -i "$work/src/%06d.png" -vf "scale=$clip_width:-2:flags=area" \
    -start_number 0 "$work/scaled/%06d.png"
  rm -rf "$work/src"
  mv "$work/scaled" "$work/src"
fi

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

start=$(now)
ours_line="$("$tool" encode "$work/src" "$work/ours.gif" "$@")"
ours_time=$(elapsed "$start" "$(now)")

start=$(now)
ffmpeg -nostdin -v error -y -framerate 15 -start_number 0 -i "$work/src/%06d.png" \
  -lavfi "split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1:dither=$dither" \
  "$work/ffmpeg.gif"
ffmpeg_time=$(elapsed "$start" "$(now)")

# SSIM of a GIF against the source frames, frame by frame: both streams get the same time base
# and frame-number timestamps, so the GIF's centisecond delays cannot shift the pairing.
# Prints "rgb luma frames".
ssim() {
  local gif="$1" rgb luma n
  rgb=$(ffmpeg -nostdin -v info -i "$gif" -framerate 15 -start_number 0 -i "$work/src/%06d.png" -lavfi \
    "[0:v]settb=1/15,setpts=N,format=gbrp[a];[1:v]settb=1/15,setpts=N,format=gbrp[b];[a][b]ssim=shortest=1:stats_file=$work/rgb.log" \
    -f null - 2>&1 | sed -n 's/.*SSIM .*All:\([0-9.]*\).*/\1/p')
  luma=$(ffmpeg -nostdin -v info -i "$gif" -framerate 15 -start_number 0 -i "$work/src/%06d.png" -lavfi \
    "[0:v]settb=1/15,setpts=N,format=yuv444p[a];[1:v]settb=1/15,setpts=N,format=yuv444p[b];[a][b]ssim=shortest=1" \
    -f null - 2>&1 | sed -n 's/.*SSIM Y:\([0-9.]*\).*/\1/p')
  n=$(wc -l < "$work/rgb.log")
  echo "$rgb $luma $n"
}

read -r ours_ssim ours_luma ours_n <<<"$(ssim "$work/ours.gif")"
read -r ff_ssim ff_luma ff_n <<<"$(ssim "$work/ffmpeg.gif")"
ours_bytes=$(stat -c %s "$work/ours.gif")
ff_bytes=$(stat -c %s "$work/ffmpeg.gif")

size="$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$work/src/000000.png")"
echo "frames: $count of $size from $frames"
echo "ours:   $ours_line"
printf '%-8s %8s %10s %10s %10s %7s\n' encoder time_s bytes ssim_rgb ssim_y frames
printf '%-8s %8s %10s %10s %10s %7s\n' ours "$ours_time" "$ours_bytes" "$ours_ssim" "$ours_luma" "$ours_n"
printf '%-8s %8s %10s %10s %10s %7s\n' ffmpeg "$ffmpeg_time" "$ff_bytes" "$ff_ssim" "$ff_luma" "$ff_n"
awk -v ot="$ours_time" -v ft="$ffmpeg_time" -v ob="$ours_bytes" -v fb="$ff_bytes" -v os="$ours_ssim" 'BEGIN {
  printf "goals: faster than ffmpeg %s, ssim >= 0.985 %s, no larger than ffmpeg %s\n",
    (ot <= ft ? "yes" : "NO"), (os >= 0.985 ? "yes" : "NO"), (ob <= fb ? "yes" : "NO") }'
