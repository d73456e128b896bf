#!/usr/bin/env bash
# bench.sh BUILD_DIR [--short]: runs every benchmark and prints one table, each figure beside its
# reference measured in the same run and its goal.
# Every bench_* program under BUILD_DIR/bench runs (Google Benchmark, results as JSON), then every
# bench/*/run-*.sh script (BUILD_DIR SHORT as arguments, results as TSV in $BENCH_OUT). The table's
# rows are bench/table.tsv; results no row names are listed under it. Each program's own output is
# in BUILD_DIR/bench-results/<name>.log.
# BENCH_SHORT=1 (or --short) runs few iterations, for CI to check that they still build and run;
# its figures are rough. Exit status 1 when a benchmark failed to run; a missed goal is reported in
# the table, not in the status.
set -euo pipefail
build=${1:-build}
short=${BENCH_SHORT:-0}
[ "${2:-}" = "--short" ] && short=1
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
out=$build/bench-results
rm -rf "$out"
mkdir -p "$out"
export BENCH_OUT=$out BENCH_SHORT=$short RB_BENCH_DISK_DIR=$out
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
args=()
[ "$short" = 1 ] && args+=(--benchmark_min_time=0.01)
status=0
failed=()
start=$SECONDS
load_before=$(cut -d' ' -f1-3 /proc/loadavg 2> /dev/null || echo "?")
for b in $(find "$build/bench" -maxdepth 2 -type f -name 'bench_*' -perm -u+x | sort); do
    name=$(basename "$b")
    echo "== $name" >&2
    if ! "$b" "${args[@]}" --benchmark_out="$out/$name.json" --benchmark_out_format=json > "$out/$name.log" 2>&1; then
        status=1
        failed+=("$name")
    fi
    grep -h "ERROR OCCURRED" "$out/$name.log" >&2 || true
done
for s in $(find "$root/bench" -mindepth 2 -maxdepth 2 -name 'run-*.sh' | sort); do
    name=$(basename "$s" .sh)
    echo "== $name" >&2
    if ! "$s" "$build" "$short" > "$out/$name.log" 2>&1; then
        status=1
        failed+=("$name")
    fi
done
echo >&2
"$build/bench/tools/rb_bench_table" "$root/bench/table.tsv" "$out"
# Wall-clock figures suffer when other work shares the machine: the load says how much did.
echo "$( [ "$short" = 1 ] && echo "short pass (rough figures), " )$((SECONDS - start)) s on $(nproc) cores," \
    "load average $load_before before, $(cut -d' ' -f1-3 /proc/loadavg 2> /dev/null || echo "?") after; logs in $out"
if [ ${#failed[@]} -gt 0 ]; then
    echo "failed to run: ${failed[*]} (see their logs)"
    for f in "${failed[@]}"; do tail -n 5 "$out/$f.log" | sed "s/^/  $f: /"; done
fi
exit $status
