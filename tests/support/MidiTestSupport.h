#pragma once
// Helpers for tests that go through the MIDI device services: backends registered for the
// test's lifetime, devices found by name, a sink that collects what an input delivers, and
// waits that let posted messages flow.

#include "platform/LoopbackBackend.h"
#include "platform/Messages.h"
#include "platform/mmsystem.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// Lets the message loop run until `done` holds or `ms` real milliseconds pass, as the
// application's own loop would (not as a wait of a caller inside it).
inline bool pumpUntil(const std::function<bool()>& done, int ms = 3000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        platform::EventLoopTop top;
        platform::waitForMessages(5);
    }
    return true;
}

// Registers a backend while it lives; its devices are numbered after those registered before.
template <typename Backend> class ScopedBackend {
public:
    explicit ScopedBackend(std::shared_ptr<Backend> backend) : m_backend(std::move(backend)) {
        platform::addMidiBackend(m_backend);
    }
    ~ScopedBackend() { platform::removeMidiBackend(m_backend.get()); }
    ScopedBackend(const ScopedBackend&) = delete;
    ScopedBackend& operator=(const ScopedBackend&) = delete;

    Backend& operator*() const { return *m_backend; }
    Backend* operator->() const { return m_backend.get(); }
    const std::shared_ptr<Backend>& get() const { return m_backend; }

private:
    std::shared_ptr<Backend> m_backend;
};

// A loopback backend registered while it lives.
class ScopedLoopback : public ScopedBackend<platform::LoopbackBackend> {
public:
    explicit ScopedLoopback(platform::LoopbackBackend::Options options = {})
        : ScopedBackend(std::make_shared<platform::LoopbackBackend>(std::move(options))) {}
};

// The number of the output (or input) device with this product name, as the MIDI services
// list them; nothing when none has it.
inline std::optional<UINT> deviceNamed(bool output, const std::string& name) {
    const UINT count = output ? midiOutGetNumDevs() : midiInGetNumDevs();
    for (UINT i = 0; i < count; ++i) {
        if (output) {
            MIDIOUTCAPS caps{};
            if (midiOutGetDevCaps(i, &caps, sizeof caps) == MMSYSERR_NOERROR &&
                name == caps.szPname)
                return i;
        } else {
            MIDIINCAPS caps{};
            if (midiInGetDevCaps(i, &caps, sizeof caps) == MMSYSERR_NOERROR && name == caps.szPname)
                return i;
        }
    }
    return std::nullopt;
}

// An input sink that keeps what a device delivers, with the time it came, for the test thread
// to wait on. `holdAt(n)` keeps the delivery of the n-th message (1-based) running until the
// test calls `release()`: a receiver that is busy for as long as the test decides.
class CollectingSink final : public platform::MidiInputSink {
public:
    using Bytes = std::vector<BYTE>;
    using TimePoint = std::chrono::steady_clock::time_point;

    void receive(const BYTE* bytes, std::size_t length) noexcept override {
        inReceive.store(true);
        {
            std::unique_lock<std::mutex> lock(m_lock);
            if (m_messages.size() + 1 == m_holdAt) {
                m_holding = true;
                m_arrived.notify_all();
                m_arrived.wait(lock, [&] { return m_released; });
                m_holding = false;
            }
            m_messages.emplace_back(bytes, bytes + length);
            m_times.push_back(std::chrono::steady_clock::now());
        }
        m_arrived.notify_all();
        inReceive.store(false);
    }
    // Makes the delivery of message `n` wait for `release()`.
    void holdAt(std::size_t n) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_holdAt = n;
        m_released = false;
    }
    // Waits until the held delivery is running.
    bool waitUntilHolding(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_arrived.wait_for(lock, timeout, [&] { return m_holding; });
    }
    // Lets the held delivery finish.
    void release() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_released = true;
        }
        m_arrived.notify_all();
    }
    // Waits until `count` messages in all have arrived.
    bool waitFor(std::size_t count, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_arrived.wait_for(lock, timeout, [&] { return m_messages.size() >= count; });
    }
    // The next message not taken yet, waiting at most `timeoutMs`.
    std::optional<Bytes> next(int timeoutMs) {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return m_messages.size() > m_taken; }))
            return std::nullopt;
        return m_messages[m_taken++];
    }
    std::size_t count() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_messages.size();
    }
    std::vector<Bytes> messages() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_messages;
    }
    std::vector<TimePoint> times() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_times;
    }

    std::atomic<bool> inReceive{false};

private:
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::vector<Bytes> m_messages;
    std::vector<TimePoint> m_times;
    std::size_t m_taken = 0;
    std::size_t m_holdAt = 0;
    bool m_holding = false;
    bool m_released = false;
};

} // namespace testing_support
