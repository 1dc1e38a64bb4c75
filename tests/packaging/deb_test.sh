#!/usr/bin/env bash
# The Debian package end to end, on this machine:
#   deb_test.sh BUILD_DIR VERSION
# builds the package from the build tree (into a temporary folder), checks it
# with dpkg-deb, lintian and desktop-file-validate, installs it, runs the
# installed server headless as its system user on a free port and queries it
# with the installed finance-sql, changes config.ini, reinstalls the same
# package and finds the change and the data kept, then removes the package
# (the database stays) and purges it (everything goes).
#
# Needs root and dpkg; skipped (exit 77) otherwise, and where the package is
# already installed, so that a real installation is never touched. Whatever
# happens, the server it started is stopped and what it installed is purged.
set -euo pipefail

BUILD_DIR="$(cd "${1:?build folder}" && pwd)"
VERSION="${2:?package version}"
PACKAGE=finance
PROGRAMS=/opt/finance
CONF=/etc/finance/config.ini
STATE=/var/lib/finance-server
DATABASE="$STATE/Data/finance.db"

skip() {
    echo "SKIP: $*"
    exit 77
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || skip "installing a Debian package needs root (run the test as root)"
for tool in dpkg dpkg-deb; do
    command -v "$tool" >/dev/null || skip "$tool is missing: not a Debian system"
done
for tool in cpack lintian desktop-file-validate setpriv flock; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done

# One run per machine: the package is installed system-wide.
exec 9>/run/lock/finance-package-test.lock
flock -w 900 9 || fail "another run of this test holds /run/lock/finance-package-test.lock"

if dpkg-query -W -f '${db:Status-Status}' "$PACKAGE" 2>/dev/null | grep -qv '^not-installed$'; then
    skip "the package $PACKAGE is installed on this machine; the test leaves it alone"
fi
for path in "$PROGRAMS" /etc/finance "$STATE"; do
    [ ! -e "$path" ] || skip "$path exists; the test leaves an existing installation alone"
done
! getent passwd "$PACKAGE" >/dev/null || skip "the user $PACKAGE exists; the test leaves it alone"

WORK="$(mktemp -d /tmp/finance-deb-test.XXXXXX)"
SERVER_PID=""
INSTALLED=0
# cpack's install step writes install_manifest.txt into the build tree: what
# was there before is put back.
MANIFEST="$BUILD_DIR/install_manifest.txt"
MANIFEST_SAVED=0
restore_manifest() {
    [ "$MANIFEST_SAVED" = 1 ] || return 0
    MANIFEST_SAVED=0
    if [ -e "$WORK/install_manifest.txt" ]; then
        cp -p "$WORK/install_manifest.txt" "$MANIFEST"
    else
        rm -f "$MANIFEST"
    fi
}

stop_server() {
    if [ -n "$SERVER_PID" ]; then
        kill -TERM "$SERVER_PID" 2>/dev/null || true
        wait "$SERVER_PID" 2>/dev/null || true
        SERVER_PID=""
    fi
}
cleanup() {
    local rc=$?
    stop_server
    restore_manifest
    if [ "$INSTALLED" = 1 ]; then
        dpkg -P "$PACKAGE" >/dev/null 2>&1 || echo "cleanup: dpkg -P $PACKAGE failed" >&2
    fi
    rm -rf "$WORK"
    exit "$rc"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

expect() { # expect DESCRIPTION COMMAND...
    local what="$1"
    shift
    "$@" || fail "$what"
}

echo "== building the package"
[ ! -e "$MANIFEST" ] || cp -p "$MANIFEST" "$WORK/install_manifest.txt"
MANIFEST_SAVED=1
if ! cpack -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$WORK/cpack" >"$WORK/cpack.log" 2>&1; then
    restore_manifest
    cat "$WORK/cpack.log"
    fail "cpack could not build the package"
fi
restore_manifest
DEB="$(find "$WORK/cpack" -maxdepth 1 -name "${PACKAGE}_*.deb" | head -n 1)"
[ -n "$DEB" ] || { cat "$WORK/cpack.log"; fail "cpack wrote no ${PACKAGE}_*.deb"; }
echo "$DEB"

echo "== dpkg-deb"
dpkg-deb --info "$DEB" >"$WORK/info"
dpkg-deb --contents "$DEB" >"$WORK/contents"
field() { dpkg-deb --field "$DEB" "$1"; }
expect "package name" test "$(field Package)" = "$PACKAGE"
expect "version $VERSION, got $(field Version)" test "$(field Version)" = "$VERSION"
expect "the dependencies name Qt's libraries (shlibdeps): $(field Depends)" \
    grep -q 'libqt6core6' <<<"$(field Depends)"
expect "the dependencies name adduser: $(field Depends)" grep -q 'adduser' <<<"$(field Depends)"
expect "the description has its Chinese part" grep -q '财务客户管理系统' <<<"$(field Description)"
dpkg-deb --ctrl-tarfile "$DEB" | tar -xO ./conffiles >"$WORK/conffiles"
expect "config.ini is a conffile" grep -qx "$CONF" "$WORK/conffiles"
for path in ./opt/finance/Server ./opt/finance/Finance ./opt/finance/finance-sql \
    ./opt/finance/libcommon.so ./opt/finance/libeditor.so ./opt/finance/libLayoutsmith.so \
    ./opt/finance/Manager.xml ./opt/finance/Profiles/Client.dm ./opt/finance/sql/schema.sql \
    ./opt/finance/Images/Splash.jpg ./etc/finance/config.ini \
    ./usr/share/applications/finance.desktop ./usr/share/applications/finance-server.desktop \
    ./usr/share/icons/hicolor/scalable/apps/finance.svg \
    ./usr/share/icons/hicolor/48x48/apps/finance.png \
    ./usr/share/icons/hicolor/256x256/apps/finance-server.png \
    ./lib/systemd/system/finance-server.service ./usr/share/doc/finance/copyright \
    "./opt/finance/config.ini -> $CONF" "./opt/finance/Data -> $STATE/Data"; do
    expect "the package holds $path" grep -q -- " ${path}\$" "$WORK/contents"
done
expect "the build-only programs stay out" \
    bash -c "! grep -Eq '/(finance-splash|finance-gallery|test_[a-z_]+)\$' '$WORK/contents'"

echo "== lintian"
lintian --fail-on error,warning "$DEB" >"$WORK/lintian" 2>&1 ||
    { cat "$WORK/lintian"; fail "lintian found errors or warnings"; }
cat "$WORK/lintian"

echo "== desktop-file-validate"
dpkg-deb -x "$DEB" "$WORK/root"
for entry in "$WORK"/root/usr/share/applications/*.desktop; do
    desktop-file-validate "$entry" || fail "$(basename "$entry") does not validate"
done

echo "== install"
INSTALLED=1
DEBIAN_FRONTEND=noninteractive dpkg -i "$DEB" </dev/null
expect "the system user exists" getent passwd "$PACKAGE"
expect "config.ini reached from the program folder" test "$(readlink -f "$PROGRAMS/config.ini")" = "$CONF"
expect "the database folder reached from the program folder" test -d "$PROGRAMS/Data/"
expect "the database folder belongs to the system user" \
    test "$(stat -c %U "$STATE/Data")" = "$PACKAGE"
expect "the service is disabled" \
    test ! -e /etc/systemd/system/multi-user.target.wants/finance-server.service
# Every program and library finds its libraries (the private ones next to it).
for file in "$PROGRAMS"/*; do
    [ -f "$file" ] && [ ! -L "$file" ] && file -b "$file" | grep -q '^ELF' || continue
    ! ldd "$file" | grep -q 'not found' || { ldd "$file"; fail "$file misses a library"; }
done
# The menu entries start installed programs and show installed icons.
for entry in /usr/share/applications/finance.desktop /usr/share/applications/finance-server.desktop; do
    program="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")"
    icon="$(sed -n 's/^Icon=//p' "$entry")"
    expect "$entry starts $program" test -x "$program"
    for size in 16x16 32x32 48x48 256x256 scalable; do
        ls /usr/share/icons/hicolor/$size/apps/"$icon".* >/dev/null 2>&1 ||
            fail "$entry: no $size icon $icon"
    done
done
if command -v systemd-analyze >/dev/null; then
    systemd-analyze verify /lib/systemd/system/finance-server.service ||
        fail "systemd-analyze finds fault with the service unit"
fi

# A server window class of this run's own, so that no other server on the
# machine (tests running beside this one) is taken for this one.
CLASS="{$(cat /proc/sys/kernel/random/uuid)}"
sed -i "s/^ServerWindow=.*/ServerWindow=$CLASS/" "$CONF"

start_server() {
    : >"$WORK/server.log"
    (cd / && exec setpriv --reuid="$PACKAGE" --regid="$PACKAGE" --init-groups \
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$STATE" \
        "$PROGRAMS/Server" --headless --port 0) >>"$WORK/server.log" 2>&1 &
    SERVER_PID=$!
    PORT=""
    for _ in $(seq 1 300); do
        PORT="$(sed -n 's/.*listening on port \([0-9]*\).*/\1/p' "$WORK/server.log" | head -n 1)"
        [ -n "$PORT" ] && break
        kill -0 "$SERVER_PID" 2>/dev/null || { cat "$WORK/server.log"; fail "the server ended"; }
        sleep 0.1
    done
    [ -n "$PORT" ] || { cat "$WORK/server.log"; fail "the server did not start listening"; }
    expect "the server runs as $PACKAGE" test "$(ps -o user= -p "$SERVER_PID")" = "$PACKAGE"
}
# SIGTERM is a clean stop: exit code 0 and "stopped" in the log.
stop_server_cleanly() {
    local rc=0
    kill -TERM "$SERVER_PID"
    wait "$SERVER_PID" || rc=$?
    SERVER_PID=""
    [ "$rc" = 0 ] || { cat "$WORK/server.log"; fail "the server ended with $rc on SIGTERM"; }
    expect "the server logged its stop" grep -q 'stopped' "$WORK/server.log"
}
sql() { (cd / && "$PROGRAMS/finance-sql" --host 127.0.0.1 --port "$PORT" "$@"); }

echo "== the installed server and finance-sql"
start_server
sql --exec "create table t_package_probe (name varchar(40))"
sql --exec "insert into t_package_probe (name) values ('O''Neil 保留')"
expect "the query answers" grep -qx "O'Neil 保留" <<<"$(sql "select name from t_package_probe")"
expect "the database lies under $STATE" test -f "$DATABASE"
expect "the database belongs to the system user" test "$(stat -c %U "$DATABASE")" = "$PACKAGE"
stop_server_cleanly

echo "== reinstall keeps a changed config.ini and the database"
sed -i 's/^MaxSessionsPerAddress=.*/MaxSessionsPerAddress=7/' "$CONF"
DEBIAN_FRONTEND=noninteractive dpkg -i "$DEB" </dev/null
expect "the change to config.ini kept" grep -qx 'MaxSessionsPerAddress=7' "$CONF"
expect "the server class kept" grep -qx "ServerWindow=$CLASS" "$CONF"
expect "config.ini still reached by its link" test "$(readlink -f "$PROGRAMS/config.ini")" = "$CONF"
start_server
expect "the data kept" grep -qx "O'Neil 保留" <<<"$(sql "select name from t_package_probe")"
stop_server_cleanly

echo "== remove leaves the database and config.ini"
dpkg -r "$PACKAGE" </dev/null
expect "the programs are gone" test ! -e "$PROGRAMS/Server"
expect "the menu entries are gone" test ! -e /usr/share/applications/finance.desktop
expect "the database is left" test -f "$DATABASE"
expect "config.ini is left" grep -qx 'MaxSessionsPerAddress=7' "$CONF"
expect "the package is left as config-files" \
    test "$(dpkg-query -W -f '${db:Status-Status}' "$PACKAGE")" = config-files

echo "== purge removes everything"
dpkg -P "$PACKAGE" </dev/null
INSTALLED=0
for path in "$PROGRAMS" /etc/finance "$STATE" /lib/systemd/system/finance-server.service; do
    expect "$path is gone" test ! -e "$path"
done
expect "the system user is gone" bash -c "! getent passwd $PACKAGE"
expect "the system group is gone" bash -c "! getent group $PACKAGE"
expect "dpkg forgot the package" \
    bash -c "! dpkg-query -W -f '\${db:Status-Status}' $PACKAGE 2>/dev/null | grep -qv '^not-installed\$'"
echo "PASS"
