#pragma once
// One MIDI event of a track; the record itself is declared with the playback callback that
// reads it.

#include "callbacks/TrackEvent.h"

#include <cstdint>

using PTrackEvent = TTrackEvent*;

inline constexpr std::uint8_t kMetaStatus = 0xFF;
inline constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
inline constexpr std::uint8_t kMetaTempo = 0x51;

// Status 0xFF with meta type 0x2F.
inline bool isEndOfTrack(const TTrackEvent& event) noexcept {
    return event.Status == kMetaStatus && event.Data1 == kMetaEndOfTrack;
}

// Channel messages 0xC0..0xDF carry one data byte, the others two.
inline bool hasOneDataByte(std::uint8_t status) noexcept {
    return (status & 0xE0) == 0xC0;
}
