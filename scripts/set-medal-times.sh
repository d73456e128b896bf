#!/usr/bin/env bash
# set-medal-times.sh BINARY: the autopilot drives every level with the free truck, headless, and each
# level file gets its medal times from that run: gold is the autopilot's own time rounded up to the
# half second (so a player driving as well as it does wins gold), silver 1.25 and bronze 1.6 times
# that. Run it after a change to a level or to the driving, and commit the level files.
set -eu
bin=$1
levels=${RIDGEBACK_ASSETS:-$(cd "$(dirname "$0")/.." && pwd)/assets}/levels
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
for mode in 1 2 3 4; do for level in 1 2 3 4 5 6 7 8 9 10; do echo "$mode $level"; done; done |
  xargs -P 4 -n 2 sh -c '"$0" --headless --data-dir "$1/d-$2-$3" --autopilot --mode "$2" --level "$3" --truck 0 \
      2>/dev/null | tail -n1 >"$1/run-$2-$3.json"' "$bin" "$tmp"
python3 - "$tmp" "$levels" <<'PY'
import json, math, os, re, sys
tmp, levels = sys.argv[1:]
folders = {1: "tracks", 2: "stunt", 3: "spline", 4: "parking"}
def half_up(ms):
    return int(math.ceil(ms / 500.0) * 500)
bad = []
for mode, folder in folders.items():
    for level in range(1, 11):
        path = f"{levels}/{folder}/level_{level:02d}.json"
        run = f"{tmp}/run-{mode}-{level}.json"
        if not os.path.exists(path): continue
        try:
            r = json.load(open(run))
        except Exception:
            bad.append(f"{folder} {level}: no summary"); continue
        if r.get("outcome") != "complete":
            bad.append(f"{folder} {level}: {r.get('outcome')}"); continue
        gold = half_up(r["game_seconds"] * 1000)
        medals = {"gold": gold, "silver": half_up(gold * 1.25), "bronze": half_up(gold * 1.6)}
        text = open(path).read()
        line = '  "medals": ' + json.dumps(medals, separators=(", ", ": "))
        # The entry sits on one line of its own after the name, so the rest of the file stays as written.
        text = re.sub(r'\n  "medals": \{[^\n]*\},?', "", text)
        text = re.sub(r'^\{\n', "{\n" + line + ",\n", text, count=1)
        open(path, "w").write(text)
        print(f"{folder} level {level}: gold {gold / 1000:.1f} s")
if bad:
    print("no medal times for:", *bad, sep="\n  ", file=sys.stderr); sys.exit(1)
PY
