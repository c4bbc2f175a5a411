#pragma once
// Helpers for tests that go through the MIDI device services: a loopback device registered for
// the test's lifetime, and waits that let posted messages flow.

#include "platform/LoopbackBackend.h"
#include "platform/Messages.h"

#include <chrono>
#include <functional>
#include <memory>

namespace testing_support {

// Lets the message loop run until `done` holds or `ms` real milliseconds pass.
inline bool pumpUntil(const std::function<bool()>& done, int ms = 3000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        platform::waitForMessages(5);
    }
    return true;
}

// Registers a loopback backend while it lives; its devices are the only ones.
class ScopedLoopback {
public:
    explicit ScopedLoopback(platform::LoopbackBackend::Options options = {})
        : m_backend(std::make_shared<platform::LoopbackBackend>(std::move(options))) {
        platform::addMidiBackend(m_backend);
    }
    ~ScopedLoopback() { platform::removeMidiBackend(m_backend.get()); }
    ScopedLoopback(const ScopedLoopback&) = delete;
    ScopedLoopback& operator=(const ScopedLoopback&) = delete;

    platform::LoopbackBackend& operator*() const { return *m_backend; }
    platform::LoopbackBackend* operator->() const { return m_backend.get(); }

private:
    std::shared_ptr<platform::LoopbackBackend> m_backend;
};

} // namespace testing_support
