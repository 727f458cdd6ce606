#!/usr/bin/env bash
# Builds the optimised tree, runs every benchmark program (bench/*.cpp) and
# prints each figure beside its floor (the benchmark of the same name with
# "Floor_" after "BM_") and their ratio.
# Usage: scripts/run-benchmarks.sh [benchmark arguments...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-packages.sh
cmake --preset default >/dev/null
cmake --build --preset default
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
results=()
for b in build/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  out="$work/$(basename "$b").json"
  ORVANTA_DATA="$work" ORVANTA_ECHO=0 "$b" --benchmark_out="$out" --benchmark_out_format=json "$@"
  results+=("$out")
done
python3 - "${results[@]}" <<'PY'
import json, sys

rows = {}
for path in sys.argv[1:]:
    with open(path) as f:
        for b in json.load(f)["benchmarks"]:
            if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
                continue
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b.get("time_unit", "ns")]
            name = b["name"].split("/iterations:")[0]
            rows[name] = b["real_time"] * scale  # microseconds

def show(us):
    return f"{us / 1000:10.2f} ms" if us >= 1000 else f"{us:10.2f} us"

# Pairs: each benchmark beside its floor; the whole-hall choice also beside
# the single-table one at the same number of bills.
pairs = []
for name in sorted(rows):
    if name.startswith("BM_Floor_"):
        continue
    floor = name.replace("BM_", "BM_Floor_", 1)
    if floor in rows:
        pairs.append((name, floor))
    if name.startswith("BM_ChooseOverTheWholeHall/"):
        single = name.replace("BM_ChooseOverTheWholeHall", "BM_ChooseOpenOrder", 1)
        if single in rows:
            pairs.append((name, single))
print()
print(f"{'benchmark':48} {'figure':>13} {'floor':>13} {'ratio':>7}  floor benchmark")
for name, floor in pairs:
    print(f"{name:48} {show(rows[name])} {show(rows[floor])} {rows[name] / rows[floor]:6.1f}x  {floor}")
for name in sorted(rows):
    if not name.startswith("BM_Floor_") and not any(name == p[0] for p in pairs):
        print(f"{name:48} {show(rows[name])} {'(no floor)':>13}")
PY
# The long form of the several-stations test: MESORA_STATIONS_SECONDS=300
# scripts/run-benchmarks.sh runs six stations killed at random for that long.
if [ -n "${MESORA_STATIONS_SECONDS:-}" ]; then
  echo "== stations for ${MESORA_STATIONS_SECONDS} s"
  MESORA_STATIONS_SECONDS="$MESORA_STATIONS_SECONDS" build/bin/killharness_tests \
    --gtest_filter='Stations.SixStationsKilledAtRandomLoseNothingAcknowledged'
fi
