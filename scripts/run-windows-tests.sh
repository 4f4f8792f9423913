#!/usr/bin/env bash
# The 64-bit Windows deliverables: cross-builds the three DLLs, the renderer and the host check
# program with MinGW-w64 (x86-64), checks the DLLs' exports and imports, and runs the programs
# under Wine in a private prefix inside the build folder:
#   - zul5-host-check.exe drives each DLL through its entry point (identity, parameters and
#     display texts, programs, chunk round trips, preset files, registry settings, dialogs);
#     its transcript must equal the one the Linux build writes;
#   - zul5-render.exe renders the same generated input through every program of each DLL, with
#     side-chain and MIDI file; every output must agree with the Linux render sample by sample;
#   - zul5-clap-check.exe renders a fixed signal with parameter and MIDI events through the
#     three plug-ins of ZUL-5.clap; every sample must agree with the Linux render;
#   - zul5-editor-check.exe opens the editor of ZUL5_Stereo.dll in a window of its own, drives
#     it with mouse messages and saves a screenshot, which must equal the Linux build's panel in
#     the same state pixel for pixel (zul5-editor-compare).
# Usage: run-windows-tests.sh LINUX_BUILD_DIR [WINDOWS_BUILD_DIR]
# LINUX_BUILD_DIR is a native build of this tree (its renderer and host check are built here).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
linux=$(cd "$1" && pwd)
build="${2:-$root/build/mingw64}"
mkdir -p "$build"
build=$(cd "$build" && pwd)
jobs=$(nproc)
# The renderer seeds the key noise (default seed 1), so both renders see the same noise. What
# may still differ is the C library: the plug-ins' exp and log come from msvcrt on Windows and
# glibc on Linux, which may disagree in the last bit. Every difference is reported; beyond this
# bound (about 2^-20, a few units in the last place at full scale) it fails.
tolerance=1e-6

"$root/scripts/install-deps.sh" test

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DZUL5_BUILD_TESTS=ON -DZUL5_BUILD_TOOLS=ON -DZUL5_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target ZUL5_Mono_SC ZUL5_Stereo_SC ZUL5_Stereo zul5-render zul5-host-check \
  zul5-editor-check zul5_clap zul5-clap-check
"$root/scripts/check-windows-exports.sh" "$build/plugins" x86_64
cmake --build "$linux" -j "$jobs" --target ZUL5_Mono_SC ZUL5_Stereo_SC ZUL5_Stereo zul5-render zul5-host-check \
  zul5-render-compare zul5-editor-compare zul5_clap zul5-clap-check

export WINEPREFIX="$build/wine-prefix"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
# A program that hangs (a dialog nobody answers) must not stop the test command.
wine=(timeout 300 /usr/lib/wine/wine64)
# Z: is the whole Linux file system in every Wine prefix.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

