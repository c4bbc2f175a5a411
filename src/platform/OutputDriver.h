#pragma once
// Internal: one open output device. A worker thread sends what the port queues, in order,
// paces SysEx to the device's wire speed and reports each played buffer through the callback.
// The worker runs at real-time priority when the system grants it, like the player's timer that
// feeds it: what the timer sends reaches the device without waiting behind other work. Where
// the device's send never waits, the timer sends a short message itself when nothing is queued
// before it, sparing the wake-up of the worker on every period.
//
// Nothing is lost on the way: a message the device has no room for waits, and everything
// behind it with it, until the device takes it; a reset sends the short messages queued before
// it and returns the SysEx buffers unplayed, as the services' reset does, and nothing sent
// during it is dropped. Only a device that is gone loses what was queued for it; the driver
// then says how many messages were lost (MOM_LOST through the callback) and refuses everything
// sent afterwards with the device's error.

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
    // Stops the worker after it has sent what was queued and the device has played it.
    ~OutputDriver();
    OutputDriver(const OutputDriver&) = delete;
    OutputDriver& operator=(const OutputDriver&) = delete;

    // Safe from any thread; never blocks or allocates. MIDIERR_NOTREADY only when the queue
    // itself is full (the device has taken nothing for a long time): the caller keeps the
    // message. The device's error once it is gone.
    MMRESULT shortMessage(DWORD message, const MidiDue& due) noexcept;
    MMRESULT longMessage(MIDIHDR* header, const MidiDue& due) noexcept;
    // Returns every SysEx buffer queued before it as played without sending it (the short
    // messages queued before it still go out) and silences sounding notes. Waits for the
    // worker. GUI thread.
    MMRESULT reset() noexcept;
    // True while SysEx buffers are queued or playing.
    bool buffersPending() const noexcept { return m_pendingLong.load() > 0; }
    // True when nothing is queued or being sent, the wire has carried the last byte and the
    // device has let go of everything.
    bool playedAll() const noexcept;
    // Bytes per second the device's wire carries; 0 when it is not paced. Any thread.
    unsigned wireBytesPerSecond() const noexcept { return m_device->wireBytesPerSecond(); }
    // Whether the device's far end is still there. GUI thread.
    bool connected() const noexcept { return m_device->connected(); }

    // The queue's length: what may wait for a device that is full.
    static constexpr std::size_t kQueueLength = 16384;

private:
    enum class Op : BYTE { Short, Long, Reset };
    struct Command {
        Op op;
        DWORD shortMessage;
        MIDIHDR* header;
        MidiDue due;
    };

    void run() noexcept;
    // True when the message went to the device (or waits for it in order) from the calling
    // thread.
    bool sendAtOnce(DWORD message, const MidiDue& due) noexcept;
    bool push(const Command& command) noexcept;
    void process(const Command& command) noexcept;
    void sendShort(DWORD message, const MidiDue& due) noexcept;
    void sendLong(MIDIHDR* header, const MidiDue& due) noexcept;
    // Hands one message to the device, waiting while it has no room. False when the device is
    // gone (the message is counted lost) or, for a SysEx piece, when a reset stops the rest.
    bool deliver(const BYTE* bytes, std::size_t length, const MidiDue& due,
                 bool stopOnReset) noexcept;
    void noteSounding(const BYTE* bytes) noexcept;
    void finish(MIDIHDR* header) noexcept;
    void silenceNotes() noexcept;
    void waitForWire(std::size_t bytes, unsigned rate) noexcept;
    MidiDue onTheWire(const MidiDue& due, unsigned length, unsigned rate) noexcept;
    bool resetPending() const noexcept { return m_resetsQueued.load() != m_resetsDone.load(); }
    void markGone(MMRESULT error) noexcept;
    void reportLost() noexcept;
    void wake() noexcept;
    void callback(UINT message, DWORD_PTR p1) noexcept;

    std::unique_ptr<MidiOutputDevice> m_device;
    WORD m_handle;
    MidiCallback m_callback;
    DWORD_PTR m_instance;

    BoundedQueue<Command, kQueueLength> m_queue;
    WakeSignal m_wake;
    std::atomic<bool> m_stop{false};
    // Resets asked for and carried out; a reset is pending while they differ.
    std::atomic<std::uint32_t> m_resetsQueued{0};
    std::atomic<std::uint32_t> m_resetsDone{0};
    std::atomic<int> m_pendingLong{0};
    // Commands pushed and not yet sent to the end.
    std::atomic<int> m_queued{0};
    // The device's error once it is gone; 0 while it takes messages.
    std::atomic<MMRESULT> m_goneError{0};
    // Messages given up for a gone device and not reported yet.
    std::atomic<std::size_t> m_lost{0};

    // When the wire is free again; written by the sender, read by playedAll.
    std::atomic<std::int64_t> m_wireFreeAtUs{0};

    // Whoever sends to the device holds the turn: the worker, or a time-critical caller that
    // found it free. Fixed at open: whether the device lets such a caller send.
    Turn m_sending;
    const bool m_sendAtOnce;

    // The holder of the turn only: the notes sounding, and the moment (monotonicUs) the spaced
    // short messages placed so far leave the wire.
    std::array<std::array<bool, 128>, 16> m_sounding{};
    std::int64_t m_wireDueUs = 0;

    std::thread m_thread;
};

} // namespace platform::internal
