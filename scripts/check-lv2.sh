#!/usr/bin/env bash
# Checks the LV2 bundle with Debian's LV2 tools: its Turtle validates against the LV2 schemas
# (lv2_validate), lv2info lists every plug-in with its ports, editor and presets, and
# lv2apply renders a file through ZUL-5 Stereo to within 1e-6 of zul5-render through the VST 2.x
# library, at the program's values and with controls set.
# Usage: check-lv2.sh BUILD_FOLDER
set -euo pipefail

build=$(cd "$1" && pwd)
bundle="$build/lv2/ZUL-5.lv2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LV2_PATH="$build/lv2"
status=0
fail() { echo "check-lv2: $*" >&2; status=1; }

lv2_validate "$bundle"/*.ttl >"$work/validate.txt" 2>&1 || { cat "$work/validate.txt"; fail "lv2_validate found errors"; }

# Ports per plug-in: audio ins and outs, 17 controls, the meters, the MIDI input.
declare -A ports=([stereo]=24 [stereo-sc]=26 [mono-sc]=22)
for name in stereo stereo-sc mono-sc; do
  uri="https://quelvorn.audio/plugins/zul-5/$name"
  lv2info "$uri" >"$work/info-$name.txt" 2>&1 || fail "lv2info does not know $uri"
  count=$(grep -c '^	Port [0-9]*:' "$work/info-$name.txt" || true)
  [[ "$count" == "${ports[$name]}" ]] || fail "$uri lists $count ports, not ${ports[$name]}"
  for symbol in effect thrshold attack hold decay ducking range knee ratio stlink sidechn listen locut hicut \
    midi_ch low_key high_key midi_in; do
    grep -q "Symbol: *$symbol\$" "$work/info-$name.txt" || fail "$uri has no port $symbol"
  done
  # The editor: an X11 UI in the plug-in's own binary.
  grep -q "	$uri#ui\$" "$work/info-$name.txt" && grep -q 'Class: *http://lv2plug.in/ns/extensions/ui#X11UI' \
    "$work/info-$name.txt" || fail "$uri has no X11 editor"
done
grep -q 'isSideChain' "$work/info-stereo-sc.txt" || fail "the side-chain inputs are not marked"
# The factory programs as presets: the eleven named ones and one "Default".
for name in stereo stereo-sc mono-sc; do
  presets=$(sed -n '/Presets:/,/Port 0:/p' "$work/info-$name.txt" | grep -c -E '^	 +[A-Za-z]' || true)
  [[ "$presets" == 12 ]] || fail "$name lists $presets presets, not 12"
  grep -q 'Noise Gate' "$work/info-$name.txt" || fail "$name has no preset Noise Gate"
done

"$build/bin/zul5-make-example" --seconds 3 --format float "$work/in.wav" >/dev/null
render() { "$build/bin/zul5-render" --quiet --plugin "$build/plugins/ZUL5_Stereo.so" --format float "$@"; }
render "$work/in.wav" "$work/vst.wav"
lv2apply -i "$work/in.wav" -o "$work/lv2.wav" https://quelvorn.audio/plugins/zul-5/stereo ||
  fail "lv2apply failed at the program's values"
"$build/bin/zul5-render-compare" compare "$work/vst.wav" "$work/lv2.wav" 1e-6 || fail "outputs differ"
render --set Thrshold=-30 --set Attack=5 --set Ratio=4 --set Ducking=ON "$work/in.wav" "$work/vst-set.wav"
lv2apply -i "$work/in.wav" -o "$work/lv2-set.wav" -c thrshold -30 -c attack 5 -c ratio 4 -c ducking 1 \
  https://quelvorn.audio/plugins/zul-5/stereo || fail "lv2apply failed with controls set"
"$build/bin/zul5-render-compare" compare "$work/vst-set.wav" "$work/lv2-set.wav" 1e-6 || fail "outputs differ"

if ((status == 0)); then echo "check-lv2: the bundle validates, lists its ports and renders as the VST build"; fi
exit $status
