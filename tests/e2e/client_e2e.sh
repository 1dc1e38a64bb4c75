#!/usr/bin/env bash
# The client as a user meets it, on a real X display: a copy of the runnable
# folder on a free port, Finance started (it starts its own Server), the super
# administrator's password typed with real key events, the main window shot;
# the client list opened from the menu tree by keyboard, a category chosen, a
# client added through the editor (its fields typed, saved, the "保存成功"
# note), found with the quick search by its name, deleted with the question
# answered, the list window shot; a single-table list window opened and shot;
# the about window opened from the menu tree, the client closed with its
# confirmation; then the database must show the client added and gone, the
# activity log the login, the added and deleted client and the logout, and
# exactly one server must have run.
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

sql() {
    "$APP/finance-sql" --port "$PORT" "$1" || fail "the server does not answer: $1"
}
# The number in the one row of a count.
count() {
    sql "$1" | tail -n1
}

# A category for the client list, one client region, with a client in it
# that sorts before the one added below.
REGION_TYPE="{DC524345-971A-529A-9FD8-AF9D6E284F0A}"
REGION="{E2E00000-0000-0000-0000-000000000001}"
sql "insert into t_dic(id, type_id, code, name) values('$REGION', '$REGION_TYPE', 'e2e', '华东区')" >/dev/null
sql "insert into t_company(id, kind, code, name, region_id) values('{E2E00000-0000-0000-0000-000000000002}', 1, 'A-001', '甲公司', '$REGION')" >/dev/null
# The editor's text boxes refuse spaces and quotes as they are typed.
CLIENT="E2ETrading"

# The client list from the menu tree: a click on the tree's empty lower part
# gives it the focus without opening anything; then the first group and its
# first module (Right expands a group, or enters it when it is expanded).
menu_focus() {
    xdotool windowactivate --sync "$MAIN" 2>/dev/null
    eval "$(xdotool getwindowgeometry --shell "$MAIN")"
    xdotool mousemove $((X + 60)) $((Y + HEIGHT - 60)) click 1
}
menu_focus
sleep 0.3
xdotool key Home Right Right Return
LIST="$(x11_wait_window --name 客户资料 15)" || fail "the client list did not open from the menu"
xdotool windowactivate --sync "$LIST" 2>/dev/null
sleep 0.5

# The category: the tree has the focus; Space chooses its current node.
xdotool key Home space
x11_wait_window --name "客户资料 - 华东区" 10 >/dev/null || fail "choosing the category opened nothing"

# Add through the editor: the add button at the left of the master tool bar
# (right of the 172-pixel tree and its 3-pixel handle).
xdotool mousemove --window "$LIST" $((175 + 8 + 35)) $((5 + 11)) click 1
EDITOR="$(x11_wait_window --name "客户资料 - 华东区" 15 "$LIST")" || fail "the editor did not open"
xdotool windowactivate --sync "$EDITOR" 2>/dev/null
sleep 0.3
# The first field (编号) has the focus; Tab goes on to 名称.
xdotool type --delay 40 "E2E-001"
xdotool key Tab
xdotool type --delay 40 "$CLIENT"
sleep 0.3
# The save button at the editor's bottom right (its left part saves).
eval "$(xdotool getwindowgeometry --shell "$EDITOR")"
xdotool mousemove --window "$EDITOR" $((WIDTH - 15 - 81 + 12)) $((HEIGHT - 40 + 10 + 11)) click 1
NOTE="$(x11_wait_window --name 保存成功 10)" || fail "no 保存成功 note after saving"
x11_wait_gone "$EDITOR" 5 || fail "the editor stayed open after saving"
[ "$(count "select count(*) from t_company where name = '$CLIENT' and kind = 1 and code = 'E2E-001'")" = 1 ] ||
    fail "the saved client is not in the database"

# Quick search by part of the name: Tab from the tree to the search box,
# the text, Enter.
xdotool windowactivate --sync "$LIST" 2>/dev/null
sleep 0.3
xdotool key Tab
xdotool type --delay 40 "E2ETrad"
xdotool key Return
x11_wait_gone "$NOTE" 5 || fail "the 保存成功 note did not close by itself"
sleep 0.3
scrot -u -o "$ARTIFACTS/Finance-TFrmCustomOneToMany-e2e.png" || fail "no screenshot of the list"

# Delete: Tab to the list, Delete, "确定" of the question. The list shows
# the found client alone: without the search its first row would be the
# other client.
xdotool key Tab Delete
QUESTION="$(x11_wait_window --name 您确定要删除选中的记录吗 10)" || fail "no question before deleting"
xdotool mousemove --window "$QUESTION" 113 131 click 1
x11_wait_gone "$QUESTION" 5 || fail "the question stayed open"
for _ in $(seq 50); do
    [ "$(count "select count(*) from t_company where name = '$CLIENT'")" = 0 ] && break
    sleep 0.1
done
[ "$(count "select count(*) from t_company where name = '$CLIENT'")" = 0 ] ||
    fail "the deleted client is still in the database"
[ "$(count "select count(*) from t_company where name = '甲公司'")" = 1 ] ||
    fail "the other client was deleted: the quick search did not narrow the list"
xdotool windowactivate --sync "$LIST" 2>/dev/null
xdotool key Escape
x11_wait_gone "$LIST" 5 || fail "the client list did not close with Escape"

# A single-table list: the next module of the group.
xdotool windowactivate --sync "$MAIN" 2>/dev/null
xdotool key Down Return
UNITS="$(x11_wait_window --name 业务相关单位 15)" || fail "the single-table list did not open"
xdotool windowactivate --sync "$UNITS" 2>/dev/null
sleep 0.5
scrot -u -o "$ARTIFACTS/Finance-TFrmCustomSort-e2e.png" || fail "no screenshot of the single-table list"
xdotool key Escape
x11_wait_gone "$UNITS" 5 || fail "the single-table list did not close with Escape"

# The about window from the menu tree: focus the tree, go to the help group,
# open it and choose its last item.
menu_focus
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
grep -qx "超级管理员 新增了 客户资料 $CLIENT" <<<"$LOG" || fail "no line of the added client in the activity log"
grep -qx "超级管理员 删除了 客户资料 $CLIENT" <<<"$LOG" || fail "no line of the deleted client in the activity log"
SERVERS="$(pgrep -c -f "^$APP/Server")"
[ "$SERVERS" = "1" ] || fail "$SERVERS servers ran instead of one"
echo "1 passed, 0 failed"
