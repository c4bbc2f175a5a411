#include "platform/Clock.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <thread>

namespace {

std::atomic<platform::ManualClock*> g_manual{nullptr};

// The monotonic clock, the one on whose whole milliseconds the multimedia timer's deadlines lie
// (and the steady clock that time stamps count in), truncated to the millisecond.
DWORD systemMs() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<DWORD>(std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000);
}

} // namespace

DWORD timeGetTime() noexcept {
    if (platform::ManualClock* clock = g_manual.load(std::memory_order_acquire))
        return clock->now();
    return systemMs();
}

DWORD GetTickCount() noexcept {
    return timeGetTime();
}

namespace platform {

void useManualClock(ManualClock* clock) noexcept {
    g_manual.store(clock, std::memory_order_release);
}

ManualClock* manualClock() noexcept {
    return g_manual.load(std::memory_order_acquire);
}

void sleepMs(DWORD ms) noexcept {
    if (ManualClock* clock = manualClock()) {
        clock->advance(ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace platform
