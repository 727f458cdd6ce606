#!/usr/bin/env bash
# Builds the optimised tree, runs every benchmark program (bench/*.cpp)
# three times over (the median of the three is the figure) and prints one
# table of every benchmark beside its floor, sorted by ratio, worst first.
# The naming rule: the floor of BM_<Name> is BM_Floor_<Name> (with the same
# arguments); every name is unique over all programs. A benchmark whose
# floor is shared or which has more than one names them in its label
# ("floor BM_Floor_A,BM_Floor_B": the first gives the ratio, the others are
# shown beside it); one without a floor says why ("no floor: <reason>"),
# and is listed after the table. The table is also written to
# build/benchmarks.txt.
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
ended=()  # programs that ended early: the table names them
for b in build/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  out="$work/$(basename "$b").json"
  status=0
  ORVANTA_DATA="$work" ORVANTA_ECHO=0 "$b" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_out="$out" --benchmark_out_format=json "$@" || status=$?
  if [ "$status" -eq 0 ]; then
    results+=("$out")
  else
    ended+=("$(basename "$b") (exit status $status)")
  fi
done
ENDED_EARLY="$(printf '%s\n' "${ended[@]}")" python3 - build/benchmarks.txt "${results[@]}" <<'PY'
import json, os, re, sys

table_path, paths = sys.argv[1], sys.argv[2:]
ended = [e for e in os.environ.get("ENDED_EARLY", "").split("\n") if e]
rows, labels, program, errors = {}, {}, {}, {}
for path in paths:
    # A program none of whose benchmarks the arguments chose writes nothing.
    if os.path.getsize(path) == 0:
        continue
    with open(path) as f:
        data = json.load(f)
    for b in data["benchmarks"]:
        name = re.sub(r"(/iterations:\d+|/repeats:\d+|/real_time|/manual_time|_median)+$", "", b["name"])
        # A run that stopped with an error has no figure (and its
        # benchmark no median): it is named with its error below.
        if b.get("error_occurred"):
            errors.setdefault(name, set()).add(b.get("error_message", ""))
            continue
        # The median of the repetitions; a single run where there is none.
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        if b.get("run_type") == "aggregate" or name not in rows:
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b.get("time_unit", "ns")]
            rows[name] = b["real_time"] * scale  # microseconds
            labels[name] = b.get("label", "")
            program[name] = os.path.basename(path)[:-5]

def show(us):
    return f"{us / 1000:10.2f} ms" if us >= 1000 else f"{us:10.2f} us"

def args(name):
    i = name.find("/")
    return "" if i < 0 else name[i:]

def find(base, name):
    for candidate in (base + args(name), base):
        if candidate in rows:
            return candidate
    return None

paired, unpaired, used = [], [], set()
for name in sorted(rows):
    if name.startswith("BM_Floor_"):
        continue
    label = labels[name]
    if label.startswith("floor "):
        floors = [f.strip() for f in label[6:].split(",")]
    else:
        floors = ["BM_Floor_" + name.split("/")[0][3:]]
    found = [find(f, name) for f in floors]
    if found[0] is None:
        why = label[len("no floor:"):].strip() if label.startswith("no floor:") else "no floor of that name ran"
        unpaired.append((name, why))
        continue
    used.update(f for f in found if f)
    paired.append((rows[name] / rows[found[0]], name, found[0], [f for f in found[1:] if f]))

lines = [f"{'benchmark':52} {'figure':>13} {'floor':>13} {'ratio':>7}  floor benchmark"]
for ratio, name, floor, others in sorted(paired, key=lambda r: -r[0]):
    lines.append(f"{name:52} {show(rows[name])} {show(rows[floor])} {ratio:6.1f}x  {floor}")
    for other in others:
        lines.append(f"{'':52} {'':13} {show(rows[other])} {rows[name] / rows[other]:6.1f}x  beside {other}")
if unpaired:
    lines.append("")
    lines.append("without a floor:")
    for name, why in unpaired:
        lines.append(f"{name:52} {show(rows[name])}  {why}")
idle = sorted(n for n in rows if n.startswith("BM_Floor_") and n not in used)
if idle:
    lines.append("")
    lines.append("floors no benchmark ran beside: " + ", ".join(idle))
if errors:
    lines.append("")
    lines.append("runs that stopped with an error (a figure above is then of the other runs only):")
    for name in sorted(errors):
        lines.append(f"{name:52} {'; '.join(sorted(errors[name]))}")
if ended:
    lines.append("")
    lines.append("programs that ended early (none of their figures is above): " + ", ".join(ended))
text = "\n".join(lines) + "\n"
print()
print(text, end="")
with open(table_path, "w") as f:
    f.write(text)
print(f"\n(the table is in {table_path})")
PY
# The long form of the several-stations test: MESORA_STATIONS_SECONDS=300
# scripts/run-benchmarks.sh runs six stations killed at random for that long.
if [ -n "${MESORA_STATIONS_SECONDS:-}" ]; then
  echo "== stations for ${MESORA_STATIONS_SECONDS} s"
  MESORA_STATIONS_SECONDS="$MESORA_STATIONS_SECONDS" build/bin/killharness_tests \
    --gtest_filter='Stations.SixStationsKilledAtRandomLoseNothingAcknowledged'
  echo "== closing stations for ${MESORA_STATIONS_SECONDS} s"
  MESORA_STATIONS_SECONDS="$MESORA_STATIONS_SECONDS" build/bin/billing_tests \
    --gtest_filter='ClosingStations.*'
fi
