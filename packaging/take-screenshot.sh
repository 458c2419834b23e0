#!/usr/bin/env bash
# take-screenshot.sh KORVANDER [OUT.png]
# Takes the screenshot that the AppStream metadata shows (default: packaging/screenshot.png):
# the real window on a private Xvfb display with openbox, against the demo server of
# scripts/demo-setup, after Show Info with the sample database and a process opened.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
korvander=$(realpath "$1")
out=$(realpath -m "${2:-$here/screenshot.png}")
# shellcheck source=scripts/lib/display.sh
source "$here/../scripts/lib/display.sh"

demo=$(mktemp -d /tmp/korvander-shot.XXXXXX)
korvander_pid=""
cleanup() {
    if [[ -n "$korvander_pid" ]]; then
        kill -9 "$korvander_pid" 2>/dev/null || true
        wait "$korvander_pid" 2>/dev/null || true
    fi
    "$demo/bin/mysqladmin" -u root shutdown >/dev/null 2>&1 || true
    stop_display
    rm -rf "$demo"
}
trap cleanup EXIT

wait_for() {
    local what=$1 deadline=$((SECONDS + 60))
    shift
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || { echo "take-screenshot: no $what within 60 s" >&2; exit 1; }
        sleep 0.2
    done
}

"$here/../scripts/demo-setup" "$demo" >"$demo.log" 2>&1 || { cat "$demo.log" >&2; exit 1; }
rm -f "$demo.log"
start_xvfb "$demo/xvfb.log"
start_window_manager "$demo/openbox.log"
setsid "$demo/bin/mysqld" >"$demo/server.log" 2>&1 &
wait_for "demo server" "$demo/bin/mysqladmin" -u root ping

(cd "$demo/work" && MYSQL_UNIX_PORT=$demo/sock QT_QPA_PLATFORM=xcb exec "$korvander") \
    >"$demo/korvander.log" 2>&1 &
korvander_pid=$!
wait_for "window" xdotool search --onlyvisible --name '^Korvander$'
window=$(xdotool search --onlyvisible --name '^Korvander$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"

# Points of the dialog template (462 x 301 dialog units) in the window's pixels.
at() { xdotool mousemove --window "$window" $(($1 * WIDTH / 462)) $(($2 * HEIGHT / 301)) click 1; }
at 230 285 # Show Info
sleep 2
at 100 64 # the tree's first row
xdotool key Down Right Down Down Right Down Right End Up Right Down Right Home Down Down Down Down
sleep 1
import -frame -window "$window" "$out"
echo "take-screenshot: wrote $out"
