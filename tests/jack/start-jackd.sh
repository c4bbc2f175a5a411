#!/usr/bin/env bash
# Test fixture: starts a JACK server on the dummy driver (no sound card needed), private to the
# test run: the server is named $2 and the tests find it through JACK_DEFAULT_SERVER. Writes its
# pid to $1. Exits 0 even when jackd is not installed or cannot run: the tests that need it
# then skip, saying why.
set -u
pidfile=$1
export JACK_DEFAULT_SERVER=${2:-default}
rm -f "$pidfile"
if ! command -v jackd >/dev/null 2>&1; then
    echo "jackd is not installed"
    exit 0
fi
export JACK_NO_AUDIO_RESERVATION=1
# jack_lsp only asks; it never starts a server of its own.
export JACK_NO_START_SERVER=1
# Synchronous mode: a client that is late on a busy machine delays the cycle instead of
# losing its MIDI for that cycle.
# The name is this build folder's own: a server that already holds it was started by an
# earlier start of this fixture (CTest runs the fixture's start once for every repeat of the
# tests before their first stop) or left by a run that was stopped from outside. It is ours to
# use, and the stop stops it.
if jack_lsp >/dev/null 2>&1; then
    pid=$(pgrep -x -f "jackd .* -n $JACK_DEFAULT_SERVER -d dummy .*" | head -n 1)
    if [ -n "$pid" ]; then
        echo "$pid" >"$pidfile"
        exit 0
    fi
fi
jackd --no-realtime --sync -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$pidfile.log" 2>&1 &
pid=$!
for _ in $(seq 1 50); do
    if ! kill -0 "$pid" 2>/dev/null; then
        break
    fi
    if jack_lsp >/dev/null 2>&1; then
        echo "$pid" >"$pidfile"
        exit 0
    fi
    sleep 0.1
done
echo "jackd did not start:"; cat "$pidfile.log"
kill "$pid" 2>/dev/null
exit 0
