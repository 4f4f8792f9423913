#!/usr/bin/env bash
# Checks that each Windows plug-in DLL exports exactly main and VSTPluginMain.
set -euo pipefail
dir=$1
status=0
for dll in ZUL5_Mono_SC ZUL5_Stereo_SC ZUL5_Stereo; do
  file="$dir/$dll.dll"
  exports=$(i686-w64-mingw32-objdump -p "$file" | awk '/\[Ordinal\/Name Pointer\] Table/{on=1; next} on && NF==0{on=0} on{print $NF}' | sort | tr '\n' ' ')
  if [[ "$exports" != "VSTPluginMain main " ]]; then
    echo "$file exports: $exports" >&2
    status=1
  else
    echo "$file: exports main, VSTPluginMain"
  fi
done
exit $status
