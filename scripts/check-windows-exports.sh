#!/usr/bin/env bash
# Checks that each Windows plug-in DLL exports exactly main and VSTPluginMain, imports only
# system DLLs and is built for the expected machine.
# Usage: check-windows-exports.sh DIR [i686|x86_64]   (default i686, the 32-bit DLLs)
set -euo pipefail
dir=$1
arch="${2:-i686}"
case "$arch" in
  i686) objdump=i686-w64-mingw32-objdump; format=pei-i386 ;;
  x86_64) objdump=x86_64-w64-mingw32-objdump; format=pei-x86-64 ;;
  *) echo "unknown architecture $arch" >&2; exit 2 ;;
esac
status=0
for dll in ZUL5_Mono_SC ZUL5_Stereo_SC ZUL5_Stereo; do
  file="$dir/$dll.dll"
  if ! "$objdump" -f "$file" | grep -q "file format $format\$"; then
    echo "$file is not a $format DLL" >&2
    status=1
    continue
  fi
  exports=$("$objdump" -p "$file" | awk '/\[Ordinal\/Name Pointer\] Table/{on=1; next} on && NF==0{on=0} on{print $NF}' | sort | tr '\n' ' ')
  # Only DLLs every Windows installation has: the plug-in must load on a bare system.
  imports=$("$objdump" -p "$file" | awk '/DLL Name:/{print toupper($3)}' | sort -u | tr '\n' ' ')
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
