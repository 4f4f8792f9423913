#!/usr/bin/env bash
# Renders the project's own example through the ZUL-5 plug-in with its default program and
# prints the summary. The example recording, the gated result and the level plot are left in
# BUILD_DIR/example/.
#   usage: scripts/run-example.sh BUILD_DIR
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build_dir=$(cd "$1" && pwd)
render="$build_dir/bin/zul5-render"
make_example="$build_dir/bin/zul5-make-example"
for tool in "$render" "$make_example"; do
  if [[ ! -x "$tool" ]]; then
    echo "$0: $tool is missing; build the targets zul5-render, zul5-make-example and ZUL5_Stereo first" >&2
    exit 1
  fi
done

out="$build_dir/example"
mkdir -p "$out"
"$make_example" "$out/example.wav"
"$render" --plot "$out/example-gated.png" "$out/example.wav" "$out/example-gated.wav"
echo "example: $out/example.wav -> $out/example-gated.wav, plot $out/example-gated.png"
