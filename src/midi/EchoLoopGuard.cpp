#include "midi/EchoLoopGuard.h"

namespace {

// The message's bytes as one number; the second data byte counts only where the status has
// one (program change and channel pressure carry one data byte).
std::uint32_t pack(BYTE status, BYTE data1, BYTE data2) noexcept {
    const BYTE kind = status & 0xF0;
    const bool twoData = kind != 0xC0 && kind != 0xD0;
    return (std::uint32_t(status) << 16) | (std::uint32_t(data1 & 0x7F) << 8) |
           (twoData ? std::uint32_t(data2 & 0x7F) : 0u);
}

} // namespace

void EchoLoopGuard::Sent(BYTE status, BYTE data1, BYTE data2, DWORD timeMs) noexcept {
    if (status < 0x80)
        return;
    m_sent[m_nextSent] = {pack(status, data1, data2), timeMs};
    m_nextSent = (m_nextSent + 1) % SentCapacity;
}

bool EchoLoopGuard::Received(BYTE status, BYTE data1, BYTE data2, DWORD timeMs) noexcept {
    if (status < 0x80)
        return false;
    const std::uint32_t bytes = pack(status, data1, data2);
    // The newest matching send within the window: each send is echoed at most once, so a
    // player's repeated note cannot count against one send twice.
    for (std::size_t i = 0; i < SentCapacity; ++i) {
        SentMessage& sent = m_sent[(m_nextSent + SentCapacity - 1 - i) % SentCapacity];
        if (sent.bytes != bytes)
            continue;
        // Unsigned differences survive the clock's wrap; an arrival a little before its
        // send is the two clocks' difference.
        const DWORD after = timeMs - sent.timeMs;
        const DWORD before = sent.timeMs - timeMs;
        if (after > EchoWindowMs && before > ClockToleranceMs)
            continue;
        sent.bytes = 0;
        m_echoTimes[m_nextEcho] = timeMs;
        m_nextEcho = (m_nextEcho + 1) % TripCount;
        if (m_echoCount < TripCount)
            ++m_echoCount;
        // m_nextEcho now names the oldest of the last TripCount echoes.
        if (m_echoCount == TripCount && timeMs - m_echoTimes[m_nextEcho] <= TripSpanMs) {
            Reset();
            return true;
        }
        return false;
    }
    return false;
}

void EchoLoopGuard::Reset() noexcept {
    m_sent.fill({});
    m_nextSent = 0;
    m_echoTimes.fill(0);
    m_nextEcho = 0;
    m_echoCount = 0;
}
