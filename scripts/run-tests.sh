#!/usr/bin/env bash
# Installs what is missing, builds and runs every test three ways: the
# sanitizer build (preset ci), the optimised build (preset default), and
# each test program of the optimised build whole, in one process, under
# valgrind's memcheck.
# Usage: scripts/run-tests.sh [ctest arguments...]   e.g. -R core
# Ctest arguments select the tests of the first two runs; the third runs
# the programs that hold any selected test. MESORA_VALGRIND=0 leaves the
# third run out; MESORA_JOBS=N limits the build's and the runs' jobs.
# The last line is "N passed, N failed" over the three runs (a program run
# whole counts as one), so a run that ran no test shows.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-packages.sh
jobs=${MESORA_JOBS:-$(nproc)}

log=$(mktemp)
scratch=$(mktemp -d)
trap 'rm -rf "$log" "$scratch"' EXIT
passed=0
failed=0
rc=0

# Adds one ctest run's summary to the totals; a run without one is a failure.
count_ctest() {
  local summary
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [ -z "$summary" ]; then
    rc=1
    return
  fi
  local f t
  f=$(echo "$summary" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/')
  t=$(echo "$summary" | sed -E 's/.* tests failed out of ([0-9]+).*/\1/')
  passed=$((passed + t - f))
  failed=$((failed + f))
}

for preset in ci default; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

for preset in ci default; do
  echo "== ctest --preset $preset $*"
  set +e
  ctest --preset "$preset" -j "$jobs" "$@" 2>&1 | tee "$log"
  r=${PIPESTATUS[0]}
  set -e
  [ "$r" -ne 0 ] && rc=$r
  count_ctest
done

if [ "${MESORA_VALGRIND:-1}" != 0 ]; then
  # The test programs holding a selected test, as ctest runs them: a test
  # whose command is a script (a source check) runs in the two runs above.
  mapfile -t programs < <(ctest --preset default --show-only=json-v1 "$@" |
    python3 -c 'import json, os, sys
for t in json.load(sys.stdin)["tests"]:
    name = os.path.basename((t.get("command") or [""])[0])
    if name.endswith("_tests"):
        print(name[:-len("_tests")])' | sort -u)
  echo "== whole test programs under valgrind: ${programs[*]:-none}"
  vg=(valgrind --tool=memcheck --error-exitcode=99 --track-origins=yes
      --suppressions="$top/cmake/valgrind.supp" --gen-suppressions=all)
  for p in "${programs[@]}"; do
    # Each runs in a folder of its own, so that no test finds another's
    # files or writes into the checkout.
    mkdir -p "$scratch/$p"
    echo "$p"
  done | xargs -P "$jobs" -I{} bash -c \
    'dir=$1 prog=$2 bin=$3; shift 3
     cd "$dir/$prog" && "$@" "$bin/${prog}_tests" >"$dir/$prog.out" 2>&1; echo $? >"$dir/$prog.rc"' \
    _ "$scratch" {} "$top/build/bin" "${vg[@]}" || true
  for p in "${programs[@]}"; do
    r=$(cat "$scratch/$p.rc" 2>/dev/null || echo 1)
    # A test writes into temporary or build folders, never into the
    # current one.
    if [ "$r" -eq 0 ] && [ -n "$(ls -A "$scratch/$p")" ]; then
      echo "$p wrote into the current folder: $(cd "$scratch/$p" && find . -mindepth 1 | head -n 5 | tr '\n' ' ')"
      r=98
    fi
    if [ "$r" -eq 0 ]; then
      passed=$((passed + 1))
      echo "valgrind $p: passed"
    else
      failed=$((failed + 1))
      rc=1
      echo "valgrind $p: FAILED (exit $r)"
      tail -n 60 "$scratch/$p.out"
    fi
  done
fi

[ $((passed + failed)) -eq 0 ] && rc=1
echo "$passed passed, $failed failed"
exit "$rc"
