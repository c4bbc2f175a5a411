#include "platform/Clock.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <thread>

namespace {

std::atomic<platform::ManualClock*> g_manual{nullptr};

// The monotonic clock, the one on whose whole milliseconds the multimedia timer's deadlines lie
// (and the steady clock that time stamps count in).
std::int64_t systemUs() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

} // namespace

DWORD timeGetTime() noexcept {
    if (platform::ManualClock* clock = g_manual.load(std::memory_order_acquire))
        return clock->now();
    return static_cast<DWORD>(systemUs() / 1000);
}

DWORD GetTickCount() noexcept {
    return timeGetTime();
}

namespace platform {

std::int64_t monotonicUs() noexcept {
    if (ManualClock* clock = g_manual.load(std::memory_order_acquire))
        return std::int64_t(clock->now()) * 1000;
    return systemUs();
}

std::int64_t msToMonotonicUs(DWORD ms) noexcept {
    const std::int64_t nowUs = monotonicUs();
    const auto nowMs = static_cast<DWORD>(nowUs / 1000);
    const auto behind = static_cast<std::int32_t>(nowMs - ms);
    return (nowUs / 1000 - behind) * 1000;
}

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
