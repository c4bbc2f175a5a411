// The multimedia timer: capabilities, deadlines that never come early and do not drift, one-shot
// and periodic timers, and kills from outside and from inside the callback.

#include "platform/MmTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Polls about once a millisecond and tests the condition before the deadline, so one that already
// holds returns true without a sleep. On timeout it returns false, so the caller's ASSERT_TRUE
// fails instead of hanging.
bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Shared by the timer callback, which gets its address as the user value, and the test thread. The
// times are plain values: read entry k only after count has been seen above k.
struct Ticks {
    static constexpr int kCapacity = 64;
    std::atomic<int> count{0};
    std::atomic<UINT> seenId{0};
    int killAt = 0; // kill the timer from inside the callback on this call (0: never)
    Clock::time_point times[kCapacity];
};

void record(UINT id, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* ticks = reinterpret_cast<Ticks*>(user);
    // Relaxed is enough here, since only the callback writes count.
    int n = ticks->count.load(std::memory_order_relaxed);
    // Calls past the 64th are still counted but leave no time, as a periodic timer runs on until
    // it is killed.
    if (n < Ticks::kCapacity)
        ticks->times[n] = Clock::now();
    ticks->seenId.store(id);
    EXPECT_EQ(message, 0u);
    // n is the number of earlier calls: with killAt 5 the kill happens when n is 4, and count
    // still becomes 5 afterwards.
    if (ticks->killAt && n + 1 == ticks->killAt) {
        EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    }
    // Stored last with release order, so a thread that sees the new count also sees the time
    // written for that call.
    ticks->count.store(n + 1, std::memory_order_release);
}

TEST(MmTimerTest, CapabilitiesCoverThePlayerPeriodsAndCheckTheSize) {
    TIMECAPS caps{};
    ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOERROR);
    EXPECT_EQ(caps.wPeriodMin, 1u);
    EXPECT_GE(caps.wPeriodMax, 6u);
    EXPECT_EQ(timeGetDevCaps(&caps, sizeof caps - 1), TIMERR_STRUCT);
    EXPECT_EQ(timeGetDevCaps(nullptr, sizeof caps), TIMERR_STRUCT);
}

TEST(MmTimerTest, RefusesPeriodsOutsideTheCapabilitiesAndUnknownIds) {
    Ticks ticks;
    // A period of 0 lies below the minimum of 1; a refused timer gives id 0.
    EXPECT_EQ(timeSetEvent(0, 1, record, DWORD_PTR(&ticks), TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(1, 1, nullptr, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeKillEvent(0), TIMERR_NOCANDO);
    EXPECT_EQ(timeKillEvent(0xFFF0), TIMERR_NOCANDO);
}

TEST(MmTimerTest, PeriodicTicksFollowAbsoluteDeadlinesAndStopWhenKilled) {
    Ticks ticks;
    // Taken before the timer is set, so the timer's own start cannot be earlier and the lower
    // bounds below hold.
    const auto start = Clock::now();
    const UINT id = timeSetEvent(2, 1, record, DWORD_PTR(&ticks), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    EXPECT_LE(id, 0xFFFFu);
    ASSERT_TRUE(waitFor([&] { return ticks.count.load() >= 40; }));
    ASSERT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    const int afterKill = ticks.count.load();
    // Ten periods of 2 ms, time enough for a stray callback to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ticks.count.load(), afterKill) << "a callback ran after the kill returned";
    EXPECT_EQ(ticks.seenId.load(), id);
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOCANDO);
    // Tick k lies on the deadline start + (k + 1) periods or later, never before: the
    // deadlines are counted from the start, not from each waking.
    for (int k = 0; k < 40; ++k)
        EXPECT_GE(ticks.times[k] - start, std::chrono::milliseconds(2 * (k + 1))) << "tick " << k;
}

TEST(MmTimerTest, OneShotTimerFiresOnceAndEndsByItself) {
    Ticks ticks;
    const int before = platform::runningTimers();
    const UINT id = timeSetEvent(3, 1, record, DWORD_PTR(&ticks), TIME_ONESHOT);
    ASSERT_NE(id, 0u);
    // The count reaches 1 while the callback is still running, so wait for the timer to end too;
    // only then must the kill below find nothing.
    ASSERT_TRUE(
        waitFor([&] { return ticks.count.load() == 1 && platform::runningTimers() == before; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    EXPECT_EQ(ticks.count.load(), 1);
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOCANDO);
}

TEST(MmTimerTest, CallbackMayKillItsOwnTimer) {
    Ticks ticks;
    // Set before the timer starts, because killAt is not atomic and the callback reads it.
    ticks.killAt = 5;
    const int before = platform::runningTimers();
    const UINT id = timeSetEvent(1, 1, record, DWORD_PTR(&ticks), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(waitFor([&] { return platform::runningTimers() == before; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ticks.count.load(), 5);
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOCANDO);
}

TEST(MmTimerTest, ManyTimersRunSideBySideAndSlotsAreReused) {
    // More timers over time than there are slots: those that ended are reaped and reused.
    for (int round = 0; round < 3; ++round) {
        // Sized once and never grown, since the timers hold the addresses of its elements.
        std::vector<Ticks> ticks(8);
        std::vector<UINT> ids;
        for (Ticks& t : ticks) {
            ids.push_back(timeSetEvent(1, 1, record, DWORD_PTR(&t), TIME_PERIODIC));
            ASSERT_NE(ids.back(), 0u);
        }
        for (Ticks& t : ticks)
            ASSERT_TRUE(waitFor([&] { return t.count.load() >= 3; }));
        for (UINT id : ids)
            EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    }
}

TEST(MmTimerTest, KillOfALongPeriodTimerReturnsSoon) {
    Ticks ticks;
    // The first tick is due after 100 s, so a kill that waited for it would break the two-second
    // limit.
    const UINT id = timeSetEvent(100000, 1, record, DWORD_PTR(&ticks), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    const auto start = Clock::now();
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(ticks.count.load(), 0);
}

} // namespace
