// The settings' choice of the old spacing of short messages on the system's ports.

#include "platform/MidiBackend.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<bool> g_pacing{false};
}

void setShortMessagePacing(bool on) noexcept {
    g_pacing.store(on, std::memory_order_relaxed);
}

bool shortMessagePacing() noexcept {
    return g_pacing.load(std::memory_order_relaxed);
}

} // namespace platform
