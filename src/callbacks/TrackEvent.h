#pragma once
// One MIDI event of a track, as the playback timer callback reads it. The tracks own these
// records (in their event pools, where they never move); the callback only reads them.
//
// SysEx data (status 0xF0 or 0xF7; another of 0xF1..0xFE only when a caller stores one, as the
// file reader drops them) begins with the status byte itself, followed by the bytes as found in
// the file; Length counts that first byte. Meta data is the payload only, with the meta type in
// Data1. Channel messages keep their bytes in Data1/Data2 and have Length 0.

#include <cstdint>

struct TTrackEvent {
    TTrackEvent* Next;     // next event of the same track; nullptr only after end of track
    std::int32_t Time;     // absolute time in ticks from the start of the track
    std::uint8_t Status;   // 0x80..0xEF channel message, 0xF0..0xFE SysEx, 0xFF meta event
    std::uint8_t Data1;    // first data byte; the meta type of a meta event; 0 for SysEx
    std::uint8_t Data2;    // second data byte of a channel message; 0 otherwise
    std::uint32_t Length;  // bytes at DataPtr; 0 for channel messages
    std::uint8_t* DataPtr; // the event's bytes in the track's data pool, nullptr when Length is 0
};
