#!/usr/bin/env bash
# check-package.sh BUILD: the checks of the Debian package that `make package` left in BUILD/package/:
# its control data, lintian (an error fails; warnings are shown), its content unpacked and started,
# and that apt-get can install it here. In CI (CI=true, as root, with no ridgeback package installed
# yet) it really installs it with apt-get, starts /usr/bin/ridgeback and purges it again.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/.." && pwd)
build=$(cd "$1" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$(ls "$build"/package/ridgeback_"$version"_*.deb)
echo "== dpkg -I $(basename "$deb")"
dpkg-deb -I "$deb"
echo "== lintian"
lintian --fail-on error --display-info --tag-display-limit 0 "$deb" || { echo "lintian found errors" >&2; exit 1; }
echo "== unpacked"
"$here/check-install.sh" "$src" "$deb"
echo "== apt-get install ./$(basename "$deb") (simulated)"
apt-get install -s --no-install-recommends "$deb" | grep -E '^(Inst|Conf) ' || true
if [ "${CI:-}" = true ] && [ "$(id -u)" -eq 0 ] && ! dpkg -s ridgeback > /dev/null 2>&1; then
  echo "== apt-get install ./$(basename "$deb")"
  trap 'apt-get purge -y -qq ridgeback > /dev/null || true' EXIT
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" > /dev/null
  "$here/check-install.sh" "$src" "$deb" /usr
fi
