#!/usr/bin/env bash
# take-screenshot.sh KORVANDER [OUT.png]
# Takes the screenshot that the AppStream metadata shows (default: packaging/screenshot.png):
# the real window on a private Xvfb display with openbox, against the demo server of
# scripts/demo-setup, at the end of the guided look of scripts/run: the server started,
# Show Info pressed and the sample database opened.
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
(cd "$demo/work" && MYSQL_UNIX_PORT=$demo/sock QT_QPA_PLATFORM=xcb exec "$korvander") \
    >"$demo/korvander.log" 2>&1 &
korvander_pid=$!
wait_for "window" xdotool search --onlyvisible --name '^Korvander$'
sleep 1 # let it paint
shots=$("$here/../scripts/lib/guided-look" "$demo" "$demo/shot")
cp "$(tail -n 1 <<<"$shots")" "$out"
echo "take-screenshot: wrote $out"
