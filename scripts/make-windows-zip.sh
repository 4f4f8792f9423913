#!/usr/bin/env bash
# Makes the Windows ZIP (cpack -G ZIP) from the 32- and the 64-bit cross-builds of the three
# plug-ins, with the factory data of the Linux release build LINUX_BUILD_DIR, and prints its path.
# The cross-builds are build/mingw (32-bit) and build/mingw64 (64-bit) beside LINUX_BUILD_DIR;
# a folder configured before (by the test command) keeps its options.
# Usage: make-windows-zip.sh LINUX_BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux=$(cd "$1" && pwd)
builds=$(dirname "$linux")
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cross_build() {
  local dir=$1 toolchain=$2
  shift 2
  local options=(-DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@")
  if [[ ! -f "$dir/CMakeCache.txt" ]]; then
    options+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain" -DZUL5_BUILD_TESTS=OFF -DZUL5_BUILD_BENCH=OFF
      -DZUL5_BUILD_TOOLS=OFF)
  fi
  cmake -S "$root" -B "$dir" -G Ninja "${options[@]}" >/dev/null
  quietly cmake --build "$dir" -j "$(nproc)" --target ZUL5_Mono_SC ZUL5_Stereo_SC ZUL5_Stereo
}

# Runs a build, showing its output only when it fails.
quietly() {
  local log
  log=$(mktemp)
  if ! "$@" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

quietly cmake --build "$linux" -j "$(nproc)" --target zul5_factory_data
cross_build "$builds/mingw" mingw-w64-i686.cmake
cross_build "$builds/mingw64" mingw-w64-x86_64.cmake -DZUL5_PACKAGE_OTHER_DLLS="$builds/mingw/plugins" \
  -DZUL5_PACKAGE_FACTORY_DATA="$linux/factory-data"
rm -rf "$builds/mingw64/packages"
(cd "$builds/mingw64" && cpack -G ZIP >/dev/null)
ls "$builds"/mingw64/packages/zul5-*-windows.zip
