#!/usr/bin/env bash
# run-memory.sh BUILD_DIR SHORT: peak resident memory of the game with a picture: a level driven by
# the autopilot offscreen, and in a window (on a private Xvfb display when there is no display) at
# each of the menu's graphics settings, chosen in the menu as a player does. The window runs on
# the real clock, so its runs take the seconds they say; the headless level runs' memory is
# run-levels.sh's.
source "$(dirname "$0")/../common.sh"
need "$game" "$runner"
seconds=12
[ "$short" = 1 ] && seconds=3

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

# From the menu: the stored graphics setting applies as the menu starts, then the first tracks level.
menu_drive() {
    cat <<STEPS
set-pref QualitySetting int $1
set-pref LevelCompleted int 1
wait 0.5
click OnPlayClick
wait 2
click PlayButton
click OnModeSelection1
click Lev1
wait-for PlayPanel 20
autopilot on
wait $seconds
quit
STEPS
}

# peak LABEL SCRIPT ARGS...: one run of a driving script; its peak resident memory.
peak() {
    local label=$1 script=$2
    shift 2
    local line
    line=$("$runner" --out "$work/$label.out" -- "$game" --data-dir "$(fresh_data)" "$@" --script "$script")
    echo "$label: $line"
    if [ "$(field exit "$line")" != 0 ]; then
        echo "$label: the run failed" >&2
        tail -n 5 "$work/$label.out" >&2
        return 1
    fi
    record "$label:rss_mib" "$(kib_to_mib "$(field rss_kib "$line")")" MiB
}

status=0
peak offscreen "$work/drive.txt" --start-scene PlayScene --offscreen || status=1
if need_display; then
    names=(low medium high)
    for q in 0 1 2; do
        menu_drive $q > "$work/menu_$q.txt"
        peak "windowed_${names[$q]}" "$work/menu_$q.txt" --start-scene MainScene --set ads.fill=0 || status=1
    done
else
    echo "windowed: no display and no Xvfb; not measured" >&2
fi
exit $status
