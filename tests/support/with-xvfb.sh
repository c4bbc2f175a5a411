#!/usr/bin/env bash
# Runs a command under an X server of its own. Xvfb chooses a free display itself (-displayfd),
# so tests started side by side never race for a display number; only clients with the cookie
# of this run may connect; and the server is ended and waited for when the command ends,
# however it ends. Usage: with-xvfb.sh COMMAND [ARGS...]; the screen is 1280x1024x24.
set -u
work=$(mktemp -d)
server=
cleanup() {
    if [ -n "$server" ] && kill -0 "$server" 2>/dev/null; then
        kill -TERM "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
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
"$@"
