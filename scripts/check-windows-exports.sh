#!/usr/bin/env bash
# Checks that each Windows plug-in DLL exports exactly main and VSTPluginMain.
set -euo pipefail
dir=$1
status=0
for dll in ZUL5_Mono_SC ZUL5_Stereo_SC ZUL5_Stereo; do
  file="$dir/$dll.dll"
  exports=$(i686-w64-mingw32-objdump -p "$file" | awk '/\[Ordinal\/Name Pointer\] Table/{on=1; next} on && NF==0{on=0} on{print $NF}' | sort | tr '\n' ' ')
  # Only DLLs every Windows installation has: the plug-in must load on a bare system.
  imports=$(i686-w64-mingw32-objdump -p "$file" | awk '/DLL Name:/{print toupper($3)}' | sort -u | tr '\n' ' ')
  foreign=$(tr ' ' '\n' <<<"$imports" | grep -v -E '^(KERNEL32|USER32|ADVAPI32|COMDLG32|COMCTL32|SHELL32|GDI32|OLE32|MSVCRT)\.DLL$' | grep . || true)
  if [[ "$exports" != "VSTPluginMain main " ]]; then
    echo "$file exports: $exports" >&2
    status=1
  elif [[ -n "$foreign" ]]; then
    echo "$file needs DLLs a Windows system does not have: $foreign" >&2
    status=1
  else
    echo "$file: exports main, VSTPluginMain; imports $imports"
  fi
done
exit $status
