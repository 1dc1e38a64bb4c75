# Shell functions for running the client on a virtual X display, sourced by the
# end-to-end test and the start-up benchmark. The caller sets WORK (a temporary
# folder it removes) and calls, in order:
#   x11_require_tools      || exit 77   (missing tools: skipped)
#   x11_prepare_app BIN    -> APP, PORT (a copy of the runnable folder)
#   x11_start_display      || exit 77   -> DISPLAY (with a window manager)
#   x11_wait_window --name TEXT|--class NAME [seconds] -> window id
#   x11_wait_gone ID [seconds]           (until the window is no longer shown)
#   x11_cleanup            (from the caller's EXIT trap)

X11_PIDS=()

x11_require_tools() {
    local tool
    for tool in Xvfb xdotool scrot openbox python3; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIPPED: $tool is not installed (scripts/setup.sh installs it); no X display here"
            return 1
        fi
    done
}

# A copy of the runnable folder with its own free port, its own window classes
# (so that it never takes another copy for the machine's server) and a login
# history that names the super administrator.
x11_prepare_app() {
    APP="$WORK/app"
    mkdir -p "$APP"
    (cd "$1" && tar --exclude=./Data -cf - .) | (cd "$APP" && tar -xf -)
    PORT="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
    python3 - "$APP/config.ini" "$PORT" "{$(cat /proc/sys/kernel/random/uuid)}" \
        "{$(cat /proc/sys/kernel/random/uuid)}" <<'PY'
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
}

x11_start_display() {
    exec 3>"$WORK/display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
    X11_PIDS+=($!)
    local _
    for _ in $(seq 50); do [ -s "$WORK/display" ] && break; sleep 0.1; done
    if [ ! -s "$WORK/display" ]; then
        echo "SKIPPED: Xvfb could not start a display"
        return 1
    fi
    export DISPLAY=":$(head -n1 "$WORK/display")"
    unset QT_QPA_PLATFORM
    openbox >"$WORK/openbox.log" 2>&1 &
    X11_PIDS+=($!)
    sleep 0.5
}

x11_wait_window() { # (--name TEXT | --class NAME) [seconds] [id to pass over]
    local how="$1" what="$2" limit="${3:-30}" other="${4:-none}" _ id
    for _ in $(seq $((limit * 20))); do
        id="$(xdotool search --onlyvisible "$how" "$what" 2>/dev/null | grep -vx "$other" | tail -n1)"
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.05
    done
    return 1
}

# Waits until a window is no longer shown; false after the time limit.
x11_wait_gone() { # id [seconds]
    local id="$1" limit="${2:-10}" _
    for _ in $(seq $((limit * 20))); do
        xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$id" || return 0
        sleep 0.05
    done
    return 1
}

# The client's login window: the window shown after the splash.
x11_wait_login() { # [seconds]
    local splash
    splash="$(x11_wait_window --class Finance "${1:-30}")" || return 1
    x11_wait_window --class Finance "${1:-30}" "$splash"
}

x11_cleanup() {
    local pid
    for pid in "${X11_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    if [ -n "${APP:-}" ]; then
        pkill -TERM -f "^$APP/Server" 2>/dev/null
        sleep 0.5
        pkill -KILL -f "^$APP/" 2>/dev/null
    fi
    rm -rf "$WORK"
}
