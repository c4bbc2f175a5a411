#!/usr/bin/env bash
# Opening a file from the command line, as a file manager does: without a running program the
# program starts and plays the MIDI file in its player; with one running, a second start hands
# its file over and ends at once, and the running program opens it. What the player opened is
# in its recent files, written to the settings file when the program ends (SIGTERM).
#   program-files.sh PROGRAM SOURCE_DIR
set -u
program=$(realpath "$1")
src=$2

work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config LORIMBEL_INI=$work/Lorimbel.ini
export QT_QPA_PLATFORM=offscreen
unset XDG_RUNTIME_DIR
cp "$src/tests/data/smf/MIDIOkFormat0.mid" "$work/first song.mid"
cp "$src/tests/data/smf/MIDIOkFormat1.mid" "$work/second.mid"
failed=0
fail() { echo "FAILED: $*"; failed=1; }

settings() { printf '[Settings]\nMidiIn=Virtual CS1x\nMidiOut=Virtual CS1x\n' >"$LORIMBEL_INI"; }

# Ends the program started last as a session manager does; its exit code must be 0.
end_program() {
    kill -TERM "$pid"
    local waited=0
    while kill -0 "$pid" 2>/dev/null && [ $waited -lt 100 ]; do sleep 0.1; waited=$((waited + 1)); done
    if kill -0 "$pid" 2>/dev/null; then
        fail "the program did not end after SIGTERM"; kill -KILL "$pid"
    fi
    wait "$pid" || fail "exit code $? of the running program: $(cat "$work/run.log")"
    pid=
}

echo "a file that is not there:"
settings
"$program" "$work/missing.mid" >"$work/out.log" 2>&1
code=$?
[ $code -eq 2 ] || fail "exit code $code for a missing file"
grep -q "lorimbel: '$work/missing.mid' is not a file that can be opened." "$work/out.log" ||
    fail "no message for the missing file: $(cat "$work/out.log")"

echo "without a running program:"
settings
(cd "$work" && exec "$program" "first song.mid") >"$work/run.log" 2>&1 &
pid=$!
sleep 4
kill -0 "$pid" 2>/dev/null || fail "the program ended by itself: $(cat "$work/run.log")"
end_program
grep -q "^History1=$work/first song.mid" "$LORIMBEL_INI" ||
    fail "the player did not open the file: $(grep History "$LORIMBEL_INI")"

echo "with a running program:"
settings
"$program" >"$work/run.log" 2>&1 &
pid=$!
sleep 4
kill -0 "$pid" 2>/dev/null || fail "the program ended by itself: $(cat "$work/run.log")"
start=$(date +%s%N)
timeout 10 "$program" "$work/second.mid" >"$work/second.log" 2>&1
code=$?
took=$((($(date +%s%N) - start) / 1000000))
[ $code -eq 0 ] || fail "exit code $code of the second start: $(cat "$work/second.log")"
[ $took -lt 3000 ] || fail "the second start took $took ms: it started a program of its own"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the running program ended"
end_program
grep -q "^History1=$work/second.mid" "$LORIMBEL_INI" ||
    fail "the running program did not open the file: $(grep History "$LORIMBEL_INI")"

[ $failed -eq 0 ] && echo "passed"
exit $failed
