// One contract for every backend behind the MIDI device services: the recording loopback, the
// built-in virtual CS1x and RtMidi on JACK (against an echoing peer of our own). Through the
// services' own API (midiOut*, midiIn*) each must deliver whole messages in order, split a SysEx
// over the input buffers at their size, hand a long SysEx on in pieces the device takes and
// join them again at the other end, pace SysEx to the device's wire, and deliver nothing once
// an input is closed.

#include "platform/LoopbackBackend.h"
#include "platform/Messages.h"
#include "platform/RealTime.h"
#include "platform/SystemMidi.h"
#include "platform/mmsystem.h"
#include "sim/Simulator.h"
#include "sim/VirtualCS1xBackend.h"
#include "support/JackTestSupport.h"
#include "support/MidiTestSupport.h"

#include "cs1x/Messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using Bytes = std::vector<BYTE>;
using Clock = std::chrono::steady_clock;

namespace {

// The speed of a MIDI cable: what a hardware port's wire takes (and what the pacing of the
// loopback and the virtual CS1x is set to here).
constexpr unsigned WireBytesPerSecond = 3125;

Bytes sysex(std::size_t length, BYTE seed) {
    Bytes m(length);
    m.front() = 0xF0;
    for (std::size_t i = 1; i + 1 < length; ++i)
        m[i] = static_cast<BYTE>((seed + i * 7) & 0x7F);
    m.back() = 0xF7;
    return m;
}

// What stands behind the device services for one run of the contract.
class Peer {
public:
    virtual ~Peer() = default;
    // The product names of the output and input devices the test opens.
    virtual std::string outputName() const = 0;
    virtual std::string inputName() const = 0;
    // What arrives at the input for `sent`, in order.
    virtual std::vector<Bytes> answersTo(const std::vector<Bytes>& sent) const = 0;
    // Messages the peer answers, mixed with short messages, with SysEx of several sizes.
    virtual std::vector<Bytes> probes() const = 0;
    // Messages of which at least one SysEx is longer than the device's largest piece.
    virtual std::vector<Bytes> longProbes() const = 0;
    // The largest piece the output device takes; what the device got, where it can tell.
    virtual std::size_t maxChunk() const = 0;
    virtual std::optional<std::vector<std::size_t>> piecesSent() const { return std::nullopt; }
    // How long the transport may take to join the devices after they opened.
    virtual bool needsSettling() const { return false; }
};

// An echo: what goes out comes back as it went.
class EchoPeer : public Peer {
public:
    std::vector<Bytes> answersTo(const std::vector<Bytes>& sent) const override { return sent; }
    std::vector<Bytes> probes() const override {
        std::vector<Bytes> out;
        for (int i = 0; i < 60; ++i) {
            if (i % 4 == 0)
                out.push_back(sysex(6 + static_cast<std::size_t>(i) * 3, BYTE(i)));
            else if (i % 4 == 1)
                out.push_back({BYTE(0xC0 | (i % 16)), BYTE(i)});
            else
                out.push_back({BYTE(0x90 | (i % 16)), BYTE(i % 128), BYTE(1 + i % 127)});
        }
        return out;
    }
    std::vector<Bytes> longProbes() const override {
        return {{0x90, 60, 100}, sysex(maxChunk() * 2 + 5, 3), {0x80, 60, 0}};
    }
};

class LoopbackPeer final : public EchoPeer {
public:
    static constexpr std::size_t Chunk = 7;
    LoopbackPeer()
        : m_backend(std::make_shared<platform::LoopbackBackend>(
              platform::LoopbackBackend::Options{.name = "Contract loop",
                                                 .echo = true,
                                                 .wireBytesPerSecond = WireBytesPerSecond,
                                                 .maxChunk = Chunk})) {}
    std::string outputName() const override { return m_backend->outputNames().at(0); }
    std::string inputName() const override { return m_backend->inputNames().at(0); }
    std::size_t maxChunk() const override { return Chunk; }
    std::optional<std::vector<std::size_t>> piecesSent() const override {
        std::vector<std::size_t> sizes;
        for (const auto& s : m_backend->sent())
            sizes.push_back(s.bytes.size());
        return sizes;
    }

private:
    testing_support::ScopedBackend<platform::LoopbackBackend> m_backend;
};

// RtMidi on JACK; the peer is a pair of JACK ports of our own that sends back what it gets.
class JackEchoPeer final : public EchoPeer, private platform::MidiInputSink {
public:
    JackEchoPeer()
        : m_client(testing_support::uniqueJackName("contract")),
          m_ports(platform::MidiSystem::Jack, m_client, "loop", *this),
          m_backend(platform::makeSystemMidiBackend(platform::MidiSystem::Jack)) {
        m_ready.store(true);
    }
    std::string outputName() const override { return m_client + ":loop in"; }
    std::string inputName() const override { return m_client + "-out:loop out"; }
    std::size_t maxChunk() const override { return 4000; }
    bool needsSettling() const override { return true; }

private:
    void receive(const BYTE* bytes, std::size_t length) noexcept override {
        if (m_ready.load())
            m_ports.send(bytes, length);
    }
    std::atomic<bool> m_ready{false};
    const std::string m_client;
    platform::VirtualMidiPorts m_ports;
    testing_support::ScopedBackend<platform::MidiBackend> m_backend;
};

// The built-in virtual CS1x: what comes back is what a plain simulator answers to the same
// bytes.
class VirtualCS1xPeer final : public Peer {
public:
    VirtualCS1xPeer() : m_backend(sim::makeVirtualCS1xBackend(m_options)) {}
    std::string outputName() const override { return sim::VirtualCS1xName; }
    std::string inputName() const override { return sim::VirtualCS1xName; }
    std::vector<Bytes> answersTo(const std::vector<Bytes>& sent) const override {
        sim::Simulator model(m_options);
        for (const Bytes& m : sent)
            model.feed(m);
        return model.takeAll();
    }
    std::vector<Bytes> probes() const override {
        std::vector<Bytes> out;
        for (int item : {0, 1, 64, 127}) {
            for (int block : {0x00, 0x30, 0x50}) {
                const auto r = cs1x::dumpRequest(item, block, cs1x::RequestPhase::CommonBlocks);
                out.emplace_back(r.begin(), r.end());
                out.push_back({0x90, BYTE(item & 0x7F), 64});
            }
            const auto layer = cs1x::dumpRequest(item, 2, cs1x::RequestPhase::Layers);
            out.emplace_back(layer.begin(), layer.end());
        }
        return out;
    }
    // The synthesizer takes a message whole; a stored dump comes back as it was sent.
    std::vector<Bytes> longProbes() const override {
        sim::Simulator model(m_options);
        const auto request = cs1x::dumpRequest(2, 1, cs1x::RequestPhase::Layers);
        model.feed(Bytes(request.begin(), request.end()));
        Bytes dump = model.takeAll().at(0);
        dump[12] = static_cast<BYTE>((dump[12] + 1) & 0x7F); // another value...
        BYTE sum = 0;
        for (std::size_t i = 4; i + 2 < dump.size(); ++i)
            sum = static_cast<BYTE>(sum + dump[i]);
        dump[dump.size() - 2] = static_cast<BYTE>((128 - (sum & 0x7F)) & 0x7F); // ...in balance
        return {dump, Bytes(request.begin(), request.end())};
    }
    std::size_t maxChunk() const override { return 1u << 30; }

private:
    static sim::SimOptions paced() {
        sim::SimOptions o;
        o.wireBytesPerSecond = WireBytesPerSecond;
        return o;
    }
    const sim::SimOptions m_options = paced();
    testing_support::ScopedBackend<sim::VirtualCS1xBackend> m_backend;
};

struct Way {
    std::string name;
    // The peer, or nullptr with `skip` set when this way cannot run here.
    std::function<std::unique_ptr<Peer>(std::string& skip)> make;
};

void PrintTo(const Way& way, std::ostream* os) {
    *os << way.name;
}

// A device pair opened through the MIDI services, with every callback recorded.
class Ports {
public:
    Ports(const Peer& peer, std::size_t inputBufferSize, std::size_t inputBuffers)
        : m_buffers(inputBuffers, std::vector<char>(inputBufferSize)), m_headers(inputBuffers) {
        const auto outId = testing_support::deviceNamed(true, peer.outputName());
        const auto inId = testing_support::deviceNamed(false, peer.inputName());
        if (!outId || !inId)
            throw std::runtime_error("the devices " + peer.outputName() + " / " + peer.inputName() +
                                     " are not listed");
        const DWORD_PTR self = reinterpret_cast<DWORD_PTR>(this);
        if (MMRESULT e = midiOutOpen(&m_out, *outId, &Ports::callback, self, CALLBACK_FUNCTION))
            throw std::runtime_error("midiOutOpen: " + std::to_string(e));
        if (MMRESULT e = midiInOpen(&m_in, *inId, &Ports::callback, self, CALLBACK_FUNCTION)) {
            midiOutClose(m_out);
            throw std::runtime_error("midiInOpen: " + std::to_string(e));
        }
        m_inOpen = true;
        for (std::size_t i = 0; i < inputBuffers; ++i) {
            MIDIHDR& h = m_headers[i];
            h.lpData = m_buffers[i].data();
            h.dwBufferLength = static_cast<DWORD>(inputBufferSize);
            midiInPrepareHeader(m_in, &h, sizeof h);
            midiInAddBuffer(m_in, &h, sizeof h);
        }
        midiInStart(m_in);
    }
    ~Ports() {
        closeInput();
        midiOutReset(m_out);
        waitAllSent(5000);
        for (MIDIHDR& h : m_sent)
            midiOutUnprepareHeader(m_out, &h, sizeof h);
        midiOutClose(m_out);
    }
    Ports(const Ports&) = delete;
    Ports& operator=(const Ports&) = delete;

