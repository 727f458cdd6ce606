#!/usr/bin/env bash
# Builds the fuzz targets (preset fuzz: clang, libFuzzer, ASan+UBSan) and
# runs each for a bounded time from its seed corpus in fuzz/corpus/<name>/.
# Usage: scripts/run-fuzz.sh [seconds per target, default 20] [target...]
# What the fuzzer finds and learns stays in build-fuzz/ (runs/<name>/:
# the grown corpus, crash-*, the log); the committed seeds are only read.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-packages.sh
seconds=${1:-20}
shift || true
jobs=${MESORA_JOBS:-$(nproc)}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
bin="$top/build-fuzz/bin"
if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(cd fuzz && ls fuzz_*.cpp | sed -E 's/^fuzz_(.*)\.cpp$/\1/')
fi
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$top/cmake/lsan.supp"
failed=()
for t in "${targets[@]}"; do
  run="$top/build-fuzz/runs/$t"
  mkdir -p "$run/corpus" "$run/tmp"
  echo "== fuzz_$t for ${seconds}s"
  # Runs inside its folder: whatever a target writes stays there, its
  # temporary folders too (a target ends without running destructors).
  rm -rf "$run/tmp"/*
  if (cd "$run" && TMPDIR="$run/tmp" "$bin/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=4096 -artifact_prefix="$run/" -print_final_stats=1 \
        "$run/corpus" "$top/fuzz/corpus/$t" >"$run/log" 2>&1); then
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$run/log" | tail -n 1 || true
  else
    failed+=("$t")
    echo "fuzz_$t FAILED (artifacts in $run):"
    grep -vE '^#[0-9]+ ' "$run/log" | tail -n 40
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]}"
  exit 1
fi
echo "fuzz targets passed: ${targets[*]}"
