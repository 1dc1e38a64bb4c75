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

# shellcheck source=../../scripts/lib/x11-client.sh
source "$(dirname "$0")/../../scripts/lib/x11-client.sh"
x11_require_tools || exit 77
WORK="$(mktemp -d)"
trap x11_cleanup EXIT

fail() {
    echo "FAILED: $*"
    [ -f "$WORK/finance.log" ] && tail -20 "$WORK/finance.log"
    [ -n "${DISPLAY:-}" ] && scrot -o "$ARTIFACTS/failure.png" 2>/dev/null
    exit 1
}

x11_prepare_app "$BIN"
x11_start_display || exit 77

"$APP/Finance" >"$WORK/finance.log" 2>&1 &
FINANCE=$!
X11_PIDS+=($FINANCE)

# The login window comes after the one-second splash; the history has chosen
# the name, so the password edit has the focus.
LOGIN="$(x11_wait_login 30)" || fail "no login window"
sleep 0.8
eval "$(xdotool getwindowgeometry --shell "$LOGIN")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
sleep 0.3
xdotool type --delay 60 1
xdotool key Return

MAIN="$(x11_wait_window --name 财务客户管理系统 30)" || fail "no main window after the login"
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
QUESTION="$(x11_wait_window --name 您确定要退出系统 10)" || fail "no exit confirmation"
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
