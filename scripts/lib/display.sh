# shellcheck shell=bash
# Shared by scripts/run and scripts/test: a private X display, started and stopped by the
# caller. Source it; it defines start_xvfb, start_window_manager and stop_display.

xvfb_pid=""
wm_pid=""

# Both run in sessions of their own, so that Ctrl-C in a terminal reaches only the script,
# which then closes its programs before the display goes.

# Starts Xvfb on a display that no one uses and exports DISPLAY. -noreset: by default the
# server resets each time its last client leaves and turns away whoever connects meanwhile
# ("unable to open display"), which short clients one after another (probes, tests) often do.
start_xvfb() {
    local log=$1 numberfile
    numberfile=$(mktemp)
    setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$numberfile" \
        >"$log" 2>&1 &
    xvfb_pid=$!
    local deadline=$((SECONDS + 30))
    until [[ -s "$numberfile" ]]; do
        if ! kill -0 "$xvfb_pid" 2>/dev/null || ((SECONDS >= deadline)); then
            echo "Xvfb did not start within 30 s; its output:" >&2
            cat "$log" >&2
            rm -f "$numberfile"
            return 1
        fi
        sleep 0.1
    done
    DISPLAY=":$(head -n 1 "$numberfile")"
    export DISPLAY
    rm -f "$numberfile"
}

# Starts openbox, so that windows get real captions, close boxes and minimising. One key is
# typed through XTEST first: the first such key makes every client hear that the keyboard map
# changed, and openbox, taking its key bindings again then, would miss one pressed meanwhile.
start_window_manager() {
    local log=$1
    xdotool key shift
    setsid openbox --sm-disable >"$log" 2>&1 &
    wm_pid=$!
    local deadline=$((SECONDS + 30))
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        if ! kill -0 "$wm_pid" 2>/dev/null || ((SECONDS >= deadline)); then
            echo "openbox did not start within 30 s; its output:" >&2
            cat "$log" >&2
            return 1
        fi
        sleep 0.1
    done
}

stop_process() {
    local pid=$1
    [[ -n "$pid" ]] || return 0
    kill "$pid" 2>/dev/null || return 0
    local deadline=$((SECONDS + 10))
    while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

stop_display() {
    stop_process "$wm_pid"
    stop_process "$xvfb_pid"
    wm_pid=""
    xvfb_pid=""
}
