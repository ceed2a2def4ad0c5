#!/usr/bin/env bash
# A private X display with a window manager, for the tests that show windows for real. Source this
# file, then call kp_screen_start before the tests and kp_screen_stop after them. Xvfb picks a free
# display number itself, so runs side by side never share one; openbox manages its windows (focus,
# stacking, frames), as a desktop would. It exports:
#   KP_TEST_DISPLAY  the display, which only the screen tests read (the rest stay offscreen)
# Every function returns 0, so a caller running under "set -e" goes on without the screen tests
# when the display cannot start.

kp_screen__log() { echo "screen-test-server: $*" >&2; }

kp_screen_start() {
    local dir display i
    if ! command -v Xvfb >/dev/null || ! command -v openbox >/dev/null || ! command -v xdotool >/dev/null; then
        kp_screen__log "Xvfb, openbox or xdotool is missing; screen tests will skip"
        return 0
    fi
    dir=$(mktemp -d "${TMPDIR:-/tmp}/kp-screen.XXXXXX") || return 0
    export KP_SCREEN_DIR=$dir
    # -displayfd writes the number of the display it took once it accepts clients.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.out" 2>&1 &
    echo $! >"$dir/xvfb.pid"
    for i in $(seq 1 100); do
        [ -s "$dir/display" ] && break
        sleep 0.1
    done
    display=$(tr -d '[:space:]' <"$dir/display" 2>/dev/null)
    if [ -z "$display" ]; then
        kp_screen__log "Xvfb did not start; screen tests will skip"
        cat "$dir/xvfb.out" >&2 2>/dev/null || true
        kp_screen_stop
        return 0
    fi
    DISPLAY=:$display openbox --sm-disable >"$dir/openbox.out" 2>&1 &
    echo $! >"$dir/openbox.pid"
    # The manager is up once it names itself on the root window.
    for i in $(seq 1 100); do
        DISPLAY=:$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    export KP_TEST_DISPLAY=:$display
    kp_screen__log "X display $KP_TEST_DISPLAY with openbox"
}

kp_screen_stop() {
    local dir=${KP_SCREEN_DIR:-} name pid
    [ -n "$dir" ] || return 0
    for name in openbox xvfb; do
        [ -r "$dir/$name.pid" ] || continue
        pid=$(cat "$dir/$name.pid")
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$dir" || true
    unset KP_SCREEN_DIR KP_TEST_DISPLAY
}
