#!/usr/bin/env bash
# tests/fuzz/run.sh [TARGET...]: builds the fuzz targets with clang and runs each for a bounded time,
# all at once. Fails when a target finds a crash, a sanitizer report, a leak, a time-out or a broken
# check; the input that did it is kept as BUILD/artifacts/<target>-crash-*.
#
#   FUZZ_SECONDS  seconds per target (default 60)
#   FUZZ_BUILD    build folder (default build-fuzz at the repository root)
#   FUZZ_JOBS     compile jobs (default: all cores)
#   FUZZ_MERGE=1  afterwards, merge what the run found into tests/fuzz/corpus/<target>/, minimised
#
# Reproduce a finding: BUILD/<target> BUILD/artifacts/<target>-crash-... (with the ASAN_OPTIONS below)
# The corpus in the repository is only read; new inputs of a run go to BUILD/corpus/<target>/.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is missing (scripts/install-deps.sh installs clang and libclang-rt-14-dev)" >&2
  exit 2
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ > /dev/null || exit 2
fi
cmake --build "$build" -j "$jobs" --target fuzzers || exit 2

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(grep -v '^$' "$build/fuzz_targets.txt")
fi

mkdir -p "$build/artifacts" "$build/logs"
# New memory is filled with 0xFF (its first MiB), so code that reads memory it never wrote reads
# the same garbage on every run, and a finding of that kind reproduces from its input alone.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1:malloc_fill_byte=255:max_malloc_fill_size=1048576}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

declare -A pids
for t in "${targets[@]}"; do
  seeds="$here/corpus/$t"
  work="$build/corpus/$t"
  mkdir -p "$seeds" "$work"
  dict=()
  [ -f "$here/dict/$t.dict" ] && dict=(-dict="$here/dict/$t.dict")
  # -timeout: one input taking seconds is a finding too (a hang on hostile data).
  "$build/$t" "$work" "$seeds" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" \
    > "$build/logs/$t.log" 2>&1 &
  pids[$t]=$!
done

failed=()
printf '%-18s %12s %10s %8s  %s\n' target executions exec/s corpus result
for t in "${targets[@]}"; do
  wait "${pids[$t]}"
  rc=$?
  log="$build/logs/$t.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n1)
  units=$(find "$build/corpus/$t" "$here/corpus/$t" -type f 2>/dev/null | wc -l)
  if [ "$rc" -eq 0 ]; then
    result=ok
  else
    result="FAILED (exit $rc), see $log"
    failed+=("$t")
  fi
  printf '%-18s %12s %10s %8s  %s\n' "$t" "${runs:-?}" "${speed:-?}" "$units" "$result"
done

for t in "${failed[@]}"; do
  echo "---- $t" >&2
  grep -E -m1 -A30 'ERROR: |runtime error|check failed|SUMMARY|Timeout|out-of-memory' "$build/logs/$t.log" | head -n 40 >&2
done

if [ "${FUZZ_MERGE:-0}" = 1 ] && [ ${#failed[@]} -eq 0 ]; then
  for t in "${targets[@]}"; do
    "$build/$t" -merge=1 "$here/corpus/$t" "$build/corpus/$t" > "$build/logs/$t.merge.log" 2>&1 ||
      echo "fuzz: merging the corpus of $t failed, see $build/logs/$t.merge.log" >&2
  done
fi

[ ${#failed[@]} -eq 0 ]
