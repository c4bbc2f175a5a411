#!/usr/bin/python3
"""Prints the SysEx messages mido reads from a raw SysEx file (.syx) or a MIDI file (.mid), one
line each in upper-case hex from F0 to F7, so a test can compare them with what was written."""
import sys

import mido


def main(path):
    if path.lower().endswith('.mid'):
        messages = [msg for track in mido.MidiFile(path).tracks for msg in track]
    else:
        messages = mido.read_syx_file(path)
    for msg in messages:
        if msg.type == 'sysex':
            print(bytes(msg.bytes()).hex().upper())


if __name__ == '__main__':
    main(sys.argv[1])
