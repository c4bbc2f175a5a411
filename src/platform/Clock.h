#pragma once
// The millisecond clock and the waits that go through it. Tests may replace the system clock
// with a manual one, so that waits of seconds (searches, time-outs) pass at once.

#include "platform/Types.h"

#include <atomic>
#include <cstdint>

// Milliseconds of a monotonic clock, 32 bits, wrapping. Safe from any thread.
DWORD timeGetTime() noexcept;
// The same clock under its other name.
DWORD GetTickCount() noexcept;

namespace platform {

// A clock that moves only when told to, or when a wait finds nothing to do.
class ManualClock {
public:
    explicit ManualClock(DWORD start = 1000) noexcept : m_now(start) {}
    DWORD now() const noexcept { return m_now.load(std::memory_order_acquire); }
    void advance(DWORD ms) noexcept { m_now.fetch_add(ms, std::memory_order_acq_rel); }

private:
    std::atomic<DWORD> m_now;
};

// Makes timeGetTime read `clock` (nullptr: the system clock again). The clock must outlive its
// use. GUI thread only, while no wait is running.
void useManualClock(ManualClock* clock) noexcept;
// The manual clock in use, or nullptr.
ManualClock* manualClock() noexcept;

// Microseconds of the same monotonic clock, 64 bits (the time base of MIDI due times). With a
// manual clock, its milliseconds times 1000. Safe from any thread; never blocks.
std::int64_t monotonicUs() noexcept;
// The microsecond of monotonicUs at which the millisecond `ms` of timeGetTime begins: the 32-bit
// value is taken as the one nearest to now. Safe from any thread.
std::int64_t msToMonotonicUs(DWORD ms) noexcept;

// Blocks the calling thread for `ms` of the platform clock. With a manual clock, advances it
// instead of sleeping. Not for real-time threads.
void sleepMs(DWORD ms) noexcept;

// RAII: a manual clock in use for the lifetime of the object (for tests).
class ScopedManualClock {
public:
    explicit ScopedManualClock(DWORD start = 1000) noexcept : m_clock(start) {
        useManualClock(&m_clock);
    }
    ~ScopedManualClock() { useManualClock(nullptr); }
    ScopedManualClock(const ScopedManualClock&) = delete;
    ScopedManualClock& operator=(const ScopedManualClock&) = delete;
    ManualClock& clock() noexcept { return m_clock; }

private:
    ManualClock m_clock;
};

} // namespace platform
