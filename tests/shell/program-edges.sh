#!/usr/bin/env bash
# The program started as a user would, at its edges: without any display it says so and ends
# with exit code 1; a SIGTERM or SIGINT while the first-start question is open, or in the first
# moments, ends it with the settings written, like closing the main window.
set -u
program=$1
program_path=$(readlink -f "$program")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config LORIMBEL_INI=$work/Lorimbel.ini
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# True once the process has its handlers of SIGTERM and SIGINT in place (bits 15 and 2 of the
# caught signals its status shows): from then on a signal ends it as closing its window does.
# The shell's own child before it runs the program has handlers of its own (the EXIT trap
# catches both), so the process must be the program first.
handlers_in_place() {
    local caught
    [ "$(readlink "/proc/$1/exe" 2>/dev/null)" = "$program_path" ] || return 1
    caught=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
    [ -n "$caught" ] || return 1
    local bits=$((16#$caught))
    (( (bits >> 14) & 1 && (bits >> 1) & 1 ))
}

# No display named, and a display named that is not there.
for case in unset missing; do
    if [ $case = unset ]; then
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" >"$work/out.log" 2>&1
    else
        env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:97 "$program" >"$work/out.log" 2>&1
    fi
    code=$?
    [ $code -eq 1 ] || fail "display $case: exit code $code, not 1"
    grep -q "no X display could be opened" "$work/out.log" ||
        fail "display $case: no plain message: $(cat "$work/out.log")"
    grep -q "DISPLAY (or WAYLAND_DISPLAY) must name" "$work/out.log" ||
        fail "display $case: the message does not say what to set"
    grep -q "reinstalling" "$work/out.log" && fail "display $case: the toolkit's message shows"
done
echo "without a display: exit code 1 and a plain message"

# No ports in the settings file: the program asks "select them now ?" at start.
for signal in TERM INT; do
    for wait in 0.02 2; do
        printf '[Last]\nShowHelp=0\n' >"$LORIMBEL_INI"
        QT_QPA_PLATFORM=offscreen "$program" >"$work/out.log" 2>&1 &
        pid=$!
        # However slow the machine is to start it, the signal comes in the program's first
        # moments: as soon as it takes signals (or, for the later case, a while after).
        waited=0
        while ! handlers_in_place $pid && kill -0 $pid 2>/dev/null && [ $waited -lt 3000 ]; do
            sleep 0.01; waited=$((waited + 1))
        done
        [ "$wait" = 0.02 ] || sleep $wait
        kill -$signal $pid
        waited=0
        while kill -0 $pid 2>/dev/null && [ $waited -lt 100 ]; do sleep 0.1; waited=$((waited + 1)); done
        if kill -0 $pid 2>/dev/null; then
            fail "SIG$signal after ${wait}s: the program runs on"; kill -KILL $pid
        fi
        wait $pid
        code=$?
        [ $code -eq 0 ] || fail "SIG$signal after ${wait}s: exit code $code"
        if [ $wait = 2 ]; then
            # Start-up had read the settings: they are written again at the end.
            grep -q '^DeviceNumber=' "$LORIMBEL_INI" ||
                fail "SIG$signal after ${wait}s: settings not written: $(cat "$LORIMBEL_INI")"
        fi
    done
done
echo "SIGTERM and SIGINT during start-up end the program"
[ $failed -eq 0 ] && echo "passed"
exit $failed
