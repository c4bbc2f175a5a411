#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace {

std::atomic<platform::ManualClock*> g_manual{nullptr};

DWORD systemMs() noexcept {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<DWORD>(ms);
}

} // namespace

DWORD timeGetTime() noexcept {
    if (platform::ManualClock* clock = g_manual.load(std::memory_order_acquire))
        return clock->now();
    return systemMs();
}

DWORD GetTickCount() noexcept { return timeGetTime(); }

namespace platform {

void useManualClock(ManualClock* clock) noexcept { g_manual.store(clock, std::memory_order_release); }

ManualClock* manualClock() noexcept { return g_manual.load(std::memory_order_acquire); }

void sleepMs(DWORD ms) noexcept {
    if (ManualClock* clock = manualClock()) {
        clock->advance(ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace platform
