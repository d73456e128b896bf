#!/usr/bin/env bash
# bench.sh BUILD_DIR [--short]: runs every benchmark program and prints one table.
# BENCH_SHORT=1 (or --short) runs few iterations, for CI to check they still build and run.
set -euo pipefail
build=${1:-build}; short=${BENCH_SHORT:-0}
[ "${2:-}" = "--short" ] && short=1
args=(--benchmark_format=console)
[ "$short" = 1 ] && args+=(--benchmark_min_time=0.01)
status=0
for b in $(find "$build/bench" -maxdepth 2 -type f -name 'bench_*' -perm -u+x | sort); do
  echo "== $(basename "$b")"
  "$b" "${args[@]}" 2>&1 | grep -v '^\*\*\*WARNING' || status=1
done
for s in $(find "$(dirname "$0")/../bench" -maxdepth 2 -name 'run-*.sh' | sort); do
  echo "== $(basename "$s")"
  "$s" "$build" "$short" || status=1
done
exit $status
