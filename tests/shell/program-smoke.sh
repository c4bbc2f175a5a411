#!/usr/bin/env bash
# Starts the program as a user would, once offscreen and once under a real X server (Xvfb),
# checks that it runs and shows "CS1x Control Panel", then asks it to close (SIGTERM, as a
# session manager does) and expects a clean exit. A second argument "--inner" is the part run
# inside the X server.
set -u
program=$1
mode=${2:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config LORIMBEL_INI=$work/Lorimbel.ini
# The built-in virtual CS1x as both ports: the program goes online at start without a question.
printf '[Settings]\nMidiIn=Virtual CS1x\nMidiOut=Virtual CS1x\n' >"$LORIMBEL_INI"

start_and_close() {
    "$program" >"$work/out.log" 2>&1 &
    local pid=$!
    sleep 4
    if [ -n "${DISPLAY:-}" ] && command -v xwininfo >/dev/null; then
        # A loaded machine is slow to show the window: wait for it while the program runs.
        local shown=0
        while kill -0 "$pid" 2>/dev/null && ! xwininfo -root -tree | grep -q '"CS1x Control Panel"' &&
            [ $shown -lt 1200 ]; do
            sleep 0.1; shown=$((shown + 1))
        done
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the program ended by itself:"; cat "$work/out.log"; return 1
    fi
    if [ -n "${DISPLAY:-}" ] && command -v xwininfo >/dev/null; then
        if ! xwininfo -root -tree | grep -q '"CS1x Control Panel"'; then
            echo "no window \"CS1x Control Panel\" on the display:"; xwininfo -root -tree | head -40
            kill -KILL "$pid"; return 1
        fi
        echo "window \"CS1x Control Panel\" is shown"
    fi
    kill -TERM "$pid"
    local waited=0
    while kill -0 "$pid" 2>/dev/null && [ $waited -lt 100 ]; do sleep 0.1; waited=$((waited + 1)); done
    if kill -0 "$pid" 2>/dev/null; then
        echo "the program did not end after SIGTERM"; kill -KILL "$pid"; return 1
    fi
    wait "$pid"
    local code=$?
    if [ $code -ne 0 ]; then
        echo "exit code $code:"; cat "$work/out.log"; return 1
    fi
    if grep -q -E 'LeakSanitizer|AddressSanitizer|runtime error' "$work/out.log"; then
        echo "sanitizer report:"; cat "$work/out.log"; return 1
    fi
    return 0
}

if [ "$mode" = "--inner" ]; then
    start_and_close
    exit $?
fi

echo "offscreen:"
QT_QPA_PLATFORM=offscreen start_and_close || exit 1
if command -v Xvfb >/dev/null; then
    echo "under Xvfb:"
    env -u QT_QPA_PLATFORM "$(dirname "$0")/../support/with-xvfb.sh" "$0" "$program" --inner || exit 1
else
    echo "Xvfb is not installed: the X server run is skipped"
fi
echo "passed"
