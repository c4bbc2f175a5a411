#include "platform/LoopbackBackend.h"

#include "platform/mmsystem.h"

#include <chrono>

namespace platform {
namespace {

std::int64_t nowUs() noexcept {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// One output and one input. The logs are sized at creation, so recording on the output worker
// never allocates.
struct LoopbackBackend::Port {
    struct Entry {
        std::int64_t timeUs;
        std::size_t offset;
        std::size_t length;
        MidiDue due;
    };
    std::vector<BYTE> bytes;
    std::vector<Entry> entries;
    std::atomic<std::size_t> entryCount{0};
    std::atomic<std::size_t> byteCount{0};
    // Index of the first entry that still counts after clearSent; the entries before it stay in
    // the log.
    std::atomic<std::size_t> firstEntry{0};
    std::atomic<bool> overflow{false};

    std::atomic<bool> outputIsOpen{false};
    std::atomic<MidiInputSink*> sink{nullptr};
    std::atomic<int> deliveries{0};
    std::atomic<MMRESULT> failOutputOpen{0};
    std::atomic<MMRESULT> failInputOpen{0};
    std::atomic<MMRESULT> failSends{0};
    std::atomic<std::size_t> refused{0};

    void record(const BYTE* data, std::size_t length, const MidiDue& due) noexcept {
        std::size_t n = entryCount.load(std::memory_order_relaxed);
        std::size_t at = byteCount.load(std::memory_order_relaxed);
        if (n >= entries.size() || at + length > bytes.size()) {
            overflow.store(true);
            return;
        }
        std::copy(data, data + length, bytes.begin() + static_cast<std::ptrdiff_t>(at));
        entries[n] = Entry{nowUs(), at, length, due};
        byteCount.store(at + length, std::memory_order_relaxed);
        entryCount.store(n + 1, std::memory_order_release);
    }

    // Hands a message to the open input, if any; safe against the input closing meanwhile.
    void deliver(const BYTE* data, std::size_t length) noexcept {
        // Counted before the sink is loaded. A closing input clears the sink first and then reads
        // the count, so either this call finds null or the close waits for it.
        deliveries.fetch_add(1);
        if (MidiInputSink* s = sink.load())
            s->receive(data, length);
        deliveries.fetch_sub(1);
    }
};

class LoopbackBackend::Output final : public MidiOutputDevice {
public:
    Output(Port& port, const Options& options, Port* echoTo)
        : m_port(port), m_options(options), m_echo(echoTo) {
        m_port.outputIsOpen.store(true);
        if (m_echo)
            m_joined.reserve(kLongestEcho);
    }
    ~Output() override { m_port.outputIsOpen.store(false); }

    MMRESULT send(const BYTE* bytes, std::size_t length) noexcept override {
        return sendAt(bytes, length, liveNow());
    }
    // Records the due time with the message; sends it now.
    MMRESULT sendAt(const BYTE* bytes, std::size_t length, const MidiDue& due) noexcept override {
        if (MMRESULT error = m_port.failSends.load()) {
            m_port.refused.fetch_add(1);
            return error;
        }
        m_port.record(bytes, length, due);
        if (m_echo)
            echo(bytes, length);
        return MMSYSERR_NOERROR;
    }
    unsigned wireBytesPerSecond() const noexcept override { return m_options.wireBytesPerSecond; }
    std::size_t maxChunk() const noexcept override { return m_options.maxChunk; }
    // Recording is a copy into logs sized at creation; an echo hands the message to the
    // input's sink, which never blocks or allocates either.
    bool sendNeverWaits() const noexcept override { return true; }

private:
    // An input delivers whole messages: the pieces of a SysEx longer than maxChunk are joined
    // again before they arrive (in room reserved at open, so the output worker never
    // allocates; a longer message is dropped).
    static constexpr std::size_t kLongestEcho = 1u << 16;
    void echo(const BYTE* bytes, std::size_t length) noexcept {
        // With nothing being joined, a short message or a complete SysEx goes straight through. F0
        // 01 02 followed by 03 F7 fails this test on its first piece, is collected, and arrives as
        // the five bytes F0 01 02 03 F7.
        if (m_joined.empty() && (length == 0 || bytes[0] != 0xF0 || bytes[length - 1] == 0xF7)) {
            m_echo->deliver(bytes, length);
            return;
        }
        if (m_joined.size() + length > kLongestEcho) {
            m_joined.clear();
            return;
        }
        m_joined.insert(m_joined.end(), bytes, bytes + length);
        if (bytes[length - 1] == 0xF7) {
            m_echo->deliver(m_joined.data(), m_joined.size());
            m_joined.clear();
        }
    }

    Port& m_port;
    // Refers to the backend's own options, not a copy.
    const Options& m_options;
    Port* m_echo;
    std::vector<BYTE> m_joined;
};

class LoopbackBackend::Input final : public MidiInputDevice {
public:
    Input(Port& port, MidiInputSink& sink) : m_port(port) { m_port.sink.store(&sink); }
    // Once this returns, the sink may be destroyed. It must not run inside that sink's receive,
    // since the delivery it waits for would be its own.
    ~Input() override {
        m_port.sink.store(nullptr);
        while (m_port.deliveries.load() != 0)
            std::this_thread::yield();
    }

private:
    Port& m_port;
};

LoopbackBackend::LoopbackBackend() : LoopbackBackend(Options{}) {}

LoopbackBackend::LoopbackBackend(Options options) : m_options(std::move(options)) {
    for (int i = 0; i < m_options.ports; ++i) {
        auto port = std::make_unique<Port>();
        port->bytes.resize(m_options.recordBytes);
        port->entries.resize(m_options.recordMessages);
        m_ports.push_back(std::move(port));
    }
    // Started last, because the worker looks up ports that must already exist.
    m_deliverer = std::thread([this] { deliverLoop(); });
}

// Messages still queued are discarded, as the worker checks the stop flag before the queue; a
// delivery already running is finished before join returns.
LoopbackBackend::~LoopbackBackend() {
    {
        std::lock_guard lock(m_injectMutex);
        m_stop = true;
    }
    m_injectCv.notify_all();
    m_deliverer.join();
}

LoopbackBackend::Port& LoopbackBackend::port(int index) const {
    // at throws std::out_of_range for a bad index; a negative one becomes a huge unsigned value
    // and is caught too.
    return *m_ports.at(static_cast<std::size_t>(index));
}

std::vector<std::string> LoopbackBackend::outputNames() {
    std::vector<std::string> names;
    for (int i = 0; i < m_options.ports; ++i)
        names.push_back(m_options.name + " Out " + std::to_string(i + 1));
    return names;
}

std::vector<std::string> LoopbackBackend::inputNames() {
    std::vector<std::string> names;
    for (int i = 0; i < m_options.ports; ++i)
        names.push_back(m_options.name + " In " + std::to_string(i + 1));
    return names;
}

std::unique_ptr<MidiOutputDevice> LoopbackBackend::openOutput(std::size_t index, MMRESULT& error) {
    Port& p = port(static_cast<int>(index));
    // The exchange uses up the armed failure, so the following open can succeed. It also sets
    // error to 0 when none was armed.
    if ((error = p.failOutputOpen.exchange(0)) != 0)
        return nullptr;
    if (p.outputIsOpen.load()) {
        error = MMSYSERR_ALLOCATED;
        return nullptr;
    }
    return std::make_unique<Output>(p, m_options, m_options.echo ? &p : nullptr);
}

std::unique_ptr<MidiInputDevice> LoopbackBackend::openInput(std::size_t index, MidiInputSink& sink,
                                                            MMRESULT& error) {
    Port& p = port(static_cast<int>(index));
    if ((error = p.failInputOpen.exchange(0)) != 0)
        return nullptr;
    if (p.sink.load()) {
        error = MMSYSERR_ALLOCATED;
        return nullptr;
    }
    return std::make_unique<Input>(p, sink);
}

std::vector<LoopbackBackend::Sent> LoopbackBackend::sent(int index) const {
    const Port& p = port(index);
    std::size_t n = p.entryCount.load(std::memory_order_acquire);
    std::vector<Sent> out;
    for (std::size_t i = p.firstEntry.load(); i < n; ++i) {
        const auto& e = p.entries[i];
        auto begin = p.bytes.begin() + static_cast<std::ptrdiff_t>(e.offset);
        out.push_back({e.timeUs,
                       std::vector<BYTE>(begin, begin + static_cast<std::ptrdiff_t>(e.length)),
                       e.due});
    }
    return out;
}

std::vector<BYTE> LoopbackBackend::sentBytes(int index) const {
    std::vector<BYTE> all;
    for (const auto& s : sent(index))
        all.insert(all.end(), s.bytes.begin(), s.bytes.end());
    return all;
}

void LoopbackBackend::clearSent(int index) {
    Port& p = port(index);
    // Moves the starting point without freeing log room, so the capacities cover the backend's
    // whole life. The overflow flag stays set as well.
    p.firstEntry.store(p.entryCount.load(std::memory_order_acquire));
}

bool LoopbackBackend::waitSent(std::size_t count, int ms, int index) const {
    const Port& p = port(index);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Counts from the last clear: with 5 entries logged and the start at 3, the count is 2.
    // Messages that did not fit the logs are not included.
    while (p.entryCount.load(std::memory_order_acquire) - p.firstEntry.load() < count) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

bool LoopbackBackend::recordOverflowed(int index) const {
    return port(index).overflow.load();
}

void LoopbackBackend::inject(const std::vector<BYTE>& message, int index) {
    // An exception thrown on the worker thread instead would end the process.
    port(index); // range check on the caller's thread
    {
        std::lock_guard lock(m_injectMutex);
        m_injectQueue.emplace_back(index, message);
    }
    m_injectCv.notify_all();
}

void LoopbackBackend::injectShort(BYTE status, BYTE data1, BYTE data2, int index) {
    unsigned length = shortMessageLength(status);
    std::vector<BYTE> message{status, data1, data2};
    // Trims unused data bytes: a length of 2 keeps status and data1. A length of 0 still sends the
    // status byte.
    message.resize(length ? length : 1);
    inject(message, index);
}

void LoopbackBackend::injectBurst(const std::vector<std::vector<BYTE>>& messages, int index) {
    port(index);
    {
        // One lock for the whole burst keeps messages from other threads out of its middle.
        std::lock_guard lock(m_injectMutex);
        for (const auto& m : messages)
            m_injectQueue.emplace_back(index, m);
    }
    m_injectCv.notify_all();
}

void LoopbackBackend::waitInjected() {
    std::unique_lock lock(m_injectMutex);
    // An empty queue is not enough, as the last message may have been taken out but still be in
    // delivery.
    m_injectCv.wait(lock, [this] { return m_injectQueue.empty() && m_injectBusy == 0; });
}

// The loopback's own thread: the "hardware" side that hands injected input to the driver.
void LoopbackBackend::deliverLoop() {
    std::unique_lock lock(m_injectMutex);
    for (;;) {
        m_injectCv.wait(lock, [this] { return m_stop || !m_injectQueue.empty(); });
        if (m_stop)
            return;
        auto [index, message] = std::move(m_injectQueue.front());
        m_injectQueue.pop_front();
        ++m_injectBusy;
        // Delivery runs unlocked, so other threads can inject meanwhile and the sink itself may
        // call inject.
        lock.unlock();
        port(index).deliver(message.data(), message.size());
        lock.lock();
        --m_injectBusy;
        // Wakes waitInjected, which shares this condition variable with the worker; hence
        // notify_all throughout.
        if (m_injectQueue.empty() && m_injectBusy == 0)
            m_injectCv.notify_all();
    }
}

bool LoopbackBackend::outputOpen(int index) const {
    return port(index).outputIsOpen.load();
}
bool LoopbackBackend::inputOpen(int index) const {
    // Turns false as soon as closing begins, possibly while a last delivery is still running.
    return port(index).sink.load() != nullptr;
}

void LoopbackBackend::failOutputOpen(MMRESULT error, int index) {
    port(index).failOutputOpen.store(error);
}
void LoopbackBackend::failInputOpen(MMRESULT error, int index) {
    port(index).failInputOpen.store(error);
}
std::size_t LoopbackBackend::refusedSends(int index) const {
    return port(index).refused.load();
}

void LoopbackBackend::failSends(MMRESULT error, int index) {
    port(index).failSends.store(error);
}

} // namespace platform
