#!/usr/bin/env bash
# run.sh BINARY SAVE READ-ONLY... FRESH: SAVE runs on a writable data folder; the folder and its files
# are then made read-only and each READ-ONLY script runs on it; FRESH runs on an empty read-only
# folder. Folder permissions do not stop root, so as root the read-only runs are made as "nobody".
set -u
bin=$1; shift
scripts=("$@")
root=$(mktemp -d); trap 'chmod -R u+w "$root"; rm -rf "$root"' EXIT
chmod 755 "$root"
player=()
if [ "$(id -u)" = 0 ]; then player=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi

run() {  # FOLDER SCRIPT [as the player]
  local data=$1 script=$2; shift 2
  local extra; extra=$(head -n1 "$script" | sed -n 's/^#! *//p')
  echo "== $(basename "$script")"
  # shellcheck disable=SC2086
  "$@" "$bin" --headless --data-dir "$data" $extra --script "$script"
}

data=$root/data
run "$data" "${scripts[0]}" || exit 1
chmod -R a-w "$data" && chmod -R a+rX "$data"
n=${#scripts[@]}
for ((i = 1; i < n - 1; ++i)); do
  run "$data" "${scripts[i]}" "${player[@]}" || exit 1
done
fresh=$root/fresh
mkdir "$fresh" && chmod 555 "$fresh"
run "$fresh" "${scripts[n - 1]}" "${player[@]}" || exit 1
