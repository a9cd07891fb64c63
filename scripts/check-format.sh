#!/usr/bin/env bash
# Checks that every C++ file under src/, tests/, bench/ and tools/ reads as
# .clang-format lays it out (Debian's clang-format 14, from scripts/setup.sh
# --test). Prints each file that differs and exits 1 when there is one; changes
# nothing. CLANG_FORMAT picks another binary.
set -euo pipefail
cd "$(dirname "$0")/.."

tool=${CLANG_FORMAT:-clang-format}
if ! command -v "$tool" > /dev/null; then
  echo "check-format: $tool not found (bash scripts/setup.sh --test installs it)" >&2
  exit 2
fi
version=$("$tool" --version)
case "$version" in
  *"version 14."*) ;;
  *) echo "check-format: warning: expected clang-format 14, found: $version" >&2 ;;
esac

# Tracked files and new ones not yet added, so a check before a commit sees them too.
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- src tests bench tools |
  grep -E '\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inl|ipp)$' | sort -u)
if [ "${#files[@]}" -eq 0 ]; then
  echo "check-format: no C++ files found under src/ tests/ bench/ tools/" >&2
  exit 2
fi

differ=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue # listed but deleted in the working tree
  if ! "$tool" --style=file --dry-run --Werror "$f" > /dev/null 2>&1; then differ+=("$f"); fi
done

if [ "${#differ[@]}" -gt 0 ]; then
  printf '%s\n' "${differ[@]}"
  echo "check-format: ${#differ[@]} of ${#files[@]} files differ from .clang-format (clang-format -i FILE lays one out)" >&2
  exit 1
fi
echo "check-format: all ${#files[@]} files match .clang-format"
