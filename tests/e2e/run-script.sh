#!/usr/bin/env bash
# run-script.sh BINARY SCRIPT: runs one automation script headless in a fresh data folder.
set -u
bin=$1; script=$2
data=$(mktemp -d); trap 'rm -rf "$data"' EXIT
extra=$(head -n1 "$script" | sed -n 's/^#! *//p')
# shellcheck disable=SC2086
"$bin" --headless --data-dir "$data" $extra --script "$script"
