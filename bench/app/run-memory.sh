#!/usr/bin/env bash
# run-memory.sh BUILD_DIR SHORT: peak resident memory of the game with a picture: a level driven by
# the autopilot, in a window (on a private Xvfb display when there is no display) and offscreen.
# The window runs on the real clock, so its run takes the seconds it says; the headless level run's
# memory is run-levels.sh's.
source "$(dirname "$0")/../common.sh"
need "$game" "$runner"
seconds=20
[ "$short" = 1 ] && seconds=4

cat > "$work/drive.txt" <<STEPS
set-pref Mode int 1
set-pref Level int 1
set-pref LevelCompleted int 1
set-pref Car int 0
wait 0.1
autopilot on
wait $seconds
quit
STEPS

# peak LABEL ARGS...: one run of the driving script; its peak resident memory.
peak() {
    local label=$1
    shift
    local line
    line=$("$runner" --out "$work/$label.out" -- "$game" --data-dir "$(fresh_data)" --start-scene PlayScene "$@" \
        --script "$work/drive.txt")
    echo "$label: $line"
    if [ "$(field exit "$line")" != 0 ]; then
        echo "$label: the run failed" >&2
        tail -n 5 "$work/$label.out" >&2
        return 1
    fi
    record "$label:rss_mib" "$(kib_to_mib "$(field rss_kib "$line")")" MiB
}

status=0
peak offscreen --offscreen || status=1

xvfb=
if [ -z "${DISPLAY:-}" ]; then
    if command -v Xvfb > /dev/null; then
        for n in $(seq 90 99); do
            [ -e /tmp/.X$n-lock ] && continue
            Xvfb :$n -screen 0 1280x720x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
            xvfb=$!
            export DISPLAY=:$n
            sleep 1
            if kill -0 "$xvfb" 2> /dev/null; then break; fi
            xvfb=
            unset DISPLAY
        done
    fi
fi
if [ -n "${DISPLAY:-}" ]; then
    peak windowed || status=1
else
    echo "windowed: no display and no Xvfb; not measured" >&2
fi
[ -n "$xvfb" ] && kill "$xvfb" 2> /dev/null && wait "$xvfb" 2> /dev/null
exit $status
