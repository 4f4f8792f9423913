#!/usr/bin/env bash
# Runs a command with an X server: the one named by DISPLAY, else a private Xvfb (with the XTest
# and MIT-SHM extensions) on a display number the server picks itself, stopped afterwards. The
# server does not reset when its last client leaves, so a test may reconnect at any moment.
# Usage: scripts/with-xvfb.sh COMMAND [ARGUMENTS...]
set -euo pipefail

if [[ -n "${DISPLAY:-}" ]]; then
  exec "$@"
fi
if ! command -v Xvfb >/dev/null; then
  echo "with-xvfb.sh: no DISPLAY and no Xvfb (install the xvfb package)" >&2
  exit 1
fi

number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset +extension XTEST 3>"$number_file" 2>/dev/null &
server=$!
cleanup() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -f "$number_file"
}
trap cleanup EXIT

for _ in $(seq 100); do
  [[ -s "$number_file" ]] && break
  kill -0 "$server" 2>/dev/null || { echo "with-xvfb.sh: Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
[[ -s "$number_file" ]] || { echo "with-xvfb.sh: Xvfb gave no display number" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$number_file")"
set +e
"$@"
status=$?
set -e
exit "$status"
