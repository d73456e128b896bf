#!/usr/bin/env bash
# run-in-order.sh BINARY SCRIPT...: runs the scripts one after another, headless, on one fresh data
# folder; stops at the first that fails.
set -u
bin=$1; shift
data=$(mktemp -d); trap 'rm -rf "$data"' EXIT
for script in "$@"; do
  extra=$(head -n1 "$script" | sed -n 's/^#! *//p')
  echo "== $(basename "$script")"
  # shellcheck disable=SC2086
  "$bin" --headless --data-dir "$data" $extra --script "$script" || exit 1
done
