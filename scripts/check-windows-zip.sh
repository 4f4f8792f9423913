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
status=0
while IFS= read -r file; do
  matched=0
  while IFS= read -r name; do
    # shellcheck disable=SC2053
    if [[ "$file" == "$top/"$name ]]; then matched=1; break; fi
  done <<<"$names"
  if [[ $matched -eq 0 ]]; then
    echo "check-windows-zip.sh: $file is in the ZIP but not in the README's table" >&2
    status=1
  fi
done <<<"$files"
while IFS= read -r name; do
  found=0
  while IFS= read -r file; do
    # shellcheck disable=SC2053
    if [[ "$file" == "$top/"$name ]]; then found=1; break; fi
  done <<<"$files"
  if [[ $found -eq 0 ]]; then
    echo "check-windows-zip.sh: the README's table names $name, which the ZIP lacks" >&2
    status=1
  fi
done <<<"$names"
[[ $status -eq 0 ]] && echo "Windows ZIP: $(wc -l <<<"$files") files, each in the README's table, and each row of it found"
exit $status
