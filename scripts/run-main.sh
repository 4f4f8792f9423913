#!/usr/bin/env bash
# The main job: builds the three plug-ins, the offline renderer, the factory data and the panel
# preview, shows each plug-in's identity as a host reads it, renders the project's own example
# through the plug-in (result, level plot and summary in build/release/example/) and draws the
# editor panel as a picture (build/release/panel.png, and with the MIDI strip
# panel-midi-strip.png; a message box and a question box: panel-message.png, panel-question.png)
# and makes the packages: the Debian package (build/release/packages/) and the Windows ZIP of
# both Windows builds (build/mingw64/packages/). Installs what it needs first. Afterwards
# `cmake --install build/release --prefix P` installs without building.
set -Eeuo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="${ZUL5_BUILD_DIR:-$root/build}/release"

step="preparing"
trap 'status=$?; echo "run-main.sh: step \"$step\" failed (exit status $status): $BASH_COMMAND" >&2' ERR

step="installing the packages the build needs"
"$root/scripts/install-deps.sh" main

# The options this job relies on are set every time. Tests and benchmarks are left as an
# earlier run-tests.sh configured them; a fresh folder gets them off (their packages are not
# installed by this job).
options=(-DCMAKE_BUILD_TYPE=Release -DZUL5_BUILD_TOOLS=ON -DZUL5_SANITIZE=)
if command -v ccache >/dev/null; then
  options+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  options+=(-DZUL5_BUILD_TESTS=OFF -DZUL5_BUILD_BENCH=OFF)
fi
step="configuring $build"
cmake -S "$root" -B "$build" -G Ninja "${options[@]}" >/dev/null
step="building the plug-ins (VST 2.x and the LV2 bundle), the renderer, the factory data and the panel preview"
cmake --build "$build" -j "$(nproc)" --target ZUL5_Mono_SC ZUL5_Stereo_SC ZUL5_Stereo zul5_lv2_bundle zul5-render \
  zul5-make-example zul5_factory_data zul5-panel-preview

for plugin in ZUL5_Mono_SC ZUL5_Stereo_SC ZUL5_Stereo; do
  step="listing $plugin"
  printf '\n=== %s\n' "$plugin"
  "$build/bin/zul5-render" --plugin "$build/plugins/$plugin.so" --list
done

step="drawing the editor panel"
printf '\n=== The editor panel\n'
"$build/bin/zul5-panel-preview" "$build/panel.png"
"$build/bin/zul5-panel-preview" --zoom 200 "$build/panel-200.png"
"$build/bin/zul5-panel-preview" --midi-strip "$build/panel-midi-strip.png"
# The boxes the panel draws for messages and questions.
"$build/bin/zul5-panel-preview" --message 'The selected file is write protected!' "$build/panel-message.png"
"$build/bin/zul5-panel-preview" --midi-strip --question \
  'Your Custom Midi Learn Assignments will be lost and the\nfactory defaults reinstated.\n\nDo you wish to continue?' \
  "$build/panel-question.png"
echo "$build/panel.png, $build/panel-200.png, $build/panel-midi-strip.png, $build/panel-message.png," \
  "$build/panel-question.png"

step="rendering the example"
printf '\n=== Rendering the example\n'
"$root/scripts/run-example.sh" "$build"

step="making the Debian package (cpack -G DEB)"
printf '\n=== The Debian package\n'
# Everything the package carries is built, then packed; the output is shown only on failure.
if ! (cmake --build "$build" -j "$(nproc)" --target all && cd "$build" && cpack -G DEB) >"$build/package.log" 2>&1; then
  tail -n 40 "$build/package.log" >&2
  false
fi
deb=$(ls "$build"/packages/zul5_*.deb)
echo "$deb  (install it with: sudo apt install $deb)"

step="making the Windows ZIP (both cross-builds, cpack -G ZIP)"
printf '\n=== The Windows ZIP\n'
zip=$("$root/scripts/make-windows-zip.sh" "$build")
echo "$zip  (unpack it and put each file where its README.txt says)"
