# Sourced by the bench/*/run-*.sh scripts: BUILD_DIR SHORT(0|1) as $1 $2, results into $BENCH_OUT.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
short=${2:-0}
out=${BENCH_OUT:-$build/bench-results}
mkdir -p "$out"
game=$build/app/ridgeback
runner=$build/bench/tools/rb_bench_run
script_name=$(basename "$0" .sh)
tsv=$out/$script_name.tsv
: > "$tsv"
work=$(mktemp -d)
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

# Data folders of the runs: on tmpfs when there is one, so the runs measure the game and not this
# machine's disk (a durable preference write costs a sync; bench_game's BM_PrefWrite times it apart).
data_root=$work
if [ -d /dev/shm ] && [ -w /dev/shm ]; then data_root=$(mktemp -d -p /dev/shm rb-bench-XXXXXX); fi
fresh_data() { mktemp -d -p "$data_root"; }
xvfb_pid=
cleanup_data() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null && wait "$xvfb_pid" 2> /dev/null
    [ "$data_root" != "$work" ] && rm -rf "$data_root"
    rm -rf "$work"
}
trap cleanup_data EXIT

# need_display: a display for windowed runs, a private Xvfb one when there is none (stopped on
# exit). False when neither is to be had.
need_display() {
    [ -n "${DISPLAY:-}" ] && return 0
    command -v Xvfb > /dev/null || return 1
    for n in $(seq 90 99); do
        [ -e /tmp/.X$n-lock ] && continue
        Xvfb :$n -screen 0 1280x720x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        export DISPLAY=:$n
        sleep 1
        if kill -0 "$xvfb_pid" 2> /dev/null; then return 0; fi
        xvfb_pid=
        unset DISPLAY
    done
    return 1
}

# record KEY VALUE UNIT: one result for the table.
record() { printf '%s\t%s\t%s\n' "$1" "$2" "$3" >> "$tsv"; echo "  $1 = $2 $3"; }

# field NAME LINE: a key=value field of rb_bench_run's line.
field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<< "$2"; }

# median of the numbers on standard input.
median() { sort -g | awk '{v[NR]=$1} END {if (NR==0) exit 1; print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

# kib_to_mib N
kib_to_mib() { awk -v k="$1" 'BEGIN {printf "%.1f", k/1024}'; }

need() {
    for f in "$@"; do
        if [ ! -x "$f" ]; then
            echo "missing $f (build first)" >&2
            exit 1
        fi
    done
}
