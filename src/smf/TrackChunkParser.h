#pragma once
// Reads the events of one track chunk into a track.

#include <cstdint>

class ProgressDisplay;
class THugeByteArray;
class TTrack;

class TrackChunkParser {
public:
    // Appends the events of the first `length` bytes of `bytes` to `track`, up to the
    // end-of-track event or as far as the bytes hold complete events. A damaged event (a data
    // byte without running status, a data byte above 127, a length beyond the chunk, a time of
    // more than four bytes) ends the track at the last good event. Never reads past `length`.
    // Throws EMemory when the track's pools cannot grow.
    static void parse(TTrack& track, const THugeByteArray& bytes, std::int32_t length,
                      ProgressDisplay* progress, int share);

private:
    class Linker;
};
