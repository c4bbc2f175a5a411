#!/usr/bin/env bash
# Test fixture: stops the JACK server that start-jackd.sh started.
pidfile=$1
if [ -s "$pidfile" ]; then
    kill "$(cat "$pidfile")" 2>/dev/null
    sleep 0.3
fi
rm -f "$pidfile"
exit 0
