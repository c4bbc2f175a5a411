#pragma once
// Reads the events of one track chunk into a track.

#include <cstdint>

class ProgressDisplay;
class THugeByteArray;
class TTrack;

class TrackChunkParser {
public:
    // Appends the events of the first `length` bytes of `bytes` to `track`, up to the
    // end-of-track event (whose time the track's end keeps) or as far as the bytes hold
    // complete events. System common and real-time messages (F1, F2, F3, F6, F8, FA, FB, FC,
    // FE) are read with their MIDI lengths, dropped and counted in the track's SkippedEvents.
    // A damaged event (a data byte without running status, a data byte above 127, a length
    // beyond the chunk, a time of more than four bytes, an undefined status F4, F5, F9 or FD)
    // ends the track at the last good event. Never reads past `length`. Throws EMemory when the
    // track's pools cannot grow.
    static void parse(TTrack& track, const THugeByteArray& bytes, std::int32_t length,
                      ProgressDisplay* progress, int share);

private:
    class Linker;
};