    void send(const Bytes& m) {
        if (m[0] != 0xF0) {
            DWORD packed = m[0];
            for (std::size_t i = 1; i < m.size(); ++i)
                packed |= DWORD(m[i]) << (8 * i);
            midiOutShortMsg(m_out, packed);
            return;
        }
        m_sentData.emplace_back(m.begin(), m.end());
        MIDIHDR& h = m_sent.emplace_back();
        h.lpData = m_sentData.back().data();
        h.dwBufferLength = static_cast<DWORD>(m.size());
        midiOutPrepareHeader(m_out, &h, sizeof h);
        ++m_longSent;
        midiOutLongMsg(m_out, &h, sizeof h);
    }
    void sendAll(const std::vector<Bytes>& messages) {
        for (const Bytes& m : messages)
            send(m);
    }

    // Waits until `count` messages have arrived (or `ms` passed); returns them all.
    std::vector<Bytes> waitReceived(std::size_t count, int ms) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait_for(lock, std::chrono::milliseconds(ms),
                           [&] { return m_received.size() >= count; });
        return m_received;
    }
    // Waits up to `ms` until one more message than now has arrived; returns them all.
    std::vector<Bytes> waitForMore(int ms) {
        std::unique_lock<std::mutex> lock(m_lock);
        const std::size_t before = m_received.size();
        m_changed.wait_for(lock, std::chrono::milliseconds(ms),
                           [&] { return m_received.size() > before; });
        return m_received;
    }
    std::vector<Bytes> takeReceived() {
        std::lock_guard<std::mutex> lock(m_lock);
        auto r = std::move(m_received);
        m_received.clear();
        m_pieces.clear();
        return r;
    }
    std::vector<std::size_t> pieces() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_pieces;
    }
    // Waits until every SysEx sent so far is reported done.
    bool waitAllSent(int ms) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(ms),
                                  [&] { return m_done == m_longSent; });
    }

    void closeInput() {
        if (!m_inOpen)
            return;
        midiInReset(m_in);
        for (MIDIHDR& h : m_headers)
            midiInUnprepareHeader(m_in, &h, sizeof h);
        midiInClose(m_in);
        m_inOpen = false;
        m_closed.store(true);
    }
    int deliveriesAfterClose() const { return m_afterClose.load(); }
    int deliveries() const { return m_deliveries.load(); }

