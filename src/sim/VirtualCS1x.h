#pragma once
// A virtual CS1x on a thread of its own, for the in-process device and the cs1x-sim program.
// Bytes from the program go into a fixed-size lock-free inbox (post() never blocks or
// allocates, so the port's output worker may call it); the synthesizer's thread takes them,
// answers, and hands each message it sends, complete, to the attached output when it is due.

#include "sim/SimOptions.h"
#include "sim/Simulator.h"
#include "sim/WakeEvent.h"

#include "platform/BoundedQueue.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>

namespace sim {

// Where the synthesizer's messages go: one complete message per call, on the synthesizer's
// thread.
class SynthOutput {
public:
    virtual ~SynthOutput() = default;
    virtual void deliver(std::span<const BYTE> message) noexcept = 0;
};

class VirtualCS1x {
public:
    explicit VirtualCS1x(SimOptions options = {});
    // Stops the synthesizer's thread.
    ~VirtualCS1x();
    VirtualCS1x(const VirtualCS1x&) = delete;
    VirtualCS1x& operator=(const VirtualCS1x&) = delete;

    // Bytes from the program (a message or a piece of one). One producer thread at a time;
    // never blocks, locks or allocates. False when the inbox has no room for all of them (then
    // none is taken).
    bool post(const BYTE* bytes, std::size_t length) noexcept;

    // Attaches the receiver of the synthesizer's messages (nullptr: none; its messages are
    // then lost, as on an unplugged cable). No delivery to the one before starts once this is
    // called, and it returns when none runs. Any thread but the synthesizer's.
    void setOutput(SynthOutput* output);
    // Whether a receiver is attached; a detach that waits for its delivery counts as done.
    bool hasOutput() const noexcept { return m_output.load(std::memory_order_acquire) != nullptr; }

    // Runs `action(Simulator&)` under the synthesizer's lock: panel moves, looking at or
    // changing its memory. What the synthesizer sends then goes out as usual. Any thread but
    // the synthesizer's.
    template <typename Action> void withSimulator(Action&& action) {
        {
            std::lock_guard<std::mutex> lock(m_simLock);
            m_sim.panel([&](VirtualSynth&) { action(m_sim); }, nowMs());
        }
        m_wake.signal();
    }

    // Waits until the inbox is empty and every message due so far has been delivered.
    void settle();

    const SimOptions& options() const { return m_options; }

private:
    static constexpr std::size_t ChunkSize = 64;
    // Bytes as the device took them, with the time they reached the synthesizer's input: the
    // input judges its rate by that time, not by when this thread got round to them.
    struct Chunk {
        std::int64_t atMs;
        std::uint8_t length;
        std::array<BYTE, ChunkSize> bytes;
    };
    static constexpr std::size_t InboxChunks = 2048; // 128 KB

    void run(std::stop_token stop);
    std::int64_t nowMs() const;

    SimOptions m_options;
    std::chrono::steady_clock::time_point m_start;
    platform::BoundedQueue<Chunk, InboxChunks> m_inbox;
    WakeEvent m_wake;
    std::mutex m_simLock;
    Simulator m_sim;
    // Held during each delivery; the receiver itself is read under it, and set before it is
    // taken, so a detach never waits behind more than the delivery running.
    std::mutex m_outputLock;
    std::atomic<SynthOutput*> m_output{nullptr};
    std::atomic<std::uint64_t> m_posted{0};
    std::atomic<std::uint64_t> m_handled{0};
    std::atomic<std::size_t> m_delivering{0};
    std::jthread m_thread;
};

} // namespace sim
