#!/usr/bin/env bash
# run-levels.sh BUILD_DIR SHORT: `ridgeback --headless --autopilot` on the first level of each mode,
# the whole process as a player's machine runs it. Speed is game seconds over wall seconds of the
# level itself (the run's own wall_seconds: from the built scene to the end panel, start-up apart);
# peak resident memory is the whole process's. Nine runs each (one in the short pass), the median:
# a run lasts tens of milliseconds, so one run shows the machine's moods as much as the game's.
source "$(dirname "$0")/../common.sh"
need "$game" "$runner"
runs=9
[ "$short" = 1 ] && runs=1
modes=(tracks stunt spline parking)
for m in 1 2 3 4; do
    name=${modes[$((m - 1))]}
    xs=() rss=()
    for ((i = 0; i < runs; ++i)); do
        data=$(fresh_data)
        line=$("$runner" --out "$work/$name.out" -- "$game" --headless --data-dir "$data" --autopilot --mode $m --level 1)
        summary=$(tail -n1 "$work/$name.out")
        echo "$name run $((i + 1)): $summary"
        outcome=$(sed -n 's/.*"outcome":"\([a-z]*\)".*/\1/p' <<< "$summary")
        game_s=$(sed -n 's/.*"game_seconds":\([0-9.]*\).*/\1/p' <<< "$summary")
        wall_s=$(sed -n 's/.*"wall_seconds":\([0-9.]*\).*/\1/p' <<< "$summary")
        if [ "$outcome" != complete ] || [ -z "$game_s" ] || [ -z "$wall_s" ]; then
            echo "$name level 1 did not complete: $summary" >&2
            exit 1
        fi
        xs+=("$(awk -v g="$game_s" -v w="$wall_s" 'BEGIN {print (w > 0) ? g / w : 0}')")
        rss+=("$(field rss_kib "$line")")
    done
    record "$name:realtime_x" "$(printf '%s\n' "${xs[@]}" | median)" x
    record "$name:rss_mib" "$(kib_to_mib "$(printf '%s\n' "${rss[@]}" | median)")" MiB
done