private:
    static void callback(WORD, UINT message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR) {
        reinterpret_cast<Ports*>(instance)->record(message, p1);
    }
    void record(UINT message, DWORD_PTR p1) {
        if (message != MIM_DATA && message != MIM_LONGDATA && message != MOM_DONE)
            return;
        if (message != MOM_DONE && m_closed.load())
            m_afterClose.fetch_add(1);
        std::lock_guard<std::mutex> lock(m_lock);
        if (message == MOM_DONE) {
            ++m_done;
        } else if (message == MIM_DATA) {
            m_deliveries.fetch_add(1);
            const BYTE status = BYTE(p1);
            const std::size_t length = (status & 0xE0) == 0xC0 ? 2 : 3;
            Bytes m(length);
            for (std::size_t i = 0; i < length; ++i)
                m[i] = BYTE(p1 >> (8 * i));
            m_received.push_back(std::move(m));
        } else {
            m_deliveries.fetch_add(1);
            const auto* h = reinterpret_cast<const MIDIHDR*>(p1);
            if (h->dwBytesRecorded == 0)
                return; // a buffer given back by the reset
            m_pieces.push_back(h->dwBytesRecorded);
            m_partial.insert(m_partial.end(), h->lpData, h->lpData + h->dwBytesRecorded);
            if (m_partial.back() == 0xF7) {
                m_received.push_back(std::move(m_partial));
                m_partial.clear();
            }
        }
        m_changed.notify_all();
    }

    HMIDIOUT m_out = 0;
    HMIDIIN m_in = 0;
    bool m_inOpen = false;
    std::vector<std::vector<char>> m_buffers;
    std::vector<MIDIHDR> m_headers;
    std::deque<std::vector<char>> m_sentData;
    std::deque<MIDIHDR> m_sent;
    std::size_t m_longSent = 0;

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Bytes> m_received;
    Bytes m_partial;
    std::vector<std::size_t> m_pieces;
    std::size_t m_done = 0;
    std::atomic<bool> m_closed{false};
    std::atomic<int> m_afterClose{0};
    std::atomic<int> m_deliveries{0};
};

