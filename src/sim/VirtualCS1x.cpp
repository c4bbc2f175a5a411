#include "sim/VirtualCS1x.h"

#include <algorithm>

namespace sim {

// The options are copied before they are moved into m_sim. The thread is the last member, so it
// starts when all it uses exists.
VirtualCS1x::VirtualCS1x(SimOptions options)
    : m_options(options), m_start(std::chrono::steady_clock::now()), m_sim(std::move(options)),
      m_thread([this](std::stop_token stop) { run(stop); }) {}

// The stop is requested before the signal so that the woken thread sees it. Without the signal, a
// thread with nothing queued would sleep on and join() would hang.
VirtualCS1x::~VirtualCS1x() {
    m_thread.request_stop();
    m_wake.signal();
    m_thread.join();
}

std::int64_t VirtualCS1x::nowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 m_start)
        .count();
}

bool VirtualCS1x::post(const BYTE* bytes, std::size_t length) noexcept {
    const std::size_t needed = (length + ChunkSize - 1) / ChunkSize;
    // With one producer the free room only grows while we look.
    if (needed > InboxChunks - m_inbox.size())
        return false;
    const std::int64_t now = nowMs();
    for (std::size_t at = 0; at < length; at += ChunkSize) {
        Chunk c;
        c.atMs = now;
        c.length = static_cast<std::uint8_t>(std::min(ChunkSize, length - at));
        std::copy_n(bytes + at, c.length, c.bytes.begin());
        m_inbox.push(c);
    }
    m_posted.fetch_add(needed, std::memory_order_release);
    m_wake.signal();
    return true;
}

void VirtualCS1x::setOutput(SynthOutput* output) {
    m_output.store(output, std::memory_order_release);
    std::lock_guard<std::mutex> wait(m_outputLock);
}

void VirtualCS1x::settle() {
    for (;;) {
        bool idle =
            m_handled.load(std::memory_order_acquire) == m_posted.load(std::memory_order_acquire) &&
            m_delivering.load(std::memory_order_acquire) == 0;
        // A message due later does not hold settle() up.
        if (idle) {
            std::lock_guard<std::mutex> lock(m_simLock);
            const auto next = m_sim.nextArrival();
            idle = !next || *next > nowMs();
        }
        if (idle)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void VirtualCS1x::run(std::stop_token stop) {
    std::vector<Simulator::Message> due;
    while (!stop.stop_requested()) {
        int timeoutMs = -1;
        {
            std::lock_guard<std::mutex> lock(m_simLock);
            if (const auto next = m_sim.nextArrival())
                timeoutMs = static_cast<int>(std::clamp<std::int64_t>(*next - nowMs(), 0, 1000));
        }
        if (timeoutMs != 0)
            m_wake.wait(timeoutMs);
        {
            std::lock_guard<std::mutex> lock(m_simLock);
            Chunk c;
            std::uint64_t taken = 0;
            while (m_inbox.pop(c)) {
                m_sim.feed(std::span<const BYTE>(c.bytes.data(), c.length), c.atMs);
                ++taken;
            }
            due = m_sim.takeArrived(nowMs());
            m_delivering.store(due.size(), std::memory_order_release);
            m_handled.fetch_add(taken, std::memory_order_release);
        }
        // One message at a time, so that detaching the output waits for one delivery only.
        for (const Simulator::Message& m : due) {
            std::lock_guard<std::mutex> lock(m_outputLock);
            if (SynthOutput* output = m_output.load(std::memory_order_acquire))
                output->deliver(m);
        }
        m_delivering.store(0, std::memory_order_release);
    }
}

} // namespace sim
