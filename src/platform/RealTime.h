#pragma once
// Internal: what the threads on the way from the player's timer to a MIDI device share, so that
// a busy machine does not delay them: the smallest timer slack, real-time priority when the
// system grants it, and a wake-up that costs the waking thread a system call only when the
// thread it wakes is really asleep.

#include <atomic>
#include <cstdint>

namespace platform::internal {

// Gives the calling thread the smallest timer slack and, when the system grants it, real-time
// priority (it keeps its normal priority otherwise, silently).
void enterRealTime() noexcept;

// One thread sleeps on it, any thread wakes it. A wake that comes while the sleeper is awake is
// not lost: its next sleep returns at once.
class WakeSignal {
public:
    // The sleeper, before it looks for work: the state a later sleep() compares against.
    std::uint32_t prepare() const noexcept { return m_count.load(std::memory_order_seq_cst); }
    // The sleeper: sleeps unless a wake came since `prepared`. Returns on a wake (or spuriously).
    void sleep(std::uint32_t prepared) noexcept;
    // Safe from any thread; never blocks or allocates. A system call only for the first wake
    // after the sleeper went to sleep.
    void wake() noexcept;

private:
    static constexpr std::uint64_t kSleeping = std::uint64_t(1) << 32;

    std::atomic<std::uint32_t> m_count{0};
    // kSleeping | the count the sleeper sleeps on, while it sleeps; 0 while it is awake.
    std::atomic<std::uint64_t> m_sleepingOn{0};
};

} // namespace platform::internal
