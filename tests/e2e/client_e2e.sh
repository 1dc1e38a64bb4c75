#!/usr/bin/env bash
# The client as a user meets it, on a real X display: a copy of the runnable
# folder on a free port, Finance started (it starts its own Server), the super
# administrator's password typed with real key events, the main window shot,
# the about window opened from the menu tree by keyboard, the client closed
# with its confirmation; then the activity log must hold the login and the
# logout, and exactly one server must have run.
#
#   client_e2e.sh BIN_DIR ARTIFACT_DIR
#
# Exit 77 (skipped) when no X server can be started here.
set -uo pipefail

BIN="$1"
ARTIFACTS="$2"
mkdir -p "$ARTIFACTS"

for tool in Xvfb xdotool scrot openbox python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIPPED: $tool is not installed (scripts/setup.sh installs it); no X display test here"
        exit 77
    fi
done

WORK="$(mktemp -d)"
APP="$WORK/app"
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    pkill -TERM -f "^$APP/Server" 2>/dev/null
    sleep 0.5
    pkill -KILL -f "^$APP/" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*"
    [ -f "$WORK/finance.log" ] && tail -20 "$WORK/finance.log"
    [ -n "${DISPLAY:-}" ] && scrot -o "$ARTIFACTS/failure.png" 2>/dev/null
    exit 1
}

# A copy of the runnable folder with its own port, window classes and a login
# history that names the super administrator.
mkdir -p "$APP"
(cd "$BIN" && tar --exclude=./Data -cf - .) | (cd "$APP" && tar -xf -)
PORT="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
MAIN_CLASS="{$(cat /proc/sys/kernel/random/uuid)}"
SERVER_CLASS="{$(cat /proc/sys/kernel/random/uuid)}"
python3 - "$APP/config.ini" "$PORT" "$MAIN_CLASS" "$SERVER_CLASS" <<'PY'
import re, sys
path, port, main, server = sys.argv[1:]
text = open(path, encoding="utf-8").read()
text = re.sub(r"(?m)^Port=.*$", "Port=" + port, text)
text = re.sub(r"(?m)^MainWindow=.*$", "MainWindow=" + main, text)
text = re.sub(r"(?m)^ServerWindow=.*$", "ServerWindow=" + server, text)
text = re.sub(r"(?ms)^\[LoginHistory\]\n(?:[^\[\n][^\n]*\n|\n)*", "", text)
text += "\n[LoginHistory]\n0=超级管理员\n"
open(path, "w", encoding="utf-8").write(text)
PY

# A display of its own, with a window manager for focus and close requests.
exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 50); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || { echo "SKIPPED: Xvfb could not start a display"; exit 77; }
export DISPLAY=":$(head -n1 "$WORK/display")"
unset QT_QPA_PLATFORM
openbox >"$WORK/openbox.log" 2>&1 &
PIDS+=($!)
sleep 0.5

# Waits until a visible window of the client matches; prints its id.
wait_window() { # by (--name TEXT | --class NAME) [seconds]
    local how="$1" what="$2" limit="${3:-30}"
    for _ in $(seq $((limit * 10))); do
        local id
        id="$(xdotool search --onlyvisible "$how" "$what" 2>/dev/null | tail -n1)"
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        sleep 0.1
    done
    return 1
}

"$APP/Finance" >"$WORK/finance.log" 2>&1 &
FINANCE=$!
PIDS+=($FINANCE)

# The login window comes after the one-second splash; the history has chosen
# the name, so the password edit has the focus.
sleep 1.5
LOGIN="$(wait_window --class Finance 30)" || fail "no login window"
eval "$(xdotool getwindowgeometry --shell "$LOGIN")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
sleep 0.3
xdotool type --delay 60 1
xdotool key Return

MAIN="$(wait_window --name 财务客户管理系统 30)" || fail "no main window after the login"
sleep 1
scrot -o "$ARTIFACTS/Finance-TFrmMain-e2e.png" || fail "no screenshot"

# The about window from the menu tree: focus the tree, go to the help group,
# open it and choose its last item.
eval "$(xdotool getwindowgeometry --shell "$MAIN")"
xdotool mousemove $((X + 60)) $((Y + 16)) click 1
sleep 0.3
xdotool key End Right
sleep 0.3
xdotool key End Return
sleep 1
ABOUT=""
for id in $(xdotool search --onlyvisible --class Finance 2>/dev/null); do
    [ "$id" != "$MAIN" ] && ABOUT="$id"
done
[ -n "$ABOUT" ] || fail "the about window did not open"
scrot -o "$ARTIFACTS/Finance-about-e2e.png"
eval "$(xdotool getwindowgeometry --shell "$ABOUT")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
sleep 0.5

# Close: the window manager's close request, then "确定" of the question.
xdotool windowactivate --sync "$MAIN" 2>/dev/null
xdotool key alt+F4
QUESTION="$(wait_window --name 您确定要退出系统 10)" || fail "no exit confirmation"
xdotool mousemove --window "$QUESTION" 113 122 click 1
for _ in $(seq 100); do kill -0 "$FINANCE" 2>/dev/null || break; sleep 0.1; done
kill -0 "$FINANCE" 2>/dev/null && fail "the client did not end after the confirmation"

LOG="$("$APP/finance-sql" --port "$PORT" "select activity from t_log order by log_date, rowid")" ||
    fail "the server does not answer"
echo "$LOG"
grep -q "超级管理员 登录系统" <<<"$LOG" || fail "no login line in the activity log"
grep -q "超级管理员 退出系统" <<<"$LOG" || fail "no logout line in the activity log"
SERVERS="$(pgrep -c -f "^$APP/Server")"
[ "$SERVERS" = "1" ] || fail "$SERVERS servers ran instead of one"
echo "1 passed, 0 failed"
