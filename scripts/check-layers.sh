#!/usr/bin/env bash
# Checks that no source file includes from a layer above its own. The layers, from the ground:
#   dsp, files, platform  <  model  <  midi, presets  <  shell  <  editor  <  tools
# Usage: check-layers.sh [ROOT]   (exit status 1 and one line per offending include)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"

layer() {
  case "$1" in
    dsp | files | platform) echo 0 ;;
    model) echo 1 ;;
    midi | presets) echo 2 ;;
    shell) echo 3 ;;
    editor) echo 4 ;;
    tools) echo 5 ;;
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
done < <(find dsp files platform model midi presets shell editor tools -type f \
  \( -name '*.h' -o -name '*.cpp' -o -name '*.inl' \) | sort)
echo "check-layers: $checked files looked at"
exit $status
