#!/usr/bin/env bash
# run.sh RIDGEBACK CHECKER DIR: records runs of the scripts in DIR with --audio-out, headless, and
# checks what they sound like (rb_audio_check says what each check measured).
set -u
bin=$1; check=$2; dir=$3
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# record NAME SCRIPT [OPTIONS...]: $work/NAME.wav, with the run's output in $work/NAME.out
record() {
    local name=$1 script=$2; shift 2
    local data extra
    data=$(mktemp -d -p "$work")
    extra=$(head -n1 "$script" | sed -n 's/^#! *//p')
    # shellcheck disable=SC2086
    if ! "$bin" --headless --data-dir "$data" $extra "$@" --audio-out "$work/$name.wav" --script "$script" \
        > "$work/$name.out" 2> "$work/$name.err"; then
        fail "$name: the run failed"; tail -n 3 "$work/$name.out"
    fi
}
# at NAME STEP: the time in seconds (60 frames a second) at which the run reached STEP
at() {
    local f
    f=$(grep -F "] $2" "$work/$1.out" | head -n1 | sed 's/^\[frame \([0-9]*\)\].*/\1/')
    awk -v f="${f:-0}" 'BEGIN { printf "%.3f", f / 60 }'
}
plus() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a + b }'; }

# The engine: its fundamental by rpm, its harmonics, and the same file from the same script.
record engine "$dir/engine.txt"
record engine_again "$dir/engine.txt"
start=$(at engine "click StartStopEngineBtn"); pull=$(at engine "press ThrottleBtn"); stop=$(at engine "release ThrottleBtn")
end=$(at engine "quit")
"$check" engine "$work/engine.wav" "$(plus "$start" 1.3)" "$(plus "$pull" -0.1)" "$(plus "$pull" 1.5)" \
    "$(plus "$stop" -0.1)" "$(plus "$stop" 2.5)" "$(plus "$end" -0.1)" || fail "engine"
cmp -s "$work/engine.wav" "$work/engine_again.wav" && echo "same script, same file: engine.wav twice" || fail "two runs of one script differ"

# Water: a splash when the truck goes in.
record water "$dir/water.txt"
"$check" splash "$work/water.wav" "$(at water "expect-active FailSound")" || fail "splash"

# The music volume scales the music and nothing else.
record music_full "$dir/music.txt" --set audio.music=1
record music_half "$dir/music.txt" --set audio.music=0.5
record music_none "$dir/music.txt" --set audio.music=0
"$check" scales "$work/music_full.wav" "$work/music_half.wav" "$work/music_none.wav" || fail "music volume"

# Nothing reaches full scale, and the run can be drawn.
"$check" peak "$work"/*.wav || fail "full scale"
"$check" spectrogram "$work/engine.wav" "$work/engine.png" > /dev/null || fail "spectrogram"
exit $status
