#!/usr/bin/env bash
# take.sh [BINARY]: takes the screenshots the metainfo names (menu.png, garage.png, play.png) with
# the game drawn offscreen, in a fresh data folder, and writes them here. Run by hand after the
# picture changes; the same binary takes the same pictures.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../../build/app/ridgeback}
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
export SDL_AUDIODRIVER=dummy
shoot() {  # NAME START-SCENE STEPS...
  local name=$1 scene=$2; shift 2
  printf '%s\n' "$@" "screenshot $here/$name.png" > "$tmp/$name.txt"
  "$bin" --offscreen --data-dir "$tmp/$name" --seed 1 --set ads.fill=0 --start-scene "$scene" \
    --script "$tmp/$name.txt" > /dev/null
  echo "$here/$name.png"
}
shoot menu MainScene "wait 1"
shoot garage MainScene "wait 0.5" "click OnPlayClick" "wait 2" "click SelectPickup2" "wait 1"
shoot play PlayScene "set-pref Mode int 1" "set-pref Level int 1" "wait 0.5" "key E down" "key E up" \
  "autopilot on" "wait 5"
