#!/usr/bin/env bash
# verify_replay.sh BINARY: an autopilot win of a level of each mode keeps its best run, which
# verify-replay proves; so is a run won after a continue (into the sea, rewound, driven on); the same
# file with one byte changed is refused.
set -u
bin=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for mode in 1 2 3 4; do
  if ! "$bin" --headless --autopilot --mode "$mode" --level 2 --data-dir "$dir" > "$dir/run.out" 2>&1; then
    echo "the autopilot did not win mode $mode, level 2:"; cat "$dir/run.out"; exit 1
  fi
  file="$dir/replays/best_${mode}_2.rbreplay"
  if [ ! -s "$file" ]; then echo "a win of mode $mode, level 2 kept no best run ($file)"; exit 1; fi
  if ! "$bin" verify-replay "$file" > "$dir/verify.out" 2>&1; then
    echo "verify-replay refused the run it drove itself (mode $mode):"; cat "$dir/verify.out"; exit 1
  fi
  echo "mode $mode: $(head -n1 "$dir/verify.out") ($(stat -c %s "$file") bytes)"
done
# A continued run: the rewind and the end of the failure are part of the record.
here=$(cd "$(dirname "$0")" && pwd)
cont="$dir/continue"
if ! "$bin" --headless --data-dir "$cont" --start-scene PlayScene --script "$here/play_water_continue.txt" > "$dir/cont.out" 2>&1; then
  echo "the continue script failed:"; tail -n 5 "$dir/cont.out"; exit 1
fi
if ! "$bin" verify-replay "$cont/replays/best_2_2.rbreplay" > "$dir/verify.out" 2>&1 || ! grep -q '"continued":true' "$dir/verify.out"; then
  echo "verify-replay refused a continued run, or did not see the continue:"; cat "$dir/verify.out"; exit 1
fi
echo "continued run: $(head -n1 "$dir/verify.out")"
# One byte in the middle of the recorded steps, changed.
edited="$dir/edited.rbreplay"
cp "$dir/replays/best_1_2.rbreplay" "$edited"
size=$(stat -c %s "$edited")
offset=$((size / 2))
byte=$(od -An -tu1 -j "$offset" -N1 "$edited" | tr -d ' ')
printf "\\$(printf '%03o' $(((byte + 1) % 256)))" | dd of="$edited" bs=1 seek="$offset" conv=notrunc status=none
"$bin" verify-replay "$edited" > "$dir/edited.out" 2>&1
status=$?
if [ "$status" -ne 1 ]; then echo "verify-replay passed an edited file (exit $status):"; cat "$dir/edited.out"; exit 1; fi
if ! grep -q "checksum" "$dir/edited.out"; then echo "the refusal does not say why:"; cat "$dir/edited.out"; exit 1; fi
echo "edited file refused: $(tail -n1 "$dir/edited.out")"
# --replay FILE opens the replay view on the file's run at its level; BACK ends the game.
cat > "$dir/watch.txt" <<'STEPS'
wait-for ReplayView 5
expect-text ReplayRunText RECORDED RUN
wait 1
print-text ReplayTimeText
click ReplayBack
wait 1
STEPS
if ! "$bin" --headless --replay "$dir/replays/best_1_2.rbreplay" --script "$dir/watch.txt" > "$dir/watch.out" 2>&1 ||
   ! grep -q '^ReplayTimeText = 00:01\.0[0-9] / [0-9][0-9]:[0-9][0-9]\.[0-9][0-9]$' "$dir/watch.out" || ! grep -q '"quit":true' "$dir/watch.out"; then
  echo "--replay did not open the replay view, or BACK did not end it:"; tail -n 5 "$dir/watch.out"; exit 1
fi
echo "--replay: the view played the run and BACK ended the game"
