#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers and runs every test.
# Usage: scripts/run-tests.sh [ctest arguments...]   e.g. -R core
# The last line is "N passed, N failed", so a run that ran no test shows.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-packages.sh
cmake --preset ci >/dev/null
cmake --build --preset ci
log=$(mktemp)
trap 'rm -f "$log"' EXIT
set +e
ctest --preset ci "$@" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
set -e
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
if [ -n "$summary" ]; then
  failed=$(echo "$summary" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/')
  total=$(echo "$summary" | sed -E 's/.* tests failed out of ([0-9]+).*/\1/')
  echo "$((total - failed)) passed, $failed failed"
else
  echo "0 passed, 0 failed"
  [ "$rc" -eq 0 ] && rc=1
fi
exit "$rc"
