#!/usr/bin/env bash
# run-startup.sh BUILD_DIR SHORT: time from starting the process to the first frame in which the main
# menu's panel is up and takes clicks, as a returning player starts the game (straight into the
# menu), headless, offscreen and in a window (a private Xvfb display when there is none); beside it, the process that only prints its help (loading the
# program and its libraries). The script's step lines reach the pipe line by line (stdbuf), and the
# line of the step after "wait-for Mainpanel" and one frame marks the moment. Also the same start
# through the consent scene, whose loading screen lasts five seconds of the game's clock by design.
source "$(dirname "$0")/../common.sh"
need "$game" "$runner"
runs=7
[ "$short" = 1 ] && runs=3

cat > "$work/menu.txt" <<'STEPS'
set-pref IsUmpChecked string Yes
set-pref PlayerRegion string Non_EEA
wait-for Mainpanel 10
wait 0.001
print-pref IsUmpChecked
quit
STEPS

# time_to_menu LABEL ARGS...: the median over $runs runs of the time to the print-pref line.
time_to_menu() {
    local label=$1
    shift
    local times=() rss=() line
    for ((i = 0; i < runs; ++i)); do
        line=$("$runner" --until "] print-pref IsUmpChecked" --out "$work/$label.out" -- \
            stdbuf -oL "$game" --data-dir "$(fresh_data)" "$@" --script "$work/menu.txt")
        echo "$label run $((i + 1)): $line"
        if [ "$(field exit "$line")" != 0 ] || [ "$(field until_s "$line")" = -1.0000 ]; then
            echo "$label: the main menu did not come up" >&2
            cat "$work/$label.out" >&2
            exit 1
        fi
        times+=("$(field until_s "$line")")
        rss+=("$(field rss_kib "$line")")
    done
    record "$label:until_s" "$(printf '%s\n' "${times[@]}" | median)" s
    record "$label:rss_mib" "$(kib_to_mib "$(printf '%s\n' "${rss[@]}" | median)")" MiB
}

help_times=() help_rss=()
for ((i = 0; i < runs; ++i)); do
    line=$("$runner" --out /dev/null -- "$game" --help)
    help_times+=("$(field wall_s "$line")")
    help_rss+=("$(field rss_kib "$line")")
done
record "help:wall_s" "$(printf '%s\n' "${help_times[@]}" | median)" s
record "help:rss_mib" "$(kib_to_mib "$(printf '%s\n' "${help_rss[@]}" | median)")" MiB

time_to_menu headless --headless --start-scene MainScene
time_to_menu offscreen --offscreen --start-scene MainScene
if need_display; then
    time_to_menu windowed --start-scene MainScene
else
    echo "windowed: no display and no Xvfb; not measured" >&2
fi
runs=1 time_to_menu consent_headless --headless
