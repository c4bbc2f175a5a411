#!/usr/bin/env bash
# Runs a command under an X server of its own. Xvfb chooses a free display itself (-displayfd),
# so tests started side by side never race for a display number; only clients with the cookie
# of this run may connect; and the server is ended and waited for when the command ends,
# however it ends. Usage: with-xvfb.sh [--wm] COMMAND [ARGS...]; the screen is 1280x1024x24.
# With --wm a window manager (openbox, with its own settings) manages the windows first, as on a
# desktop: it frames and places them and moves them when asked.
set -u
wm=
if [ "${1:-}" = "--wm" ]; then
    wm=1
    shift
fi
work=$(mktemp -d)
server=
manager=
cleanup() {
    for pid in $manager $server; do
        if kill -0 "$pid" 2>/dev/null; then
            kill -TERM "$pid" 2>/dev/null
            wait "$pid" 2>/dev/null
        fi
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

cookie=$(mcookie)
export XAUTHORITY=$work/auth
: >"$XAUTHORITY"
# The server takes every cookie in its file, whatever display an entry names.
xauth -q -f "$XAUTHORITY" add :0 . "$cookie"
Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp -screen 0 1280x1024x24 \
    3>"$work/display" >"$work/server.log" 2>&1 &
server=$!
# The server writes its display number once it accepts clients.
while ! grep -q '[0-9]' "$work/display" 2>/dev/null; do
    if ! kill -0 "$server" 2>/dev/null; then
        echo "with-xvfb: the X server did not start:" >&2
        cat "$work/server.log" >&2
        exit 1
    fi
    sleep 0.05
done
display=:$(tr -dc '0-9' <"$work/display")
xauth -q -f "$XAUTHORITY" add "$display" . "$cookie"
export DISPLAY=$display
if [ -n "$wm" ]; then
    mkdir -p "$work/home"
    HOME=$work/home XDG_CONFIG_HOME=$work/home/.config openbox >"$work/wm.log" 2>&1 &
    manager=$!
    # The manager announces itself on the root window once it manages windows.
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        if ! kill -0 "$manager" 2>/dev/null; then
            echo "with-xvfb: the window manager did not start:" >&2
            cat "$work/wm.log" >&2
            exit 1
        fi
        sleep 0.05
    done
fi
"$@"
