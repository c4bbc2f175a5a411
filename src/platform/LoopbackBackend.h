#pragma once
// A recording loopback device pair for tests: every byte sent to an output is recorded with a
// monotonic time stamp, and tests inject input (short messages, SysEx, bursts) that arrives on
// the loopback's own thread as from real hardware. In echo mode what is sent to output k also
// arrives at input k.

#include "platform/MidiBackend.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class LoopbackBackend final : public MidiBackend {
public:
    struct Options {
        std::string name = "Loopback";
        int ports = 1;
        bool echo = false;
        unsigned wireBytesPerSecond = 0; // 0: no pacing
        std::size_t maxChunk = 1u << 30;
        std::size_t recordBytes = 1u << 22;    // capacity of each output's byte log
        std::size_t recordMessages = 1u << 18; // capacity of each output's message log
    };

    struct Sent {
        std::int64_t timeUs; // steady clock, microseconds
        std::vector<BYTE> bytes;
        MidiDue due; // the time the message was due, as the sender gave it
    };

    LoopbackBackend();
    explicit LoopbackBackend(Options options);
    ~LoopbackBackend() override;

    std::vector<std::string> outputNames() override;
    std::vector<std::string> inputNames() override;
    std::unique_ptr<MidiOutputDevice> openOutput(std::size_t index, MMRESULT& error) override;
    std::unique_ptr<MidiInputDevice> openInput(std::size_t index, MidiInputSink& sink,
                                               MMRESULT& error) override;

    // What reached output `port` since the last clearSent, one entry per send call.
    std::vector<Sent> sent(int port = 0) const;
    // The same as one byte string.
    std::vector<BYTE> sentBytes(int port = 0) const;
    void clearSent(int port = 0);
    // Waits up to `ms` real milliseconds until at least `count` messages were recorded.
    bool waitSent(std::size_t count, int ms, int port = 0) const;
    // True when something was sent that did not fit the logs.
    bool recordOverflowed(int port = 0) const;

    // Queues one complete message for input `port`; it arrives on the loopback's thread.
    void inject(const std::vector<BYTE>& message, int port = 0);
    void injectShort(BYTE status, BYTE data1 = 0, BYTE data2 = 0, int port = 0);
    void injectBurst(const std::vector<std::vector<BYTE>>& messages, int port = 0);
    // Waits until every injected message has been delivered (or dropped: input not open).
    void waitInjected();

    bool outputOpen(int port = 0) const;
    bool inputOpen(int port = 0) const;
    // Failure seams: the next open of the port fails with `error`; sends fail with `error`.
    void failOutputOpen(MMRESULT error, int port = 0);
    void failInputOpen(MMRESULT error, int port = 0);
    void failSends(MMRESULT error, int port = 0);
    // How many sends the failure seam has refused so far.
    std::size_t refusedSends(int port = 0) const;

private:
    struct Port;
    class Output;
    class Input;
    void deliverLoop();
    Port& port(int index) const;

    Options m_options;
    std::vector<std::unique_ptr<Port>> m_ports;

    std::mutex m_injectMutex;
    std::condition_variable m_injectCv;
    std::deque<std::pair<int, std::vector<BYTE>>> m_injectQueue;
    std::size_t m_injectBusy = 0;
    bool m_stop = false;
    std::thread m_deliverer;
};

} // namespace platform
