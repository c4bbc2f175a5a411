#pragma once
// Internal: one open output device. A worker thread sends what the port queues, in order,
// paces SysEx to the device's wire speed and reports each played buffer through the callback.
// The worker runs at real-time priority when the system grants it, like the player's timer that
// feeds it: what the timer sends reaches the device without waiting behind other work. Where
// the device's send never waits, the timer sends a short message itself when nothing is queued
// before it, sparing the wake-up of the worker on every period.

#include "platform/BoundedQueue.h"
#include "platform/MidiBackend.h"
#include "platform/RealTime.h"
#include "platform/mmsystem.h"

#include <array>
#include <atomic>
#include <memory>
#include <thread>

namespace platform::internal {

class OutputDriver {
public:
    OutputDriver(std::unique_ptr<MidiOutputDevice> device, WORD handle, MidiCallback callback,
                 DWORD_PTR instance);
    // Stops the worker after it has sent what was queued.
    ~OutputDriver();
    OutputDriver(const OutputDriver&) = delete;
    OutputDriver& operator=(const OutputDriver&) = delete;

    // Safe from any thread; never blocks or allocates.
    MMRESULT shortMessage(DWORD message) noexcept;
    MMRESULT longMessage(MIDIHDR* header) noexcept;
    // Returns every queued buffer as played without sending it and silences sounding notes.
    // Waits for the worker. GUI thread.
    MMRESULT reset() noexcept;
    // True while SysEx buffers are queued or playing.
    bool buffersPending() const noexcept { return m_pendingLong.load() > 0; }
    // True when nothing is queued or being sent and the wire has carried the last byte.
    bool playedAll() const noexcept;
    // Bytes per second the device's wire carries; 0 when it is not paced. Any thread.
    unsigned wireBytesPerSecond() const noexcept { return m_device->wireBytesPerSecond(); }

private:
    struct Command {
        DWORD shortMessage;
        MIDIHDR* header; // nullptr for a short message
    };

    void run() noexcept;
    // True when the message went to the device on the calling thread.
    bool sendAtOnce(DWORD message) noexcept;
    void process(const Command& command) noexcept;
    void sendShort(DWORD message) noexcept;
    void sendLong(MIDIHDR* header) noexcept;
    void finish(MIDIHDR* header) noexcept;
    void silenceNotes() noexcept;
    bool waitForWire(std::size_t bytes) noexcept;
    void wake() noexcept;
    void callback(UINT message, DWORD_PTR p1) noexcept;

    std::unique_ptr<MidiOutputDevice> m_device;
    WORD m_handle;
    MidiCallback m_callback;
    DWORD_PTR m_instance;

    BoundedQueue<Command, 4096> m_queue;
    WakeSignal m_wake;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_resetting{false};
    std::atomic<std::uint32_t> m_resetRequest{0};
    std::atomic<std::uint32_t> m_resetDone{0};
    std::atomic<int> m_pendingLong{0};
    // Commands pushed and not yet sent to the end.
    std::atomic<int> m_queued{0};
    // A failure of the device, reported by the next send call.
    std::atomic<MMRESULT> m_deviceError{0};

    // When the wire is free again; written by the sender, read by playedAll.
    std::atomic<std::int64_t> m_wireFreeAtUs{0};

    // Whoever sends to the device holds the turn: the worker, or a time-critical caller that
    // found it free. Fixed at open: whether the device lets such a caller send.
    Turn m_sending;
    const bool m_sendAtOnce;

    // The holder of the turn only.
    std::array<std::array<bool, 128>, 16> m_sounding{};

    std::thread m_thread;
};

} // namespace platform::internal
