#include "platform/RealTime.h"

#include <climits>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::internal {
namespace {

constexpr int kRealTimePriority = 40;

thread_local bool t_timeCritical = false;

// The futex word is the counter itself (a 32-bit atomic has its value's layout).
int* futexWord(std::atomic<std::uint32_t>& count) noexcept {
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(int) &&
                  std::atomic<std::uint32_t>::is_always_lock_free);
    return reinterpret_cast<int*>(&count);
}

void futexWait(std::atomic<std::uint32_t>& word, std::uint32_t value) noexcept {
    syscall(SYS_futex, futexWord(word), FUTEX_WAIT_PRIVATE, int(value), nullptr, nullptr, 0);
}

void futexWakeAll(std::atomic<std::uint32_t>& word) noexcept {
    syscall(SYS_futex, futexWord(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

} // namespace

void enterRealTime() noexcept {
    t_timeCritical = true;
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    sched_param param{};
    param.sched_priority = kRealTimePriority;
    // Without the right to real-time scheduling the thread keeps its normal priority.
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

bool onTimeCriticalThread() noexcept {
    return t_timeCritical;
}

void WakeSignal::sleep(std::uint32_t prepared) noexcept {
    // Sleeping is announced before the counter is looked at again; a waker increments the
    // counter before it looks at the announcement. So either this sees the wake, or the waker
    // sees the sleeper (sequentially consistent on both sides).
    m_sleepingOn.store(kSleeping | prepared, std::memory_order_seq_cst);
    if (m_count.load(std::memory_order_seq_cst) == prepared)
        futexWait(m_count, prepared);
    m_sleepingOn.store(0, std::memory_order_seq_cst);
}

void WakeSignal::wake() noexcept {
    // Exactly one waker moves the counter away from the value the sleeper sleeps on: that one
    // makes the call. (A flag that any waker clears could be cleared by a waker whose wake the
    // sleeper had already seen, and the next wake would then be lost.)
    const std::uint32_t before = m_count.fetch_add(1, std::memory_order_seq_cst);
    if (m_sleepingOn.load(std::memory_order_seq_cst) == (kSleeping | before))
        futexWakeAll(m_count);
}

bool Turn::tryTake() noexcept {
    std::uint32_t free = 0;
    return m_state.compare_exchange_strong(free, kTaken, std::memory_order_acquire,
                                           std::memory_order_relaxed);
}

void Turn::take() noexcept {
    for (;;) {
        std::uint32_t state = 0;
        if (m_state.compare_exchange_strong(state, kTaken, std::memory_order_acquire,
                                            std::memory_order_relaxed))
            return;
        // Marked as waited for before sleeping, so the holder's give() wakes the sleeper; a
        // holder that gave the turn back meanwhile makes the mark fail and the loop try again.
        if (!(state & kWaited) &&
            !m_state.compare_exchange_strong(state, state | kWaited, std::memory_order_relaxed))
            continue;
        futexWait(m_state, state | kWaited);
    }
}

void Turn::give() noexcept {
    if (m_state.exchange(0, std::memory_order_release) & kWaited)
        futexWakeAll(m_state);
}

} // namespace platform::internal
