#include "platform/MmTimer.h"

#include "platform/RealTime.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

constexpr UINT kPeriodMin = 1;
constexpr UINT kPeriodMax = 1000000;
constexpr std::size_t kSlots = 16;
// A timer killed from another thread stops within this time even when its period is long.
constexpr long kLongestSleepNs = 50'000'000;
constexpr long kNsPerMs = 1'000'000;

enum SlotState : int { kFree = 0, kRunning = 1, kStopping = 2, kExited = 3 };

struct Slot {
    std::atomic<UINT> id{0};
    std::atomic<int> state{kFree};
    std::atomic<bool> selfKilled{false};
    TimerCallback callback = nullptr;
    DWORD_PTR user = 0;
    UINT delay = 0;
    bool periodic = false;
    std::thread thread;
};

struct Registry {
    std::mutex mutex; // timeSetEvent and kills from other threads; never taken on a timer thread
    std::array<Slot, kSlots> slots;
    std::atomic<int> running{0};
    UINT generation = 0;

    ~Registry() {
        std::lock_guard lock(mutex);
        for (Slot& slot : slots) {
            slot.state.store(kStopping);
            if (slot.thread.joinable())
                slot.thread.join();
        }
    }
};

Registry& registry() {
    static Registry instance;
    return instance;
}

thread_local Slot* t_ownSlot = nullptr;

void addNs(timespec& t, long ns) noexcept {
    t.tv_nsec += ns;
    while (t.tv_nsec >= 1'000'000'000) {
        t.tv_nsec -= 1'000'000'000;
        ++t.tv_sec;
    }
}

bool before(const timespec& a, const timespec& b) noexcept {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Sleeps until `deadline` in slices, so that a kill from outside is seen soon. False when the
// timer was stopped meanwhile.
bool sleepUntil(const Slot& slot, const timespec& deadline) noexcept {
    for (;;) {
        if (slot.state.load(std::memory_order_acquire) != kRunning)
            return false;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (!before(now, deadline))
            return true;
        timespec until = now;
        addNs(until, kLongestSleepNs);
        if (before(deadline, until))
            until = deadline;
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
    }
}

void timerThread(Slot* slot, UINT id) noexcept {
    t_ownSlot = slot;
    platform::internal::enterRealTime();

    const long periodNs = long(slot->delay) * 1'000'000L;
    // The deadlines lie on whole milliseconds of the clock that timeGetTime reads, the first one
    // at least `delay` after the start: a callback that reads the millisecond clock then finds it
    // advanced just now, not up to a millisecond ago, so what it schedules by that clock is not
    // late by the timer's phase.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    addNs(deadline, periodNs);
    if (const long intoMs = deadline.tv_nsec % kNsPerMs)
        addNs(deadline, kNsPerMs - intoMs);
    for (;;) {
        // After a stall longer than a period the missed ticks are skipped, keeping the phase.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        while (slot->periodic && before(deadline, now) &&
               (now.tv_sec - deadline.tv_sec) * 1'000'000'000L + (now.tv_nsec - deadline.tv_nsec) >
                   periodNs)
            addNs(deadline, periodNs);
        if (!sleepUntil(*slot, deadline))
            break;
        slot->callback(id, 0, slot->user, 0, 0);
        if (!slot->periodic)
            break;
        // The period is added to the deadline, not to the time of waking: no drift.
        addNs(deadline, periodNs);
    }

    Registry& reg = registry();
    int expected = kRunning;
    // A one-shot timer that ended by itself, or a timer that killed itself, is joined by the
    // next timeSetEvent; one killed from outside is joined by its killer.
    if (slot->state.compare_exchange_strong(expected, kExited) ||
        slot->selfKilled.load(std::memory_order_acquire))
        slot->state.store(kExited, std::memory_order_release);
    reg.running.fetch_sub(1, std::memory_order_acq_rel);
}

Slot* slotOf(UINT id) noexcept {
    if (id == 0)
        return nullptr;
    Slot& slot = registry().slots[id & (kSlots - 1)];
    return slot.id.load(std::memory_order_acquire) == id ? &slot : nullptr;
}

} // namespace

MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size) noexcept {
    if (!caps || size < sizeof(TIMECAPS))
        return TIMERR_STRUCT;
    caps->wPeriodMin = kPeriodMin;
    caps->wPeriodMax = kPeriodMax;
    return TIMERR_NOERROR;
}

UINT timeSetEvent(UINT delay, UINT, TimerCallback callback, DWORD_PTR user, UINT flags) noexcept {
    if (!callback || delay < kPeriodMin || delay > kPeriodMax || t_ownSlot)
        return 0;
    Registry& reg = registry();
    try {
        std::lock_guard lock(reg.mutex);
        for (Slot& slot : reg.slots) {
            if (slot.state.load(std::memory_order_acquire) == kExited) {
                slot.thread.join();
                slot.id.store(0, std::memory_order_release);
                slot.state.store(kFree, std::memory_order_release);
            }
        }
        for (std::size_t i = 0; i < kSlots; ++i) {
            Slot& slot = reg.slots[i];
            if (slot.state.load(std::memory_order_acquire) != kFree)
                continue;
            reg.generation = reg.generation % 0xFFF + 1;
            const UINT id = reg.generation << 4 | UINT(i);
            slot.callback = callback;
            slot.user = user;
            slot.delay = delay;
            slot.periodic = (flags & TIME_PERIODIC) != 0;
            slot.selfKilled.store(false, std::memory_order_relaxed);
            slot.id.store(id, std::memory_order_release);
            slot.state.store(kRunning, std::memory_order_release);
            reg.running.fetch_add(1, std::memory_order_acq_rel);
            try {
                slot.thread = std::thread(timerThread, &slot, id);
            } catch (...) {
                reg.running.fetch_sub(1, std::memory_order_acq_rel);
                slot.id.store(0, std::memory_order_release);
                slot.state.store(kFree, std::memory_order_release);
                return 0;
            }
            return id;
        }
    } catch (...) {
    }
    return 0;
}

MMRESULT timeKillEvent(UINT id) noexcept {
    Slot* slot = slotOf(id);
    if (!slot)
        return TIMERR_NOCANDO;
    int expected = kRunning;
    if (!slot->state.compare_exchange_strong(expected, kStopping, std::memory_order_acq_rel))
        return TIMERR_NOCANDO;
    if (t_ownSlot == slot) {
        // Inside the callback: the thread ends when the callback returns. Only atomics here.
        slot->selfKilled.store(true, std::memory_order_release);
        return TIMERR_NOERROR;
    }
    try {
        std::lock_guard lock(registry().mutex);
        if (slot->thread.joinable())
            slot->thread.join();
        slot->id.store(0, std::memory_order_release);
        slot->state.store(kFree, std::memory_order_release);
    } catch (...) {
        return TIMERR_NOCANDO;
    }
    return TIMERR_NOERROR;
}

namespace platform {

UINT currentTimerPeriodMs() noexcept {
    return t_ownSlot ? t_ownSlot->delay : 0;
}

int runningTimers() noexcept {
    return registry().running.load(std::memory_order_acquire);
}

} // namespace platform
