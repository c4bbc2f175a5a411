#!/usr/bin/python3
"""Prints MIDI files as mido reads them, for comparison with the MIDI file library's reading.

For each file given: "FILE <path>", then "HEADER <format> <division> <tracks>", per track
"TRACK <index>" and one line per event "<tick> ch <bytes>", "<tick> meta <type> <data>" or
"<tick> sysex <payload>" (bytes in upper-case hex, SysEx without its F0 and final F7), and for
formats 0 and 1 "LENGTH <seconds>". A file mido refuses gives "ERROR <reason>".
"""
import sys

import mido


def skip_vlq(raw, i):
    while raw[i] & 0x80:
        i += 1
    return i + 1


def main(paths):
    for path in paths:
        print('FILE', path)
        try:
            mid = mido.MidiFile(path)
        except Exception as error:  # mido's refusal is the result
            print('ERROR', repr(error))
            continue
        print('HEADER', mid.type, mid.ticks_per_beat, len(mid.tracks))
        for index, track in enumerate(mid.tracks):
            print('TRACK', index)
            tick = 0
            for msg in track:
                tick += msg.time
                if msg.is_meta:
                    raw = msg.bytes()
                    data = raw[skip_vlq(raw, 2):]
                    print(tick, 'meta', '%02X' % raw[1], bytes(data).hex().upper())
                elif msg.type == 'sysex':
                    print(tick, 'sysex', bytes(msg.data).hex().upper())
                else:
                    print(tick, 'ch', bytes(msg.bytes()).hex().upper())
        if mid.type != 2:
            print('LENGTH', repr(mid.length))


if __name__ == '__main__':
    main(sys.argv[1:])
