#!/usr/bin/python3
"""Times mido on MIDI files the way smf_bench times the MIDI file library.

usage: mido_bench.py OUT_FILE MAX_TRACKS REPS FILE...

For each file: load (MidiFile), walk (all tracks merged, each message with its time in
seconds), write (save to OUT_FILE) and free (drop the object); the best of REPS passes. Prints
one tab-separated line per file: path, events, ticks, milliseconds (over the first MAX_TRACKS
tracks; -1 when mido cannot tell), then the four stage times in seconds; or path, "ERROR",
reason.
"""
import gc
import sys
import time

import mido


def counts(mid, max_tracks):
    tracks = mid.tracks[:max_tracks]
    events = sum(len(t) for t in tracks)
    ticks = max((sum(msg.time for msg in t) for t in tracks), default=0)
    if mid.type == 2:
        return events, ticks, -1.0
    if len(mid.tracks) > max_tracks:
        part = mido.MidiFile(type=mid.type, ticks_per_beat=mid.ticks_per_beat)
        part.tracks = list(tracks)
        return events, ticks, part.length * 1000.0
    return events, ticks, mid.length * 1000.0


def walk(mid):
    total = 0.0
    n = 0
    if mid.type == 2:
        for msg in mido.merge_tracks(mid.tracks):
            total += msg.time
            n += 1
    else:
        for msg in mid:
            total += msg.time
            n += 1
    return n


def one_file(path, out_file, max_tracks, reps):
    best = [float('inf')] * 4
    summary = None
    for _ in range(reps):
        gc.collect()
        t0 = time.perf_counter()
        mid = mido.MidiFile(path)
        t1 = time.perf_counter()
        walk(mid)
        t2 = time.perf_counter()
        mid.save(out_file)
        t3 = time.perf_counter()
        if summary is None:
            summary = counts(mid, max_tracks)
        t4 = time.perf_counter()
        del mid
        t5 = time.perf_counter()
        for i, t in enumerate((t1 - t0, t2 - t1, t3 - t2, t5 - t4)):
            best[i] = min(best[i], t)
    return summary, best


def main():
    out_file, max_tracks, reps = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    for path in sys.argv[4:]:
        try:
            (events, ticks, ms), best = one_file(path, out_file, max_tracks, reps)
        except Exception as error:  # reported to the benchmark as the peer's result
            print(path, 'ERROR', repr(error), sep='\t', flush=True)
            continue
        print(path, events, ticks, repr(ms), *(repr(t) for t in best), sep='\t', flush=True)


if __name__ == '__main__':
    main()
