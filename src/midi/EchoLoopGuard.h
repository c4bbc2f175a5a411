#pragma once
// Finds an echo loop: what the program sends comes back at its input (through the
// synthesizer's or an interface's MIDI thru) and, echoed again by Thru, circles for ever. Each
// short message the program sends is kept with its time in a small fixed ring; an arrival that
// equals one of them and comes shortly after it is an echo, and a run of echoes faster than
// any player repeats a note is a loop. Nothing is allocated; used on the window thread only.

#include "platform/Types.h"

#include <array>
#include <cstddef>
#include <cstdint>

class EchoLoopGuard {
public:
    // Sent messages remembered, the newest replacing the oldest.
    static constexpr std::size_t SentCapacity = 64;
    // An echo arrives at most this long after its message was sent (an interface, the
    // synthesizer's thru or a sound server in between).
    static constexpr DWORD EchoWindowMs = 30;
    // Send and arrival times come from clocks that may differ by this much.
    static constexpr DWORD ClockToleranceMs = 3;
    // This many echoes within TripSpanMs are a loop: a player repeating one note at 20 notes
    // per second brings at most 40 messages a second, and only note-ons can match.
    static constexpr std::size_t TripCount = 60;
    static constexpr DWORD TripSpanMs = 1000;

    // The program sent the short message at `timeMs` (the millisecond clock).
    void Sent(BYTE status, BYTE data1, BYTE data2, DWORD timeMs) noexcept;
    // The short message arrived at `timeMs` (the same clock); true when it completes a loop.
    // After a loop was found the guard starts over.
    bool Received(BYTE status, BYTE data1, BYTE data2, DWORD timeMs) noexcept;
    // Forgets every sent message and echo.
    void Reset() noexcept;

private:
    struct SentMessage {
        std::uint32_t bytes = 0; // status, data 1, data 2 packed; 0: empty or already echoed
        DWORD timeMs = 0;
    };

    std::array<SentMessage, SentCapacity> m_sent{};
    std::size_t m_nextSent = 0;
    std::array<DWORD, TripCount> m_echoTimes{};
    std::size_t m_nextEcho = 0;
    std::size_t m_echoCount = 0;
};