class BackendContract : public ::testing::TestWithParam<Way> {
protected:
    void SetUp() override {
        std::string skip;
        peer = GetParam().make(skip);
        if (!peer)
            GTEST_SKIP() << skip;
    }
    // Opens the pair; on a transport that joins its ports a little after they open, waits
    // until messages make the round trip.
    std::unique_ptr<Ports> open(std::size_t bufferSize = 1024, std::size_t buffers = 256) {
        auto ports = std::make_unique<Ports>(*peer, bufferSize, buffers);
        if (peer->needsSettling()) {
            auto latest = [&](int ms) {
                int probe = -1;
                for (const Bytes& m : ports->waitForMore(ms))
                    probe = std::max(probe, testing_support::jackProbeNumber(m));
                return probe;
            };
            EXPECT_TRUE(testing_support::settleJackConnection(
                [&](int n) { ports->send(testing_support::jackProbe(n)); }, latest));
            ports->takeReceived();
        }
        return ports;
    }
    std::unique_ptr<Peer> peer;
};

TEST_P(BackendContract, WholeMessagesArriveInOrder) {
    auto ports = open();
    const auto sent = peer->probes();
    const auto want = peer->answersTo(sent);
    ASSERT_FALSE(want.empty());
    ports->sendAll(sent);
    const auto got = ports->waitReceived(want.size(), 20000);
    EXPECT_EQ(got, want);
}

TEST_P(BackendContract, ASysExIsSplitAtTheInputBufferSize) {
    constexpr std::size_t BufferSize = 16;
    auto ports = open(BufferSize, 512);
    std::vector<Bytes> sent;
    for (const Bytes& m : peer->probes())
        if (m[0] == 0xF0)
            sent.push_back(m);
    const auto want = peer->answersTo(sent);
    ports->sendAll(sent);
    ASSERT_EQ(ports->waitReceived(want.size(), 20000), want);
    std::vector<std::size_t> expected;
    for (const Bytes& m : want) {
        for (std::size_t left = m.size(); left > 0; left -= std::min(left, BufferSize))
            expected.push_back(std::min(left, BufferSize));
    }
    EXPECT_EQ(ports->pieces(), expected) << "every buffer but a message's last is full";
}

TEST_P(BackendContract, ALongSysExGoesInPiecesTheDeviceTakesAndArrivesWhole) {
    auto ports = open();
    const auto sent = peer->longProbes();
    const auto want = peer->answersTo(sent);
    ports->sendAll(sent);
    EXPECT_EQ(ports->waitReceived(want.size(), 20000), want);
    if (const auto pieces = peer->piecesSent()) {
        std::size_t longest = 0;
        for (const Bytes& m : sent)
            longest = std::max(longest, m.size());
        ASSERT_GT(longest, peer->maxChunk());
        std::size_t total = 0;
        for (std::size_t n : *pieces) {
            EXPECT_LE(n, peer->maxChunk());
            total += n;
        }
        std::size_t sentBytes = 0;
        for (const Bytes& m : sent)
            sentBytes += m.size();
        EXPECT_EQ(total, sentBytes);
    }
}

