#!/usr/bin/env bash
# Stages the content for the browser in two parts: what the menu needs, packed
# into content.data and downloaded before the first frame, and what can come
# after it (the music: browsers keep sound off until the first tap anyway),
# fetched by the page once the menu is up.
#  - the desktop build's content folder (which holds only content; the music is
#    already Ogg Vorbis);
#  - glTF buffers move out of base64 data URIs into binary files beside each mesh
#    (a quarter less to download compressed, and no base64 to decode);
#  - each LATER file (the music) goes to LATER_DIR, and a half-second silent Ogg
#    takes its place until it arrives (the game swaps the clip in: WebMain's
#    bw_web_content_arrived). Only Ogg clips can come later.
#  - the fonts, which the desktop game finds through fontconfig but a browser
#    cannot: the DejaVu fonts are copied in from the system's fonts-dejavu-core,
#    with their licence;
#  - content-version.txt: the version of ASSETS_DIR itself (content-version.py), which
#    the browser's replays carry, so the leaderboard server verifies them on the
#    desktop content this copy was made from.
# Usage: stage-content.sh ASSETS_DIR OUT_DIR LATER_DIR [LATER...]
set -euo pipefail
src=$1 out=$2 later=$3
shift 3
[ -f "$src/scenes/main.json" ] || { echo "stage-content: $src holds no content (build bw_assets first)" >&2; exit 1; }
rm -rf "$out.tmp" "$later.tmp" && mkdir -p "$out.tmp" "$later.tmp"
python3 "$(dirname "$0")/content-version.py" "$src" > "$out.tmp.version"
cp -a "$src/." "$out.tmp/"
mv "$out.tmp.version" "$out.tmp/content-version.txt"
# What older desktop builds left in their content folder.
rm -rf "$out.tmp/CMakeFiles" "$out.tmp/Makefile" "$out.tmp/audio/music.wav"
find "$out.tmp" \( -name '*.cmake' -o -name '*.marks' \) -delete
[ -f "$out.tmp/audio/music.ogg" ] || { echo "stage-content: $src has no audio/music.ogg" >&2; exit 1; }

python3 - "$out.tmp" <<'PY'
import base64, json, pathlib, sys
root = pathlib.Path(sys.argv[1])
prefix = "data:application/octet-stream;base64,"
for mesh in sorted(root.rglob("*.gltf")):
    doc = json.loads(mesh.read_text(encoding="utf-8"))
    buffers = doc.get("buffers", [])
    for i, buf in enumerate(buffers):
        uri = buf.get("uri", "")
        if not uri.startswith(prefix):
            continue
        data = base64.b64decode(uri[len(prefix):], validate=True)
        if len(data) != buf.get("byteLength"):
            sys.exit(f"stage-content: {mesh}: buffer {i} holds {len(data)} bytes, not its byteLength")
        name = mesh.stem + (f"_{i}" if len(buffers) > 1 else "") + ".bin"
        (mesh.parent / name).write_bytes(data)
        buf["uri"] = name
    mesh.write_text(json.dumps(doc, separators=(",", ":")), encoding="utf-8")
PY

python3 - "$out.tmp/silence.wav" <<'PY'
import sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(48000)
    w.writeframes(bytes(4 * 24000))
PY
for rel in "$@"; do
  case $rel in *.ogg) ;; *) echo "stage-content: $rel cannot come later (only Ogg clips can)" >&2; exit 1 ;; esac
  [ -f "$out.tmp/$rel" ] || { echo "stage-content: $src has no $rel" >&2; exit 1; }
  mkdir -p "$(dirname "$later.tmp/$rel")"
  mv "$out.tmp/$rel" "$later.tmp/$rel"
  oggenc -Q -q 0 -o "$out.tmp/$rel" "$out.tmp/silence.wav"
done
rm "$out.tmp/silence.wav"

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
rm -rf "$out" "$later" && mv "$out.tmp" "$out" && mv "$later.tmp" "$later"
