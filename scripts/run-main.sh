#!/usr/bin/env bash
# The main job: builds the three plug-ins and the offline renderer, shows each plug-in's
# identity as a host reads it, and renders the project's own example through the plug-in
# (result, level plot and summary in build/release/example/), and draws the editor panel as a
# picture (build/release/panel.png, and with the MIDI strip panel-midi-strip.png). Installs what
# it needs first.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="${ZUL5_BUILD_DIR:-$root/build}/release"

"$root/scripts/install-deps.sh" main

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUL5_BUILD_TESTS=OFF -DZUL5_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target ZUL5_Mono_SC ZUL5_Stereo_SC ZUL5_Stereo zul5-render zul5-make-example \
  zul5-panel-preview

for plugin in ZUL5_Mono_SC ZUL5_Stereo_SC ZUL5_Stereo; do
  printf '\n=== %s\n' "$plugin"
  "$build/bin/zul5-render" --plugin "$build/plugins/$plugin.so" --list
done

printf '\n=== The editor panel\n'
"$build/bin/zul5-panel-preview" "$build/panel.png"
"$build/bin/zul5-panel-preview" --midi-strip "$build/panel-midi-strip.png"
echo "$build/panel.png, $build/panel-midi-strip.png"

printf '\n=== Rendering the example\n'
"$root/scripts/run-example.sh" "$build"
