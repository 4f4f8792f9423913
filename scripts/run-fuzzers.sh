#!/usr/bin/env bash
# Runs each fuzzer of a clang build (the file readers, setChunk and processEvents) for a bounded
# time.
#
#   scripts/run-fuzzers.sh BUILD_DIR [SECONDS]     (SECONDS per target, default 30)
#
# Each target starts from its seeds (tests/fuzz/seeds/<target>/) and the kept crash cases
# (tests/fuzz/corpus/<target>/). Any crash, leak, timeout or out-of-memory input it finds is
# copied into tests/fuzz/corpus/<target>/, where the unit tests replay it, and the script exits 1.
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "usage: $0 BUILD_DIR [SECONDS]" >&2
  exit 2
fi
build_dir=$1
seconds=${2:-30}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
status=0

for target in program_reader bank_reader assignment_reader chunk_loader event_delivery; do
  fuzzer="$build_dir/tests/fuzz/zul5_fuzz_$target"
  if [[ ! -x $fuzzer ]]; then
    echo "missing $fuzzer: configure BUILD_DIR with clang and build the target zul5_fuzzers" >&2
    exit 2
  fi
  kept="$root/tests/fuzz/corpus/$target"
  mkdir -p "$kept"
  # Every input is written to a file: keep that in memory where the machine allows.
  if [[ -d /dev/shm && -w /dev/shm ]]; then scratch=$(mktemp -d -p /dev/shm); else scratch=$(mktemp -d); fi
  mkdir "$scratch/corpus" "$scratch/artifacts" "$scratch/tmp"

  # The fuzzer's own temporary files go to the scratch folder too (TMPDIR).
  if TMPDIR="$scratch/tmp" "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$scratch/artifacts/" "$scratch/corpus" "$root/tests/fuzz/seeds/$target" \
       "$kept" >"$scratch/log" 2>&1; then
    runs=$(grep -o 'Done [0-9]* runs' "$scratch/log" | tail -1 || true)
    echo "zul5_fuzz_$target: ${runs:-finished}, nothing found in ${seconds} s"
  else
    echo "zul5_fuzz_$target: FAILED" >&2
    tail -n 40 "$scratch/log" >&2
    status=1
  fi
  for finding in "$scratch"/artifacts/*; do
    [[ -e $finding ]] || continue
    cp "$finding" "$kept/"
    echo "kept $(basename "$finding") in tests/fuzz/corpus/$target/" >&2
    status=1
  done
  rm -rf "$scratch"
done
exit "$status"
