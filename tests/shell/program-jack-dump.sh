#!/usr/bin/env bash
# The program on JACK against the cs1x-sim program, as a user has it: online at start, the
# synthesizer sends a panel "dump all" (SIGUSR1 to cs1x-sim) at the MIDI wire's speed, and the
# program is asked to end (SIGTERM) 3 s later, in the middle of the dump. It ends cleanly, exit
# code 0 and no sanitizer report, with its settings written. The JACK server is the test
# fixture's (JACK_DEFAULT_SERVER); without one the test is skipped (exit code 77).
#   program-jack-dump.sh LORIMBEL CS1X-SIM
set -u
program=$1
sim=$2
if [ -z "${LORIMBEL_JACKD_PIDFILE:-}" ] || [ ! -s "$LORIMBEL_JACKD_PIDFILE" ]; then
    echo "no JACK server for the test: skipped"
    exit 77
fi
work=$(mktemp -d)
simpid=
cleanup() {
    [ -n "$simpid" ] && kill -TERM "$simpid" 2>/dev/null && wait "$simpid" 2>/dev/null

    rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config LORIMBEL_INI=$work/Lorimbel.ini
export LORIMBEL_LIBRARY=$work/Lorimbel.sqlite QT_QPA_PLATFORM=offscreen

# Short: the port lists show 31 characters of a name, and the settings hold what they show.
client=dump$$
"$sim" --system jack --client "$client" --port synth --wire midi >"$work/sim.log" 2>&1 &
simpid=$!
waited=0
# Both of its ports are there (its sending port's client comes a moment after its listening one).
simReady() {
    grep -q listening "$work/sim.log" && jack_lsp 2>/dev/null | grep -q -x "$client-out:synth out"
}
while ! simReady && [ $waited -lt 300 ]; do
    sleep 0.1; waited=$((waited + 1))
done
simReady || { echo "cs1x-sim did not start:"; cat "$work/sim.log"; exit 1; }

printf '[Settings]\nMidiSystem=JACK\nMidiIn=%s\nMidiOut=%s\n[Last]\nShowHelp=0\n' \
    "$client-out:synth out" "$client:synth in" >"$LORIMBEL_INI"
"$program" >"$work/program.log" 2>&1 &
pid=$!
# Online: the program's ports are joined to the synthesizer's (then its search has a moment to
# end; whenever the dump comes, the program must end cleanly).
waited=0
while kill -0 $pid 2>/dev/null && ! jack_lsp -c 2>/dev/null | grep -A3 "^$client:synth in" |
    grep -q "Lorimbel"; do
    [ $waited -lt 600 ] || break
    sleep 0.1; waited=$((waited + 1))
done
sleep 2
kill -USR1 "$simpid"
sleep 3
kill -TERM $pid
waited=0
while kill -0 $pid 2>/dev/null && [ $waited -lt 600 ]; do sleep 0.1; waited=$((waited + 1)); done
if kill -0 $pid 2>/dev/null; then
    echo "FAILED: the program did not end after SIGTERM"; kill -KILL $pid; exit 1
fi
wait $pid
code=$?
failed=0
[ $code -eq 0 ] || { echo "FAILED: exit code $code"; failed=1; }
if grep -q -E 'AddressSanitizer|LeakSanitizer|ThreadSanitizer|runtime error' "$work/program.log"; then
    echo "FAILED: a sanitizer report:"; failed=1
fi
grep -q '^DeviceNumber=' "$LORIMBEL_INI" || { echo "FAILED: the settings were not written"; failed=1; }
[ $failed -eq 0 ] || { cat "$work/program.log"; exit 1; }
echo "passed"
