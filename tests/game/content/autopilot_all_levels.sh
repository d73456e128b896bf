#!/usr/bin/env bash
# autopilot_all_levels.sh BINARY [TRUCKS...]: the autopilot drives every level of every mode with each
# truck (default: the free truck 0 and the first six-wheeler of trucks.json), headless, side by side,
# each in a fresh data folder. Every run must be won with every checkpoint and a reward of
# 1000 + coins; within a mode the checkpoints never fall with the level number, and the free truck's
# time does not fall by more than a tenth from one level to the next. Prints one line a run and a
# table of game seconds; fails naming the mode, level and truck of every run that went wrong.
set -u
bin=$1; shift
assets=${RIDGEBACK_ASSETS:-$(cd "$(dirname "$0")/../../.." && pwd)/assets}
if [[ $# -gt 0 ]]; then
    trucks="$*"
else
    six=$(python3 -c "import json,sys; t=json.load(open(sys.argv[1]))['trucks']; print(next(i for i,x in enumerate(t) if x['wheels']==6))" \
          "$assets/trucks.json" 2>/dev/null || echo 4)
    trucks="0 $six"
fi
jobs=$(nproc 2>/dev/null || echo 4)
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT

for mode in 1 2 3 4; do for level in 1 2 3 4 5 6 7 8 9 10; do for truck in $trucks; do
    echo "$mode $level $truck"
done; done; done | xargs -P "$jobs" -n 3 sh -c '
    out="$1/run-$2-$3-$4"
    "$0" --headless --data-dir "$out.data" --autopilot --mode "$2" --level "$3" --truck "$4" >"$out.txt" 2>"$out.err"
    echo "$?" >"$out.code"
' "$bin" "$tmp"

field() {  # field JSON NAME -> the value of a top-level number, string or [a, b] field
    grep -oE "\"$2\":(\"[^\"]*\"|\[[0-9]+, ?[0-9]+\]|-?[0-9.]+)" <<<"$1" | head -n1 | cut -d: -f2-
}
names=(x tracks stunt spline parking)
fail=0
declare -A secs cps
for mode in 1 2 3 4; do for level in 1 2 3 4 5 6 7 8 9 10; do for truck in $trucks; do
    base="$tmp/run-$mode-$level-$truck"
    out=$(tail -n1 "$base.txt" 2>/dev/null); code=$(cat "$base.code" 2>/dev/null || echo "?")
    outcome=$(field "$out" outcome); coins=$(field "$out" coins); reward=$(field "$out" reward)
    checkpoints=$(field "$out" checkpoints); seconds=$(field "$out" game_seconds)
    got=${checkpoints#[}; got=${got%%,*}; total=${checkpoints##*,}; total=${total%]}
    secs[$mode,$level,$truck]=${seconds:-"-"}; cps[$mode,$level,$truck]=${total:-0}
    if [[ $outcome != '"complete"' || -z $coins || $reward != $((1000 + ${coins:-0})) || $got != "$total" || $code != 0 ]]; then
        echo "FAIL ${names[$mode]} level $level truck $truck: $out (exit $code) $(tail -n2 "$base.err" 2>/dev/null | tr '\n' ' ')"
        fail=1
    else
        echo "ok   ${names[$mode]} level $level truck $truck: $seconds s, checkpoints $checkpoints, coins $coins"
    fi
done; done; done

# The levels get harder with their number.
for mode in 1 2 3 4; do for truck in $trucks; do for level in 2 3 4 5 6 7 8 9 10; do
    prev=$((level - 1))
    if (( ${cps[$mode,$level,$truck]} < ${cps[$mode,$prev,$truck]} )); then
        echo "FAIL ${names[$mode]} level $level has fewer checkpoints (${cps[$mode,$level,$truck]}) than level $prev (${cps[$mode,$prev,$truck]})"
        fail=1
    fi
    a=${secs[$mode,$prev,$truck]}; b=${secs[$mode,$level,$truck]}
    if [[ $truck == 0 && $a != "-" && $b != "-" ]] && awk -v a="$a" -v b="$b" 'BEGIN { exit !(b < 0.9 * a) }'; then
        echo "FAIL ${names[$mode]} level $level is driven in $b s by truck 0, well under level $prev's $a s"
        fail=1
    fi
done; done; done

printf '\ngame seconds     '; for level in 1 2 3 4 5 6 7 8 9 10; do printf '%8s' "L$level"; done; echo
for mode in 1 2 3 4; do for truck in $trucks; do
    printf '%-8s truck %s' "${names[$mode]}" "$truck"
    for level in 1 2 3 4 5 6 7 8 9 10; do printf '%8s' "${secs[$mode,$level,$truck]}"; done; echo
done; done
exit $fail
