#!/usr/bin/env bash
# run-levels.sh BUILD_DIR SHORT: `ridgeback --headless --autopilot` on level 1 and level 10 of each
# mode, the whole process as a player's machine runs it. Two figures a level: the loop's speed,
# game seconds over the wall seconds of the level itself (the run's own wall_seconds: from the
# built scene to the end panel, start-up apart), and the whole process's wall time from its start
# to its exit (loading the program, building the level, driving it, closing). Peak resident memory
# is the whole process's. Nine runs each (one in the short pass), the medians: a run lasts tens of
# milliseconds, so one run shows the machine's moods as much as the game's. The slowest level's
# speed is recorded on its own.
source "$(dirname "$0")/../common.sh"
need "$game" "$runner"
runs=9
[ "$short" = 1 ] && runs=1
modes=(tracks stunt spline parking)
slowest=
slowest_name=
for m in 1 2 3 4; do
    for level in 1 10; do
        name=${modes[$((m - 1))]}_$level
        xs=() rss=() wall=()
        for ((i = 0; i < runs; ++i)); do
            data=$(fresh_data)
            line=$("$runner" --out "$work/$name.out" -- "$game" --headless --data-dir "$data" --autopilot --mode $m --level $level)
            summary=$(tail -n1 "$work/$name.out")
            echo "$name run $((i + 1)): $line $summary"
            outcome=$(sed -n 's/.*"outcome":"\([a-z]*\)".*/\1/p' <<< "$summary")
            game_s=$(sed -n 's/.*"game_seconds":\([0-9.]*\).*/\1/p' <<< "$summary")
            wall_s=$(sed -n 's/.*"wall_seconds":\([0-9.]*\).*/\1/p' <<< "$summary")
            if [ "$outcome" != complete ] || [ -z "$game_s" ] || [ -z "$wall_s" ]; then
                echo "$name did not complete: $summary" >&2
                exit 1
            fi
            xs+=("$(awk -v g="$game_s" -v w="$wall_s" 'BEGIN {print (w > 0) ? g / w : 0}')")
            wall+=("$(awk -v w="$(field wall_s "$line")" 'BEGIN {printf "%.2f", w * 1000}')")
            rss+=("$(field rss_kib "$line")")
        done
        x=$(printf '%s\n' "${xs[@]}" | median)
        record "$name:realtime_x" "$x" x
        record "$name:process_ms" "$(printf '%s\n' "${wall[@]}" | median)" ms
        record "$name:rss_mib" "$(kib_to_mib "$(printf '%s\n' "${rss[@]}" | median)")" MiB
        if [ -z "$slowest" ] || awk -v a="$x" -v b="$slowest" 'BEGIN {exit !(a < b)}'; then
            slowest=$x
            slowest_name=$name
        fi
    done
done
record "slowest:realtime_x" "$slowest" x
echo "slowest level: $slowest_name"
