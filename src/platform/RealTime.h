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
// True on a thread that called enterRealTime (whether the priority was granted or not): the
// player's timer and the output workers, which all run at the same priority.
bool onTimeCriticalThread() noexcept;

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

// The turn to use something that takes one user at a time. A time-critical caller only takes a
// free turn and never waits; the owner of the thing waits (asleep) for its turn.
class Turn {
public:
    // Any thread; never blocks. True when the turn was free and is now the caller's.
    bool tryTake() noexcept;
    // Sleeps while another holds the turn.
    void take() noexcept;
    // Gives the turn back; a system call only when someone waits for it.
    void give() noexcept;

private:
    static constexpr std::uint32_t kTaken = 1;
    static constexpr std::uint32_t kWaited = 2;
    std::atomic<std::uint32_t> m_state{0};
};

} // namespace platform::internal
