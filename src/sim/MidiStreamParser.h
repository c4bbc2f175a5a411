#pragma once
// Cuts a stream of MIDI bytes, as they come off a wire in pieces of any size, into complete
// messages: channel messages (running status understood) and SysEx from F0 to F7. A SysEx that
// a status byte cuts short, or that does not fit the buffer, is dropped whole. Real-time bytes
// are passed on as they come, also from inside a SysEx. Never allocates.

#include "platform/Types.h"

#include <array>
#include <cstddef>
#include <span>

namespace sim {

class MidiStreamParser {
public:
    static constexpr std::size_t Capacity = 1024;

    // Takes `bytes` and calls `onMessage(std::span<const BYTE>)` for every message they
    // complete.
    template <typename OnMessage> void feed(std::span<const BYTE> bytes, OnMessage&& onMessage) {
        for (BYTE b : bytes)
            if (take(b))
                onMessage(message());
    }

    // Messages dropped because they were cut short or too long.
    std::size_t dropped() const { return m_dropped; }

private:
    // True when `b` completes a message, which message() then shows.
    bool take(BYTE b);
    std::span<const BYTE> message() const { return {m_out.data(), m_outLength}; }
    static std::size_t dataBytesOf(BYTE status);

    std::array<BYTE, Capacity> m_buffer{};
    std::size_t m_length = 0;
    bool m_inSysEx = false;
    bool m_overflow = false;
    BYTE m_runningStatus = 0;
    std::size_t m_expected = 0;
    std::array<BYTE, Capacity> m_out{};
    std::size_t m_outLength = 0;
    std::size_t m_dropped = 0;
};

} // namespace sim
