#!/usr/bin/env bash
# Tests the install, not only the build: makes the Debian package, installs it on this
# machine with apt, checks the installed desktop entry, metainfo, icons and man page, then
# starts the installed program offscreen as an ordinary user with a fresh HOME and checks
# that its data file appears under that user's data folder. The package is removed again
# at the end. Runs as root (CI does):
#   scripts/install-check.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"
[ "$(id -u)" -eq 0 ] || { echo "install-check: run as root (it installs a package and adds a user)" >&2; exit 1; }

scripts/package.sh "$BUILD_DIR"
deb=$(ls -t "$BUILD_DIR"/qelvar_*.deb | head -n 1)
deb=$(realpath "$deb")
echo "== $deb"
dpkg-deb --field "$deb" Package Version Depends Recommends
echo "== files"
dpkg -c "$deb"

# A user made for the check: root may write /usr/bin, an ordinary user may not, and the
# program must then keep its data in the user's own data folder.
user=qelvar-check
home=$(mktemp -d /tmp/qelvar-check-home.XXXXXX)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  id "$user" >/dev/null 2>&1 && userdel "$user"
  rm -rf "$home"
  dpkg-query -W -f='${Status}' qelvar 2>/dev/null | grep -q "install ok installed" &&
    DEBIAN_FRONTEND=noninteractive apt-get remove -y qelvar >/dev/null
  true
}
trap cleanup EXIT

echo "== installing"
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" >/dev/null
dpkg -L qelvar | while read -r path; do [ -d "$path" ] || echo "$path"; done

fail() { echo "install-check: FAILED: $*" >&2; exit 1; }
[ -x /usr/bin/qelvar ] || fail "no /usr/bin/qelvar"
desktop-file-validate /usr/share/applications/qelvar.desktop || fail "desktop entry"
echo "desktop entry: valid"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net /usr/share/metainfo/org.dunmo.Qelvar.metainfo.xml || fail "metainfo"
fi
for icon in scalable/apps/qelvar.svg 16x16/apps/qelvar.png 48x48/apps/qelvar.png 256x256/apps/qelvar.png; do
  [ -s "/usr/share/icons/hicolor/$icon" ] || fail "no icon $icon"
done
echo "icons: present"
zcat /usr/share/man/man1/qelvar.1.gz | grep -q '^\.TH QELVAR 1' || fail "man page"
echo "man page: present"

useradd --no-create-home --home-dir "$home" --shell /usr/sbin/nologin "$user"
chown "$user:" "$home"
[ "$(setpriv --reuid="$user" --regid="$user" --init-groups sh -c 'test -w /usr/bin && echo yes || echo no')" = no ] ||
  fail "the check's user can write /usr/bin"

echo "== starting the installed program as $user, HOME=$home"
setpriv --reuid="$user" --regid="$user" --init-groups \
  env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen /usr/bin/qelvar \
  >"$home/qelvar.log" 2>&1 &
pid=$!
data="$home/.local/share/Qelvar/qelvar.dat"
for _ in $(seq 1 60); do
  [ -s "$data" ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$home/qelvar.log"; fail "the program ended by itself"; }
  sleep 0.5
done
[ -s "$data" ] || { cat "$home/qelvar.log"; fail "no data file at $data"; }
sleep 1
kill -0 "$pid" 2>/dev/null || { cat "$home/qelvar.log"; fail "the program ended after making its data file"; }
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
ls -l "$home/.local/share/Qelvar/"
[ "$(stat -c %U "$data")" = "$user" ] || fail "the data file does not belong to $user"
# SQLCipher encrypts the whole file, header included.
[ "$(head -c 15 "$data")" != "SQLite format 3" ] || fail "the data file is not encrypted"
[ ! -e /usr/bin/qelvar.dat ] || fail "a data file appeared in /usr/bin"
echo "install-check: passed"
