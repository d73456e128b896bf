#!/usr/bin/env bash
# run-instructions.sh BUILD_DIR SHORT: instructions of the game's share of a frame (everything of
# Engine::Frame but the physics step and the renderer's drawing), counted by callgrind over frames
# of the first level of each mode after a second of warm-up; beside it, an empty engine's frame.
# The callgrind files stay in the results folder for callgrind_annotate. Skipped without valgrind.
source "$(dirname "$0")/../common.sh"
bench=$build/bench/game/bench_game
need "$bench"
if ! command -v valgrind > /dev/null; then
    echo "valgrind is not installed: instructions not counted" >&2
    exit 0
fi
frames=1200
modes=(tracks stunt spline parking)
pick=(1 2 3 4)
if [ "$short" = 1 ]; then
    frames=300
    pick=(1)
fi

# count LABEL ARGS...: Ir per frame of one counted run.
count() {
    local label=$1
    shift
    local cg=$out/callgrind.$label.out
    TMPDIR=$data_root valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no --callgrind-out-file="$cg" \
        "$bench" --count-instructions --frames $frames "$@" > "$work/$label.txt" 2> "$work/$label.err" || {
        cat "$work/$label.err" >&2
        return 1
    }
    local n ir
    n=$(sed -n 's/^frames=//p' "$work/$label.txt")
    ir=$(sed -n 's/^totals: *//p' "$cg")
    [ -z "$ir" ] && ir=$(sed -n 's/^summary: *//p' "$cg")
    if [ -z "$n" ] || [ "$n" = 0 ] || [ -z "$ir" ]; then
        echo "$label: nothing counted" >&2
        return 1
    fi
    record "$label:frame_ir" "$(awk -v i="$ir" -v n="$n" 'BEGIN {printf "%.0f", i / n}')" Ir
}

count empty --empty
for m in "${pick[@]}"; do count "${modes[$((m - 1))]}" --mode "$m"; done
