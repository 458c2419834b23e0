#!/usr/bin/env bash
# deb-starts.sh ROOT DISPLAY-LIB SCREENSHOT
# The program unpacked from the package starts on a private Xvfb display, shows its window
# "Korvander" with both icon sizes, and ends with status 0 when the session asks it to end.
# No server is reachable, so the end needs no answer. SCREENSHOT receives the window.
set -euo pipefail

root=$1
# shellcheck source=scripts/lib/display.sh
source "$2"
screenshot=$3

scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvander-deb.XXXXXX")
korvander_pid=""
cleanup() {
    stop_process "$korvander_pid"
    stop_display
    rm -rf "$scratch"
}
trap cleanup EXIT

die() {
    echo "FAIL: $*" >&2
    if [[ -s "$scratch/korvander.log" ]]; then
        echo "The program's output:" >&2
        cat "$scratch/korvander.log" >&2
    fi
    exit 1
}

start_xvfb "$scratch/xvfb.log"
mkdir -p "$scratch/work" "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"
(
    cd "$scratch/work"
    exec env HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" \
        XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache" \
        QT_QPA_PLATFORM=xcb MYSQL_UNIX_PORT="$scratch/no-server.sock" \
        "$root/usr/bin/Korvander" >"$scratch/korvander.log" 2>&1
) &
korvander_pid=$!

window=""
deadline=$((SECONDS + 30))
until window=$(xdotool search --onlyvisible --name '^Korvander$' 2>/dev/null | head -n 1) &&
    [[ -n "$window" ]]; do
    kill -0 "$korvander_pid" 2>/dev/null || die "the program ended before it showed its window"
    ((SECONDS < deadline)) || die "no window \"Korvander\" within 30 s"
    sleep 0.2
done
echo "window $window \"Korvander\" is shown"

[[ "$(xdotool getwindowpid "$window")" == "$korvander_pid" ]] ||
    die "the window \"Korvander\" belongs to another process"
icons=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | sort -u | tr '\n' ' ')
[[ "$icons" == "Icon (16 x 16) Icon (32 x 32) " ]] ||
    die "the window's icons are '$icons', not 16 x 16 and 32 x 32"
echo "its icons: $icons"

mkdir -p "$(dirname "$screenshot")"
import -window "$window" "$screenshot" 2>/dev/null || echo "note: no screenshot taken" >&2

kill -TERM "$korvander_pid"
deadline=$((SECONDS + 20))
while kill -0 "$korvander_pid" 2>/dev/null; do
    ((SECONDS < deadline)) || die "the program did not end within 20 s of SIGTERM"
    sleep 0.2
done
status=0
wait "$korvander_pid" || status=$?
korvander_pid=""
((status == 0)) || die "the program ended with status $status"
echo "the program ended with status 0"
