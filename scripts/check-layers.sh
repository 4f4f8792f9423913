#!/usr/bin/env bash
# Checks that no source file includes from a layer above its own, and that no files of the core
# include each other in a circle. The layers, from the ground:
#   dsp, files, platform  <  model  <  midi, presets  <  core  <  editor  <  formats  <  tools
# Usage: check-layers.sh [ROOT]   (exit status 1 and one line per offending include)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"

layer() {
  case "$1" in
    dsp | files | platform) echo 0 ;;
    model) echo 1 ;;
    midi | presets) echo 2 ;;
    core) echo 3 ;;
    editor) echo 4 ;;
    formats) echo 5 ;;
    tools) echo 6 ;;
    *) echo "" ;;
  esac
}

status=0
checked=0
cd "$root"
while IFS= read -r file; do
  own=$(layer "${file%%/*}")
  checked=$((checked + 1))
  while IFS= read -r included; do
    target=$(layer "${included%%/*}")
    [[ -z "$target" ]] && continue
    if ((target > own)); then
      echo "$file includes $included, a layer above its own" >&2
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find dsp files platform model midi presets core editor formats tools -type f \
  \( -name '*.h' -o -name '*.cpp' -o -name '*.inl' \) | sort)

# The core's includes among its own files, as pairs for tsort, which reports a circle.
core_pairs=$(for file in $(find core -type f \( -name '*.h' -o -name '*.cpp' \) | sort); do
  echo "$file $file"
  sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\(core\/[^"]*\)".*/\1/p' "$file" | while read -r included; do
    echo "$file $included"
  done
done)
if ! tsort <<<"$core_pairs" >/dev/null 2>/tmp/check-layers-tsort.$$; then
  echo "files of the core include each other in a circle:" >&2
  cat /tmp/check-layers-tsort.$$ >&2
  status=1
fi
rm -f /tmp/check-layers-tsort.$$
echo "check-layers: $checked files looked at"
exit $status
