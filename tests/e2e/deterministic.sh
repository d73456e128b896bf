#!/usr/bin/env bash
# deterministic.sh BINARY DIR: every script in DIR, run twice with the same seed in fresh data folders,
# prints byte-identical output.
set -u
bin=$1; dir=$2; status=0
for script in "$dir"/*.txt; do
  outs=()
  for run in 1 2; do
    data=$(mktemp -d)
    extra=$(head -n1 "$script" | sed -n 's/^#! *//p')
    # shellcheck disable=SC2086
    "$bin" --headless --seed 7 --data-dir "$data" $extra --script "$script" > "$data.out" 2>/dev/null
    outs+=("$data.out"); rm -rf "$data"
  done
  if ! cmp -s "${outs[0]}" "${outs[1]}"; then
    echo "output differs between runs of $script:"; diff "${outs[0]}" "${outs[1]}" | head -20; status=1
  else
    echo "same output twice: $(basename "$script") ($(wc -l < "${outs[0]}") lines)"
  fi
  rm -f "${outs[@]}"
done
exit $status
