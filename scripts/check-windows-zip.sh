#!/usr/bin/env bash
# Holds the Windows ZIP against the table of its contents in the README: every file of the
# archive matches a name of the table's first column (names in backticks, '*' for any text),
# and every name matches a file.
# Usage: check-windows-zip.sh ZIP README
set -euo pipefail
zip=$1
readme=$2

# The first column of the table after the marker line, one name a line.
names=$(awk '/^<!-- The ZIP.s contents/ {table = 1; next}
  table && /^\|/ {split($0, cells, "|"); print cells[2]; next}
  table && !/^\|/ {exit}' "$readme" | grep -o '`[^`]*`' | tr -d '`' | grep -v '^zul5-' || true)
[[ -n "$names" ]] || { echo "check-windows-zip.sh: no table of the ZIP's contents in $readme" >&2; exit 1; }

top=$(basename "$zip" .zip)
files=$(unzip -Z1 "$zip" | grep -v '/$')
# Whether an entry of List (one a line) matches Item: with Side "file", Item is a path of the
# archive and List the README's names; with Side "name", the other way round.
any_match() {
  local item=$1 list=$2 side=$3 other
  while IFS= read -r other; do
    if [[ $side == file ]]; then
      # shellcheck disable=SC2053
      [[ "$item" == "$top/"$other ]] && return 0
    else
      # shellcheck disable=SC2053
      [[ "$other" == "$top/"$item ]] && return 0
    fi
  done <<<"$list"
  return 1
}

status=0
while IFS= read -r file; do
  any_match "$file" "$names" file ||
    { echo "check-windows-zip.sh: $file is in the ZIP but not in the README's table" >&2; status=1; }
done <<<"$files"
while IFS= read -r name; do
  any_match "$name" "$files" name ||
    { echo "check-windows-zip.sh: the README's table names $name, which the ZIP lacks" >&2; status=1; }
done <<<"$names"
[[ $status -eq 0 ]] && echo "Windows ZIP: $(wc -l <<<"$files") files, each in the README's table, and each row of it found"
exit $status
