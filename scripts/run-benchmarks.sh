#!/usr/bin/env bash
# Builds the optimised tree and runs every benchmark program (bench/*.cpp).
# Usage: scripts/run-benchmarks.sh [benchmark arguments...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-packages.sh
cmake --preset default >/dev/null
cmake --build --preset default
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for b in build/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  ORVANTA_DATA="$work" ORVANTA_ECHO=0 "$b" "$@"
done
# The long form of the several-stations test: MESORA_STATIONS_SECONDS=300
# scripts/run-benchmarks.sh runs six stations killed at random for that long.
if [ -n "${MESORA_STATIONS_SECONDS:-}" ]; then
  echo "== stations for ${MESORA_STATIONS_SECONDS} s"
  MESORA_STATIONS_SECONDS="$MESORA_STATIONS_SECONDS" build/bin/killharness_tests \
    --gtest_filter='Stations.SixStationsKilledAtRandomLoseNothingAcknowledged'
fi
