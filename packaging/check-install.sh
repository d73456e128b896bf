#!/usr/bin/env bash
# check-install.sh SOURCE BUILD|FILE.deb [USR]: checks that an installed copy of the game stands on
# its own: every file in its place, no source path compiled in, and a first start from another
# working folder, with a fresh home, that finds its data, makes the player's data folder and draws a
# level offscreen.
#   BUILD      installs that build folder under /usr in a temporary DESTDIR first (make test does)
#   FILE.deb   unpacks the package into a temporary folder first
#   USR        checks a copy installed there instead (/usr after apt-get install ./ridgeback_*.deb)
set -euo pipefail
src=$1; from=$2
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

if [ $# -ge 3 ]; then
  usr=$3
elif [[ $from == *.deb ]]; then
  dpkg-deb -x "$from" "$tmp/root"
  usr=$tmp/root/usr
else
  DESTDIR=$tmp/root cmake --install "$from" --prefix /usr > /dev/null
  usr=$tmp/root/usr
fi

# bin/ from make install, games/ from the Debian package.
program=$usr/bin/ridgeback
[ -e "$program" ] || program=$usr/games/ridgeback
[ -x "$program" ] || fail "no bin/ridgeback or games/ridgeback in $usr"
for f in share/ridgeback/trucks.json share/ridgeback/levels/environments.json \
         share/ridgeback/levels/tracks/level_01.json share/ridgeback/crosspromo/feed.xml \
         share/applications/com.korvamix.ridgeback.desktop share/metainfo/com.korvamix.ridgeback.metainfo.xml \
         share/man/man6/ridgeback.6.gz share/doc/ridgeback/copyright share/doc/ridgeback/changelog.gz; do
  [ -s "$usr/$f" ] || fail "$f is missing"
done
for s in 16 22 24 32 48 64 128 256 512; do
  [ -s "$usr/share/icons/hicolor/${s}x$s/apps/ridgeback.png" ] || fail "the ${s}x$s icon is missing"
done
[ ! -e "$usr/share/ridgeback/levels/generator" ] || fail "the level generator was installed"
# Debug information may name the source tree; the program's own strings must not.
if readelf -p .rodata "$program" | grep -qF "$src/assets"; then
  fail "the binary names the source tree's assets"
fi
# The manual page renders without a complaint from groff.
if command -v man > /dev/null; then
  warnings=$(MANWIDTH=80 man --warnings -l "$usr/share/man/man6/ridgeback.6.gz" 2>&1 > /dev/null || true)
  [ -z "$warnings" ] || fail "man page: $warnings"
fi

home=$tmp/home
mkdir -p "$home" "$tmp/elsewhere"
run() { (cd "$tmp/elsewhere" && env -u XDG_DATA_HOME -u RIDGEBACK_ASSETS HOME="$home" "$program" "$@"); }
run --version
run validate-content > "$tmp/out" 2>&1 || { cat "$tmp/out" >&2; fail "validate-content failed on the installed data"; }
# RIDGEBACK_ASSETS still wins over the installed data.
if (cd "$tmp/elsewhere" && RIDGEBACK_ASSETS="$tmp/nowhere" "$program" validate-content > "$tmp/out" 2>&1); then
  fail "validate-content passed with RIDGEBACK_ASSETS naming no folder"
fi
grep -qF "$tmp/nowhere" "$tmp/out" || fail "RIDGEBACK_ASSETS was not read: $(cat "$tmp/out")"

{ cat "$src/packaging/first-start.txt"; echo "screenshot $tmp/first-start.png"; } > "$tmp/script.txt"
# In a sanitizer build, Mesa's few allocations for the life of the process are reported once SDL has
# unloaded the driver, with no module name left to suppress them by; the GL tests check for leaks
# with the driver held loaded, so this run does not.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} run --offscreen --start-scene PlayScene --script "$tmp/script.txt" \
  > "$tmp/out" 2>&1 || { cat "$tmp/out" >&2; fail "the installed game did not start"; }
[ -s "$tmp/first-start.png" ] || fail "no screenshot"
[ -s "$home/.local/share/ridgeback/prefs.sqlite3" ] || fail "the first start made no data folder in ~/.local/share"
echo "check-install: $program starts from another folder, finds its data and made ~/.local/share/ridgeback"
