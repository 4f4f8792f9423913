#!/usr/bin/env bash
# Builds everything and runs every test: the release build with all tests, the unit and host
# tests again under AddressSanitizer and UndefinedBehaviorSanitizer, the concurrency test under
# ThreadSanitizer, the fuzzers (file readers, setChunk, processEvents) for a bounded time, the
# 32-bit Windows cross-build of the three plug-ins, the 64-bit Windows build run under Wine
# (scripts/run-windows-tests.sh), the Windows ZIP held against the README's list of it
# (scripts/check-windows-zip.sh), the Debian package installed on this machine and removed again
# (scripts/check-package.sh), and a fresh clone that runs the main job, this command (its quick
# variant) and the install in that order. Installs what it needs first.
#   ZUL5_TESTS_QUICK=1: only the release build's renderer tests (used inside the fresh clone)
set -Eeuo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="${ZUL5_BUILD_DIR:-$root/build}"
jobs=$(nproc)
fuzz_seconds="${ZUL5_FUZZ_SECONDS:-30}"
quick="${ZUL5_TESTS_QUICK:-0}"

current_step="installing the packages the tests need"
trap 'status=$?; echo "run-tests.sh: step \"$current_step\" failed (exit status $status): $BASH_COMMAND" >&2' ERR
"$root/scripts/install-deps.sh" test

passed=0
failed=0
step() {
  current_step="$*"
  printf '\n=== %s\n' "$*"
}
# Counts a stage that is not a ctest run; a failure is reported with the stage's name.
stage_result() {
  if [[ $1 -eq 0 ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "run-tests.sh: step \"$current_step\" failed (exit status $1)" >&2
  fi
}

# Runs ctest and adds its counts to the totals; keeps going so that every stage reports.
run_ctest() {
  local dir=$1
  shift
  local log
  log=$(mktemp)
  set +e
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" 2>&1 | tee "$log"
  set -e
  local line
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [[ -z "$line" ]]; then
    failed=$((failed + 1))
  else
    local total fail
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    fail=$(sed -E 's/.*, ([0-9]+) tests? failed.*/\1/' <<<"$line")
    passed=$((passed + total - fail))
    failed=$((failed + fail))
  fi
  rm -f "$log"
}

# The closing count; each failed step has already named itself above.
finish() {
  trap - ERR
  echo
  echo "Total: ${passed} passed, ${failed} failed"
  [[ $failed -eq 0 ]] || exit 1
}

# Every build folder gets every option it relies on, whatever an earlier run (for example the
# main job in build/release) left in its cache. ccache is used when it is installed.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
configure() {
  local dir=$1
  shift
  cmake -S "$root" -B "$dir" -G Ninja "${launcher[@]}" -DZUL5_BUILD_TESTS=ON -DZUL5_BUILD_BENCH=ON -DZUL5_BUILD_TOOLS=ON \
    -DZUL5_SANITIZE= "$@" >/dev/null
}

if [[ "$quick" == 1 ]]; then
  step "Release build, renderer tests (quick variant)"
  configure "$build/release" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$build/release" -j "$jobs" --target render_unit_tests render_host_tests
  run_ctest "$build/release" -R '^render_'
  finish
  exit
fi

step "Release build, all tests"
configure "$build/release" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build/release" -j "$jobs"
run_ctest "$build/release"

step "AddressSanitizer + UndefinedBehaviorSanitizer: unit and host tests"
configure "$build/asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUL5_SANITIZE=address,undefined \
  -DZUL5_BUILD_BENCH=OFF -DZUL5_BUILD_TOOLS=OFF
cmake --build "$build/asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest "$build/asan" -L unit

step "ThreadSanitizer: control, editor and audio threads at once"
configure "$build/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUL5_SANITIZE=thread \
  -DZUL5_BUILD_BENCH=OFF -DZUL5_BUILD_TOOLS=OFF
cmake --build "$build/tsan" -j "$jobs" --target concurrency_tests activity_ring_tests
run_ctest "$build/tsan" -L tsan

if [[ -x "$root/scripts/run-fuzzers.sh" ]]; then
  step "Fuzzing the file readers, setChunk and processEvents (${fuzz_seconds} s each)"
  configure "$build/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DZUL5_BUILD_BENCH=OFF -DZUL5_BUILD_TOOLS=OFF
  set +e
  cmake --build "$build/fuzz" -j "$jobs" --target zul5_fuzzers &&
    "$root/scripts/run-fuzzers.sh" "$build/fuzz" "$fuzz_seconds"
  stage_result $?
  set -e
fi

step "32-bit Windows cross-build (MinGW-w64), its default configuration"
# As a new user builds it: no option beyond the toolchain, so the renderer and the Windows test
# programs are built for 32 bits too.
set +e
cmake -S "$root" -B "$build/mingw" -G Ninja "${launcher[@]}" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" \
  -DZUL5_BUILD_TESTS=ON -DZUL5_BUILD_BENCH=ON -DZUL5_BUILD_TOOLS=ON \
  >/dev/null &&
  cmake --build "$build/mingw" -j "$jobs" &&
  "$root/scripts/check-windows-exports.sh" "$build/mingw/plugins"
stage_result $?
set -e

step "64-bit Windows build, run under Wine"
set +e
"$root/scripts/run-windows-tests.sh" "$build/release" "$build/mingw64"
stage_result $?
set -e

step "Windows ZIP: both Windows builds, the presets and the manual, held against the README's list"
set +e
zip=$("$root/scripts/make-windows-zip.sh" "$build/release" | tail -n 1) &&
  "$root/scripts/check-windows-zip.sh" "$zip" "$root/README.md"
stage_result $?
set -e

step "Debian package: lintian, installed on this machine, found by Ardour's VST scanner and an LV2 host, rendering as the build does, removed"
set +e
"$root/scripts/check-package.sh" "$build/release"
stage_result $?
set -e

step "Fresh clone: main job, test command (quick variant), install"
set +e
"$root/scripts/check-fresh-clone.sh" "$build/fresh-clone"
stage_result $?
set -e

finish
