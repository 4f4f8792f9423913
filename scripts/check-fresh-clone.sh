#!/usr/bin/env bash
# Follows the README on a fresh clone of the committed tree: the main job, then the test command
# (its quick variant, which builds only what the main job has not), then the install, all in the
# clone's own build/release. Fails, naming the step, when any of them fails or the installed
# tree lacks a file.
#   usage: scripts/check-fresh-clone.sh WORK_DIR     (WORK_DIR is emptied first)
set -Eeuo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 WORK_DIR" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
work=$1
step="cloning"
trap 'status=$?; echo "check-fresh-clone.sh: step \"$step\" failed (exit status $status): $BASH_COMMAND" >&2' ERR

if ! git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
  echo "check-fresh-clone.sh: $root is not a git checkout; nothing to clone" >&2
  exit 1
fi
rm -rf "$work"
mkdir -p "$work"
git clone --quiet --no-hardlinks "$root" "$work/zul5"
echo "cloned $(git -C "$work/zul5" rev-parse --short HEAD) (committed changes only) into $work/zul5"
# The clone compiles the same sources as this tree; ccache finds them when both lie below its base.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
unset ZUL5_BUILD_DIR

step="main job (scripts/run-main.sh)"
(cd "$work/zul5" && scripts/run-main.sh) >"$work/main.log" 2>&1 || { tail -n 30 "$work/main.log" >&2; false; }
echo "main job: ok"

step="test command (ZUL5_TESTS_QUICK=1 scripts/run-tests.sh)"
(cd "$work/zul5" && ZUL5_TESTS_QUICK=1 scripts/run-tests.sh) >"$work/tests.log" 2>&1 || { tail -n 30 "$work/tests.log" >&2; false; }
grep -E 'tests passed' "$work/tests.log" | tail -n 1

step="install (cmake --install build/release --prefix P)"
prefix="$work/prefix"
cmake --install "$work/zul5/build/release" --prefix "$prefix" >"$work/install.log" 2>&1 || { tail -n 30 "$work/install.log" >&2; false; }
for file in lib/vst/ZUL5_Mono_SC.so lib/vst/ZUL5_Stereo_SC.so lib/vst/ZUL5_Stereo.so share/ZUL-5/Data/factory.qvm \
  "share/ZUL-5/Presets/ZUL-5 Factory Bank.qvb" share/doc/ZUL-5/manual.html share/doc/ZUL-5/panel.png "etc/xdg/Quelvorn Audio/ZUL-5.conf"; do
  if [[ ! -f "$prefix/$file" ]]; then
    echo "check-fresh-clone.sh: the install lacks $file" >&2
    exit 1
  fi
done
echo "install: ok ($(find "$prefix" -type f | wc -l) files under $prefix)"
rm -rf "$work"