started=$(date +%s)
# One virtual X server for the whole Wine part: the dialogs need a display, and the wineserver
# keeps the display it started with for every later program of the prefix.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
finish() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -f "$display_file"
}
trap finish EXIT
for _ in $(seq 100); do [[ -s "$display_file" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$display_file")"
/usr/lib/wine/wineserver -k 2>/dev/null || true
status=0
work="$build/wine-run"
rm -rf "$work"
mkdir -p "$work/linux" "$work/windows" "$work/inputs"

echo "--- host check through the entry point (Linux, then Windows under Wine)"
"$linux/bin/zul5-host-check" "$work/linux/transcript.txt" "$work/linux/scratch" || status=1
"${wine[@]}" "$build/bin/zul5-host-check.exe" "$(winpath "$work/windows/transcript.txt")" \
  "$(winpath "$work/windows/scratch")" --dialogs || status=1
if ! diff -u "$work/linux/transcript.txt" "$work/windows/transcript.txt"; then
  echo "the Windows DLLs tell a host something else than the Linux libraries" >&2
  status=1
fi

echo "--- the example registry file imports into the values the plug-ins read"
settings_key='HKLM\Software\Quelvorn Audio\ZUL-5'
"${wine[@]}" regedit /S "$(winpath "$root/docs/windows/ZUL-5.reg")" || status=1
for value in InstallFolder PresetDir Manual; do
  if ! "${wine[@]}" reg query "$settings_key" /v "$value" | grep -q "REG_SZ"; then
    echo "docs/windows/ZUL-5.reg does not set $value" >&2
    status=1
  fi
done
"${wine[@]}" reg delete 'HKLM\Software\Quelvorn Audio' /f >/dev/null || status=1
"${wine[@]}" reg delete 'HKLM\Software\WOW6432Node\Quelvorn Audio' /f >/dev/null || status=1

echo "--- renders: every program of each plug-in, Linux and Windows"
"$linux/bin/zul5-render-compare" inputs "$work/inputs"
declare -A main_input=([ZUL5_Mono_SC]=mono [ZUL5_Stereo_SC]=stereo [ZUL5_Stereo]=stereo)
declare -A side_chain=([ZUL5_Mono_SC]=key-mono [ZUL5_Stereo_SC]=key-stereo [ZUL5_Stereo]=)
for plugin in ZUL5_Mono_SC ZUL5_Stereo_SC ZUL5_Stereo; do
  input="$work/inputs/${main_input[$plugin]}.wav"
  linux_args=(--quiet --plugin "$linux/plugins/$plugin.so" --midi "$work/inputs/keys.mid")
  windows_args=(--quiet --plugin "$(winpath "$build/plugins/$plugin.dll")" --midi "$(winpath "$work/inputs/keys.mid")")
  if [[ -n "${side_chain[$plugin]}" ]]; then
    linux_args+=(--sidechain "$work/inputs/${side_chain[$plugin]}.wav")
    windows_args+=(--sidechain "$(winpath "$work/inputs/${side_chain[$plugin]}.wav")")
  fi
  for program in $(seq 0 15); do
    name="$plugin-$program.wav"
    "$linux/bin/zul5-render" "${linux_args[@]}" --program "$program" "$input" "$work/linux/$name" || status=1
    "${wine[@]}" "$build/bin/zul5-render.exe" "${windows_args[@]}" --program "$program" "$(winpath "$input")" \
      "$(winpath "$work/windows/$name")" || status=1
    "$linux/bin/zul5-render-compare" compare "$work/linux/$name" "$work/windows/$name" "$tolerance" || status=1
  done
done

echo "--- the CLAP file: the same events and signal through its three plug-ins, Linux and Windows"
"$linux/bin/zul5-clap-check" render "$linux/clap/ZUL-5.clap" "$work/linux/clap.raw" || status=1
"${wine[@]}" "$build/bin/zul5-clap-check.exe" render "$(winpath "$build/clap/ZUL-5.clap")" \
  "$(winpath "$work/windows/clap.raw")" || status=1
"$linux/bin/zul5-clap-check" compare "$work/linux/clap.raw" "$work/windows/clap.raw" "$tolerance" || status=1

echo "--- integer WAV files: 24-bit out, then 24-bit in and 16-bit out"
stereo_linux=(--quiet --plugin "$linux/plugins/ZUL5_Stereo.so" --program 4)
stereo_windows=(--quiet --plugin "$(winpath "$build/plugins/ZUL5_Stereo.dll")" --program 4)
for step in "stereo.wav pcm24 pcm24.wav" "pcm24.wav pcm16 pcm16.wav"; do
  read -r source format name <<<"$step"
  [[ "$source" == stereo.wav ]] && source_path="$work/inputs/$source" || source_path="$work/linux/$source"
  "$linux/bin/zul5-render" "${stereo_linux[@]}" --format "$format" "$source_path" "$work/linux/$name" || status=1
  "${wine[@]}" "$build/bin/zul5-render.exe" "${stereo_windows[@]}" --format "$format" "$(winpath "$source_path")" \
    "$(winpath "$work/windows/$name")" || status=1
  "$linux/bin/zul5-render-compare" compare "$work/linux/$name" "$work/windows/$name" 0 || status=1
done

echo "--- the editor window: mouse messages under Wine, its pixels against the Linux panel"
editor_started=$(date +%s)
"${wine[@]}" "$build/bin/zul5-editor-check.exe" "$(winpath "$work/windows/editor-state.txt")" \
  "$(winpath "$work/windows/editor.png")" || status=1
"$linux/bin/zul5-editor-compare" "$work/windows/editor-state.txt" "$work/windows/editor.png" \
  "$work/linux/editor.png" || status=1
echo "--- the editor window took $(($(date +%s) - editor_started)) s"

echo "--- Wine part took $(($(date +%s) - started)) s"
if ((status == 0)); then echo "Windows (x86-64) under Wine: passed"; else echo "Windows (x86-64) under Wine: FAILED"; fi
exit $status
