#!/usr/bin/env bash
# Start-up time of the client on a virtual X display, over several rounds:
#   launch -> login window shown (includes the one-second splash), and
#   Enter in the login window -> main window shown with its menus filled,
# side by side with the splash alone as the floor of the first figure.
#
#   bash bench/client_startup.sh [BIN_DIR] [ROUNDS]
#
# The first round also starts the server; later rounds find it running.
set -uo pipefail
cd "$(dirname "$0")/.."
BIN="${1:-build/bin}"
ROUNDS="${2:-7}"
source scripts/lib/x11-client.sh
x11_require_tools || exit 1
WORK="$(mktemp -d)"
trap x11_cleanup EXIT
x11_prepare_app "$(cd "$BIN" && pwd)"
x11_start_display || exit 1

now() { date +%s.%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

: >"$WORK/launch"
: >"$WORK/login"
for round in $(seq "$ROUNDS"); do
    start="$(now)"
    "$APP/Finance" >"$WORK/finance.log" 2>&1 &
    pid=$!
    login="$(x11_wait_login 30)" || { echo "no login window"; exit 1; }
    shown="$(now)"
    eval "$(xdotool getwindowgeometry --shell "$login")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    sleep 0.8 # the window takes the focus; not counted
    xdotool type 1
    entered="$(now)"
    xdotool key Return
    x11_wait_window --name 财务客户管理系统 30 >/dev/null || { echo "no main window"; exit 1; }
    ready="$(now)"
    kill "$pid"
    wait "$pid" 2>/dev/null
    if [ "$round" -gt 1 ]; then # the first round starts the server as well
        echo "$shown - $start" | bc >>"$WORK/launch"
        echo "$ready - $entered" | bc >>"$WORK/login"
    fi
done
launch="$(median <"$WORK/launch")"
login="$(median <"$WORK/login")"
printf 'launch -> login window: median %.3f s (splash floor 1.000 s, ratio %.2f; target < 1.5 s)\n' \
    "$launch" "$(echo "$launch / 1.0" | bc -l)"
printf 'Enter -> main window with menus: median %.3f s (target < 0.300 s)\n' "$login"
