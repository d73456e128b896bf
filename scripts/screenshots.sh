#!/usr/bin/env bash
# screenshots.sh BUILD_DIR: the pictures of the README, offscreen, into docs/screenshots/: the main
# menu, the garage, the level tiles, a day, a night and a rain level, and the completion panel.
# Every script in scripts/screenshots/ runs on the real binary in a fresh data folder; the frames are
# drawn on the simulated clock with a fixed seed, so the same build makes the same pictures.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "$build" && pwd)/app/ridgeback
cd "$root"
mkdir -p docs/screenshots
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
status=0
for script in scripts/screenshots/*.txt; do
    data=$(mktemp -d)
    extra=$(head -n1 "$script" | sed -n 's/^#! *//p')
    # shellcheck disable=SC2086
    if "$bin" --offscreen --data-dir "$data" $extra --script "$script" > "$data.out" 2>&1; then
        echo "ok   $(basename "$script")"
    else
        echo "FAIL $(basename "$script"):"; tail -n 5 "$data.out"; status=1
    fi
    rm -rf "$data" "$data.out"
done
ls -1 docs/screenshots/*.png
exit $status
