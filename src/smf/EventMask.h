#pragma once
// Event kind mask and channel filter for walking a file's events.

#include "smf/TTrackEvent.h"

#include <cstdint>

inline constexpr std::uint16_t emNoteOff = 1;
inline constexpr std::uint16_t emNoteOn = 2;
inline constexpr std::uint16_t emKeyPressure = 4;
inline constexpr std::uint16_t emControlChange = 8;
inline constexpr std::uint16_t emProgramChange = 16;
inline constexpr std::uint16_t emChannelPressure = 32;
inline constexpr std::uint16_t emPitchBend = 64;
inline constexpr std::uint16_t emSysEx = 128;
inline constexpr std::uint16_t emMeta = 256;
inline constexpr std::uint16_t emAll = 0xFFFF;

// Channel filter value that accepts every channel.
inline constexpr std::uint8_t kAllChannels = 16;

// Whether the event passes the kind mask and, for channel messages, the channel filter
// (0..15 one channel, 16 every channel). Status bytes below 0x80 never match.
inline bool matchesFilter(const TTrackEvent& event, std::uint16_t mask,
                          std::uint8_t channel) noexcept {
    const std::uint8_t status = event.Status;
    if (status == 0xFF)
        return (mask & emMeta) != 0;
    if (status >= 0xF0)
        return (mask & emSysEx) != 0;
    if (status >= 0x80)
        return (mask & (1u << ((status >> 4) - 8))) != 0 &&
               (channel == kAllChannels || channel == (status & 0x0F));
    return false;
}
