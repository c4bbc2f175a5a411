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

// The futex word is the counter itself (a 32-bit atomic has its value's layout).
int* futexWord(std::atomic<std::uint32_t>& count) noexcept {
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(int) &&
                  std::atomic<std::uint32_t>::is_always_lock_free);
    return reinterpret_cast<int*>(&count);
}

} // namespace

void enterRealTime() noexcept {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    sched_param param{};
    param.sched_priority = kRealTimePriority;
    // Without the right to real-time scheduling the thread keeps its normal priority.
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

void WakeSignal::sleep(std::uint32_t prepared) noexcept {
    // Sleeping is announced before the counter is looked at again; a waker increments the
    // counter before it looks at the announcement. So either this sees the wake, or the waker
    // sees the sleeper (sequentially consistent on both sides).
    m_sleepingOn.store(kSleeping | prepared, std::memory_order_seq_cst);
    if (m_count.load(std::memory_order_seq_cst) == prepared)
        syscall(SYS_futex, futexWord(m_count), FUTEX_WAIT_PRIVATE, int(prepared), nullptr, nullptr,
                0);
    m_sleepingOn.store(0, std::memory_order_seq_cst);
}

void WakeSignal::wake() noexcept {
    // Exactly one waker moves the counter away from the value the sleeper sleeps on: that one
    // makes the call. (A flag that any waker clears could be cleared by a waker whose wake the
    // sleeper had already seen, and the next wake would then be lost.)
    const std::uint32_t before = m_count.fetch_add(1, std::memory_order_seq_cst);
    if (m_sleepingOn.load(std::memory_order_seq_cst) == (kSleeping | before))
        syscall(SYS_futex, futexWord(m_count), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

} // namespace platform::internal
