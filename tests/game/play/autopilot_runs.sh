#!/usr/bin/env bash
# autopilot_runs.sh BINARY SOURCE_DIR: the --autopilot run of the real binary, headless, in fresh data
# folders: one level of each mode is won with every checkpoint and a reward of 1000 + coins, the
# six-wheeler wins too, and a broken level file ends the run with its name and exit code 2.
set -u
bin=$1; src=$2
fail=0
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT

field() {  # field JSON NAME -> the value of a top-level number or string field
    sed -n "s/.*\"$2\":\(\[[0-9, ]*\]\|\"[^\"]*\"\|[-0-9.][-0-9.]*\).*/\1/p" <<<"$1"
}

run() {  # run MODE LEVEL TRUCK
    local data="$tmp/data-$1-$2-$3"
    local out code
    "$bin" --headless --data-dir "$data" --autopilot --mode "$1" --level "$2" --truck "$3" >"$tmp/out" 2>/dev/null
    code=$?
    out=$(tail -n1 "$tmp/out")
    local outcome coins reward checkpoints truck
    outcome=$(field "$out" outcome); coins=$(field "$out" coins); reward=$(field "$out" reward)
    checkpoints=$(field "$out" checkpoints); truck=$(field "$out" truck)
    local got=${checkpoints#[}; got=${got%%,*}; local total=${checkpoints##*,}; total=${total%]}
    # The truck named on the command line drives, bought or not (a fresh folder owns only truck 0).
    if [[ $outcome != '"complete"' || $((coins % 50)) != 0 || $reward != $((1000 + coins)) || -z $total || $got != "$total" || $code != 0 || $truck != "$3" ]]; then
        echo "FAIL mode $1 level $2 truck $3: $out (exit $code)"
        fail=1
    else
        echo "ok   mode $1 level $2 truck $3: $out"
    fi
}

for mode in 1 2 3 4; do run "$mode" 1 0; done
run 3 2 4

# A truck outside the list is refused at start-up, before anything runs.
"$bin" --headless --data-dir "$tmp/truck" --autopilot --mode 1 --level 1 --truck 99 >"$tmp/out" 2>"$tmp/err"
code=$?
if [[ $code != 2 ]] || ! grep -q -- '--truck 99 is not in the truck list: the trucks are 0 to ' "$tmp/err" || [[ -e "$tmp/truck" ]]; then
    echo "FAIL --truck 99: exit $code, $(cat "$tmp/err")"; fail=1
else
    echo "ok   --truck 99: $(cat "$tmp/err")"
fi

# A level file that cannot be read: the run does not start and says which file and why.
cp -r "$src/assets" "$tmp/assets"
printf '{"start": ' > "$tmp/assets/levels/tracks/level_01.json"
RIDGEBACK_ASSETS="$tmp/assets" "$bin" --headless --data-dir "$tmp/bad" --autopilot --mode 1 --level 1 >"$tmp/out" 2>"$tmp/err"
code=$?
out=$(tail -n1 "$tmp/out")
if [[ $code != 2 || $out != *'"outcome":"error"'* || $out != *'level_01.json: not valid JSON'* ]] ||
   ! grep -q 'level_01.json' "$tmp/err"; then
    echo "FAIL bad level file: $out (exit $code)"; fail=1
else
    echo "ok   bad level file: exit $code"
fi
exit $fail
