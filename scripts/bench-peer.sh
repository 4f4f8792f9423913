#!/usr/bin/env bash
# Times ZUL5_Stereo against a peer's stereo gate in one run: zul5-render --bench plays the same
# one-minute example through each library (processReplacing alone is timed) and the ratio of
# the two figures is printed. The peer is Debian's LSP gate (package lsp-plugins-vst), used as a
# black box through the VST 2.x interface; without it only our figure is printed.
#   usage: scripts/bench-peer.sh BUILD_DIR [SECONDS]
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "usage: $0 BUILD_DIR [SECONDS]" >&2
  exit 2
fi
build_dir=$(cd "$1" && pwd)
seconds=${2:-60}
render="$build_dir/bin/zul5-render"
make_example="$build_dir/bin/zul5-make-example"
ours="$build_dir/plugins/ZUL5_Stereo.so"
for file in "$render" "$make_example" "$ours"; do
  if [[ ! -e "$file" ]]; then
    echo "$0: $file is missing; build zul5-render, zul5-make-example and ZUL5_Stereo first" >&2
    exit 1
  fi
done

# The peer's stereo gate: listed by its package, else looked for in the usual VST folders.
peer=""
if dpkg -L lsp-plugins-vst >/dev/null 2>&1; then
  peer=$(dpkg -L lsp-plugins-vst | grep -E '/(vst|lxvst)/.*gate-stereo\.so$' | grep -v -E '(mb|sc)-gate' | head -n 1 || true)
fi
if [[ -z "$peer" ]]; then
  peer=$(find /usr/lib/vst /usr/lib/lxvst /usr/local/lib/vst -name 'gate-stereo.so' 2>/dev/null | grep -v -E '(mb|sc)-gate' | head -n 1 || true)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$make_example" --seconds "$seconds" "$work/example.wav"

bench_line() {  # one --bench run: "LIBRARY: N ns per frame ..."; a second argument automates that parameter
  "$render" --bench --plugin "$1" ${2:+--bench-automate "$2"} "$work/example.wav"
}
ns_of() { sed -n 's/.*: \([0-9.]*\) ns per frame.*/\1/p' <<<"$1"; }

echo "processReplacing alone, $seconds s of 44.1 kHz stereo:"
ours_line=$(bench_line "$ours")
echo "  $ours_line"
ours_ns=$(ns_of "$ours_line")
if [[ -z "$peer" ]]; then
  echo "peer: lsp-plugins-vst is not installed (apt-get install -y lsp-plugins-vst); only ZUL5_Stereo was timed"
  exit 0
fi
peer_line=$(bench_line "$peer")
echo "  $peer_line"
peer_ns=$(ns_of "$peer_line")
echo "ZUL5_Stereo ${ours_ns} ns per frame, LSP $(basename "$peer") ${peer_ns} ns per frame"
awk -v ours="$ours_ns" -v peer="$peer_ns" 'BEGIN {
  if (ours > 0) printf "ratio: ZUL5_Stereo takes %.2f times the time of the LSP gate (%.2fx %s)\n", ours / peer, (ours < peer ? peer / ours : ours / peer), (ours < peer ? "faster" : "slower")
}'

# The same with the host moving one parameter before every block: ours and the peer's
# counterpart (LSP: gt threshold, at attack, gr reduction, shpf side-chain high-pass).
echo "with one parameter automated every block (ns per frame, ours / peer):"
for pair in Thrshold:gt Attack:at Range:gr LoCut:shpf; do
  ours_auto=$(ns_of "$(bench_line "$ours" "${pair%%:*}")")
  peer_auto=$(ns_of "$(bench_line "$peer" "${pair##*:}")")
  echo "  ${pair%%:*} / ${pair##*:}: $ours_auto / $peer_auto"
done