TEST_P(BackendContract, SysExIsPacedToTheWire) {
    auto ports = open();
    const Bytes message = sysex(WireBytesPerSecond / 5, 1); // a fifth of a second on the wire
    const auto start = Clock::now();
    ports->send(message);
    ports->send(message);
    ASSERT_TRUE(ports->waitAllSent(10000));
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // Each piece goes out only when the one before is off the wire, so the last is handed on
    // no sooner than the wire takes for everything before it.
    const long before =
        static_cast<long>(2 * message.size() - std::min(message.size(), peer->maxChunk()));
    EXPECT_GE(ms, before * 1000 / WireBytesPerSecond - 20);
    // The ports close only when nothing is on its way any more.
    EXPECT_EQ(ports->waitReceived(peer->answersTo({message, message}).size(), 5000).size(),
              peer->answersTo({message, message}).size());
}

TEST_P(BackendContract, NothingIsDeliveredOnceTheInputIsClosed) {
    auto ports = open();
    // Keeps the input busy while it closes.
    const auto probes = peer->probes();
    for (int round = 0; round < 5; ++round)
        ports->sendAll(probes);
    ports->waitReceived(1, 5000);
    ports->closeInput();
    const int atClose = ports->deliveries();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(ports->deliveriesAfterClose(), 0);
    EXPECT_EQ(ports->deliveries(), atClose);
    EXPECT_GT(atClose, 0);
    // The peer goes only when it has nothing left to answer.
    EXPECT_TRUE(ports->waitAllSent(20000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// The player's timer sends a short message itself where the device allows it, the window
// thread's messages go through the output worker: both streams arrive whole, each in its order,
// and the device is never entered by two threads at once (ThreadSanitizer sees the loopback's
// logs).
TEST_P(BackendContract, ATimeCriticalSenderAndTheWindowThreadEachKeepTheirOrder) {
    const Bytes probe{0xB0, 0x01, 0x02};
    if (peer->answersTo({probe}) != std::vector<Bytes>{probe})
        GTEST_SKIP() << "the peer does not echo";
    auto ports = open();
    constexpr int kTimed = 300;
    constexpr int kWindow = 200;
    auto controller = [](BYTE channel, int i) {
        return Bytes{BYTE(0xB0 | channel), BYTE(i >> 7), BYTE(i & 0x7F)};
    };
    std::vector<Bytes> timedSent, windowSent;
    for (int i = 0; i < kTimed; ++i)
        timedSent.push_back(controller(0, i));
    for (int i = 0; i < kWindow; ++i)
        windowSent.push_back(i % 25 == 24 ? sysex(12, BYTE(i)) : controller(1, i));

    std::thread timed([&] {
        platform::internal::enterRealTime();
        for (int i = 0; i < kTimed; ++i) {
            ports->send(timedSent[std::size_t(i)]); // a short message: the port only
            if (i % 6 == 5)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (const Bytes& m : windowSent) {
        ports->send(m);
        std::this_thread::sleep_for(std::chrono::microseconds(700));
    }
    timed.join();
    const auto got = ports->waitReceived(timedSent.size() + windowSent.size(), 20000);
    std::vector<Bytes> timedGot, windowGot;
    for (const Bytes& m : got)
        (m[0] == 0xB0 ? timedGot : windowGot).push_back(m);
    EXPECT_EQ(timedGot, timedSent);
    EXPECT_EQ(windowGot, windowSent);
}

INSTANTIATE_TEST_SUITE_P(Backends, BackendContract,
                         ::testing::Values(Way{"Loopback",
                                               [](std::string&) -> std::unique_ptr<Peer> {
                                                   return std::make_unique<LoopbackPeer>();
                                               }},
                                           Way{"VirtualCS1x",
                                               [](std::string&) -> std::unique_ptr<Peer> {
                                                   return std::make_unique<VirtualCS1xPeer>();
                                               }},
                                           Way{"RtMidiJack",
                                               [](std::string& skip) -> std::unique_ptr<Peer> {
                                                   skip = testing_support::jackUnavailableReason();
                                                   if (!skip.empty())
                                                       return nullptr;
                                                   return std::make_unique<JackEchoPeer>();
                                               }}),
                         [](const auto& info) { return info.param.name; });

} // namespace
