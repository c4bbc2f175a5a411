#!/usr/bin/env bash
# Test fixture: stops the JACK server that start-jackd.sh started, and waits until it is gone:
# a server that is still shutting down (it waits for its clients) would keep its name, and the
# next start of the fixture would find it there.
pidfile=$1
if [ -s "$pidfile" ]; then
    pid=$(cat "$pidfile")
    kill "$pid" 2>/dev/null
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
fi
rm -f "$pidfile"
exit 0
