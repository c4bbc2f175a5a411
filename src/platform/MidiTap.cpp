/*
 * Calls one listener on the sender's own thread through a shared atomic pointer, without locking.
 */
#include "platform/MidiTap.h"

#include <atomic>

namespace {
std::atomic<platform::MidiTap*> g_tap{nullptr};
}

void platform::setMidiTap(MidiTap* tap) noexcept {
    // Release pairs with the senders' acquire loads, so they see the tap fully constructed.
    g_tap.store(tap, std::memory_order_release);
}

void platform::tapShort(MidiDirection direction, DWORD message) noexcept {
    // Loaded once, so a concurrent detach cannot null the pointer between test and call.
    if (MidiTap* tap = g_tap.load(std::memory_order_acquire))
        tap->TapShort(direction, message);
}

void platform::tapLong(MidiDirection direction, const BYTE* data, std::size_t length) noexcept {
    if (MidiTap* tap = g_tap.load(std::memory_order_acquire))
        tap->TapLong(direction, data, length);
}
