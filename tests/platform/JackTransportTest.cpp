// Through a real MIDI transport: JACK on its dummy driver. A peer of our own echoes what it
// receives; the ports send 1,000 mixed messages out and take them back in, in order.

#include "midi/TMidiEvent.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "platform/Clock.h"
#include "platform/RealTime.h"
#include "platform/SystemMidi.h"
#include "platform/mmsystem.h"
#include "support/JackTestSupport.h"
#include "support/JackTimedPeer.h"
#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

using Bytes = std::vector<BYTE>;
using testing_support::jackProbe;
using testing_support::jackProbeNumber;
using testing_support::jackUnavailableReason;
using testing_support::pumpUntil;
using testing_support::settleJackConnection;
using testing_support::uniqueJackName;

namespace {

class Echo : public platform::MidiInputSink {
public:
    void receive(const BYTE* bytes, std::size_t length) noexcept override {
        if (platform::VirtualMidiPorts* p = ports.load())
            p->send(bytes, length);
    }
    // Set after the ports exist, while JACK may already deliver.
    std::atomic<platform::VirtualMidiPorts*> ports{nullptr};
};

TEST(JackTransport, ThousandMixedMessagesOutAndBackInOrder) {
    if (std::string why = jackUnavailableReason(); !why.empty())
        GTEST_SKIP() << why;
    Echo echo;
    const std::string client = uniqueJackName("echo");
    platform::VirtualMidiPorts peer(platform::MidiSystem::Jack, client, "loop", echo);
    echo.ports.store(&peer);
    testing_support::ScopedBackend<platform::MidiBackend> jack(
        platform::makeSystemMidiBackend(platform::MidiSystem::Jack));

    TMidiOutput out;
    TMidiInput in;
    const auto outId = testing_support::deviceNamed(true, client + ":loop in");
    const auto inId = testing_support::deviceNamed(false, client + "-out:loop out");
    ASSERT_TRUE(outId) << "the peer's input port is not listed";
    ASSERT_TRUE(inId) << "the peer's output port is not listed";
    out.SetDeviceID(static_cast<int>(*outId));
    in.SetDeviceID(static_cast<int>(*inId));
    ASSERT_TRUE(out.Open()) << out.ErrorText(out.LastError);
    ASSERT_TRUE(in.Open()) << in.ErrorText(in.LastError);
    std::vector<Bytes> received;
    in.OnMidiInput = [&](TMidiInput* p) {
        while (auto e = p->ReadEvent()) {
            if (e->Status == 0xF0)
                received.emplace_back(e->SysExData.get(), e->SysExData.get() + e->SysExLength);
            else
                received.push_back({e->Status, e->Data1, e->Data2});
        }
    };
    in.Start();
    auto latestProbe = [&](int ms) {
        const std::size_t before = received.size();
        pumpUntil([&] { return received.size() > before; }, ms);
        int latest = -1;
        for (const Bytes& m : received)
            latest = std::max(latest, jackProbeNumber(m));
        return latest;
    };
    ASSERT_TRUE(settleJackConnection(
        [&](int n) {
            const Bytes probe = jackProbe(n);
            out.PutShort(probe[0], probe[1], probe[2]);
        },
        latestProbe));
    received.clear();

    std::vector<Bytes> sent;
    for (int i = 0; i < 1000; ++i) {
        if (i % 5 == 0) {
            Bytes sysex{0xF0, 0x43, 0x10, 0x4B, BYTE(i >> 7), BYTE(i & 0x7F), 0x00, 0xF7};
            out.PutLong(sysex.data(), WORD(sysex.size()));
            sent.push_back(sysex);
        } else {
            Bytes note{BYTE(0x90 | (i % 16)), BYTE(i % 128), BYTE(1 + i % 127)};
            out.PutShort(note[0], note[1], note[2]);
            sent.push_back(note);
        }
        if (i % 50 == 49)
            platform::waitForMessages(2); // let done reports flow, as a program would
    }
    EXPECT_TRUE(pumpUntil([&] { return received.size() >= sent.size(); }, 20000))
        << "received " << received.size() << " of " << sent.size();
    EXPECT_EQ(received, sent);
    in.Close();
    out.Close();
}

class Discard : public platform::MidiInputSink {
public:
    void receive(const BYTE*, std::size_t) noexcept override {}
};

// A patchbay shows the program once: both its ports belong to one client named "Lorimbel".
// Another client (a second backend, renamed by the server) sees them under that name.
TEST(JackTransport, TheProgramsPortsAreOneClientNamedLorimbel) {
    if (std::string why = jackUnavailableReason(); !why.empty())
        GTEST_SKIP() << why;
    Discard discard;
    const std::string client = uniqueJackName("names");
    platform::VirtualMidiPorts peer(platform::MidiSystem::Jack, client, "peer", discard);
    auto program = platform::makeSystemMidiBackend(platform::MidiSystem::Jack);
    auto find = [](const std::vector<std::string>& names, const std::string& name) {
        auto at = std::find(names.begin(), names.end(), name);
        return at == names.end() ? std::optional<std::size_t>{} : std::size_t(at - names.begin());
    };
    const auto to = find(program->outputNames(), client + ":peer in");
    const auto from = find(program->inputNames(), client + "-out:peer out");
    ASSERT_TRUE(to && from);
    MMRESULT error = 0;
    auto out = program->openOutput(*to, error);
    ASSERT_NE(out, nullptr) << error;
    auto in = program->openInput(*from, discard, error);
    ASSERT_NE(in, nullptr) << error;

    auto other = platform::makeSystemMidiBackend(platform::MidiSystem::Jack);
    auto ours = [](const std::vector<std::string>& names) {
        std::vector<std::string> lorimbel;
        for (const std::string& n : names)
            if (n.rfind("Lorimbel", 0) == 0)
                lorimbel.push_back(n);
        return lorimbel;
    };
    EXPECT_EQ(ours(other->outputNames()), std::vector<std::string>{"Lorimbel:Lorimbel In"});
    EXPECT_EQ(ours(other->inputNames()), std::vector<std::string>{"Lorimbel:Lorimbel Out"});
    // Our own ports are not offered as devices to ourselves.
    EXPECT_TRUE(ours(program->outputNames()).empty());
    EXPECT_TRUE(ours(program->inputNames()).empty());
}

// What arrives at a port of ours, kept for the test thread.
class Recorder : public platform::MidiInputSink {
public:
    void receive(const BYTE* bytes, std::size_t length) noexcept override {
        {
            std::lock_guard lock(m_mutex);
            m_messages.emplace_back(bytes, bytes + length);
        }
        m_arrived.notify_all();
    }
    std::vector<Bytes> messages() {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    // Waits up to `ms` for a new message; the highest probe number among those kept (-1: none).
    int latestProbe(int ms) {
        std::unique_lock lock(m_mutex);
        const std::size_t before = m_messages.size();
        m_arrived.wait_for(lock, std::chrono::milliseconds(ms),
                           [&] { return m_messages.size() > before; });
        int latest = -1;
        for (const Bytes& m : m_messages)
            latest = std::max(latest, jackProbeNumber(m));
        return latest;
    }
    // Waits up to `ms` until `count` messages are kept.
    void waitFor(std::size_t count, int ms) {
        std::unique_lock lock(m_mutex);
        m_arrived.wait_for(lock, std::chrono::milliseconds(ms),
                           [&] { return m_messages.size() >= count; });
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_messages.clear();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Bytes> m_messages;
};

// A SysEx message that comes in several JACK events (as a sender that splits long SysEx sends
// it) arrives whole; a clock byte between its pieces comes on its own, before it; a message
// after it is not taken into it.
TEST(JackTransport, SysExInPiecesArrivesWhole) {
    if (std::string why = jackUnavailableReason(); !why.empty())
        GTEST_SKIP() << why;
    Discard discard;
    const std::string client = uniqueJackName("pieces");
    platform::VirtualMidiPorts peer(platform::MidiSystem::Jack, client, "peer", discard);
    auto program = platform::makeSystemMidiBackend(platform::MidiSystem::Jack);
    const auto names = program->inputNames();
    const auto from = std::find(names.begin(), names.end(), client + "-out:peer out");
    ASSERT_NE(from, names.end());
    Recorder recorder;
    MMRESULT error = 0;
    auto in = program->openInput(std::size_t(from - names.begin()), recorder, error);
    ASSERT_NE(in, nullptr) << error;
    ASSERT_TRUE(settleJackConnection(
        [&](int n) {
            const Bytes probe = jackProbe(n);
            peer.send(probe.data(), probe.size());
        },
        [&](int ms) { return recorder.latestProbe(ms); }));
    recorder.clear();

    Bytes first{0xF0, 0x43, 0x00, 0x4B, 0x00, 0x2E};
    Bytes middle(3000, 0x11);
    Bytes last{0x22, 0x33, 0x7F, 0xF7};
    peer.send(first.data(), first.size());
    const BYTE clock = 0xF8;
    peer.send(&clock, 1);
    peer.send(middle.data(), middle.size());
    peer.send(last.data(), last.size());
    const Bytes note{0x90, 0x3C, 0x64};
    peer.send(note.data(), note.size());

    Bytes whole = first;
    whole.insert(whole.end(), middle.begin(), middle.end());
    whole.insert(whole.end(), last.begin(), last.end());
    const std::vector<Bytes> expected{{clock}, whole, note};
    recorder.waitFor(expected.size(), 20000);
    EXPECT_EQ(recorder.messages(), expected);
}

// The server recomputes latencies after every change of the graph, by any client, and each
// client's library then walks that client's list of ports on a thread of its own. Ports that
// open and close (and peers that come and go) while another client keeps connecting and
// disconnecting must never be taken out of that list under the walk: libjack does it without
// a lock, and the process crashed.
TEST(JackTransport, PortsOpenAndCloseWhileAnotherClientChangesTheGraph) {
    if (std::string why = jackUnavailableReason(); !why.empty())
        GTEST_SKIP() << why;
    Discard discard;
    const std::string client = uniqueJackName("churn");
    platform::VirtualMidiPorts peer(platform::MidiSystem::Jack, client, "peer", discard);
    auto program = platform::makeSystemMidiBackend(platform::MidiSystem::Jack);
    auto other = platform::makeSystemMidiBackend(platform::MidiSystem::Jack);
    auto indexOf = [](const std::vector<std::string>& names, const std::string& name) {
        return std::size_t(std::find(names.begin(), names.end(), name) - names.begin());
    };
    const std::size_t to = indexOf(program->outputNames(), client + ":peer in");
    const std::size_t from = indexOf(program->inputNames(), client + "-out:peer out");
    const std::size_t otherTo = indexOf(other->outputNames(), client + ":peer in");
    ASSERT_LT(to, program->outputNames().size());
    ASSERT_LT(from, program->inputNames().size());
    ASSERT_LT(otherTo, other->outputNames().size());

    constexpr int kRounds = 150;
    std::atomic<bool> done{false};
    std::thread churn([&] {
        MMRESULT error = 0;
        // A connection made and taken away, again and again; a breath between them leaves the
        // server time for the rounds' own requests on a machine with few cores.
        while (!done.load()) {
            other->openOutput(otherTo, error).reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    MMRESULT error = 0;
    int opened = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto out = program->openOutput(to, error);
        auto in = program->openInput(from, discard, error);
        opened += (out != nullptr) + (in != nullptr);
        // Peers come and go as well, each under a name of its own: the server still lets go
        // of a closed client's resources, which are named after it, when the next one opens.
        platform::VirtualMidiPorts passing(
            platform::MidiSystem::Jack, uniqueJackName("p" + std::to_string(round)), "p", discard);
    }
    done.store(true);
    churn.join();
    EXPECT_EQ(opened, 2 * kRounds);
}

// The player's messages carry the moment they are due, and the port writes each at the frame
// of that moment plus one constant latency (its period, and the slack the sender asks for):
// 64 messages due at the same moment all arrive, in order, at one frame, within one period of
// their time.
TEST(JackTransport, ABurstOfSimultaneousMessagesArrivesInOrderAtItsTime) {
    if (std::string why = jackUnavailableReason(); !why.empty())
        GTEST_SKIP() << why;
    testing_support::JackTimedPeer peer(uniqueJackName("burst"));
    testing_support::ScopedBackend<platform::MidiBackend> jack(
        platform::makeSystemMidiBackend(platform::MidiSystem::Jack));
    const auto outId = testing_support::deviceNamed(true, peer.inName());
    ASSERT_TRUE(outId);
    HMIDIOUT out = 0;
    ASSERT_EQ(midiOutOpen(&out, *outId, nullptr, 0, 0), MMSYSERR_NOERROR);
    // A live message waits in the port until the connection carries data, then goes.
    ASSERT_EQ(midiOutShortMsg(out, 0xB0 | 0x7B << 8), MMSYSERR_NOERROR);
    ASSERT_TRUE(peer.waitFor(1, 20000));
    peer.clear();

    std::vector<Bytes> sent;
    for (int i = 0; i < 64; ++i)
        sent.push_back({BYTE(0x90 | (i % 16)), BYTE(i), BYTE(1 + i)});
    // Due a quarter of a second ahead, from the player's kind of thread, with no slack.
    std::int64_t dueUs = 0, handedOnUs = 0;
    std::thread timer([&] {
        platform::internal::enterRealTime();
        dueUs = platform::monotonicUs() + 250000;
        for (const Bytes& m : sent)
            EXPECT_EQ(platform::outputShortAt(
                          out, DWORD(m[0]) | DWORD(m[1]) << 8 | DWORD(m[2]) << 16,
                          platform::MidiDue{dueUs, 0, platform::MidiDue::Kind::Scheduled}),
                      MMSYSERR_NOERROR);
        handedOnUs = platform::monotonicUs();
    });
    timer.join();
    ASSERT_LT(handedOnUs, dueUs) << "the burst was handed on after its time";
    ASSERT_TRUE(peer.waitFor(sent.size(), 20000));
    const auto got = peer.arrivals();
    std::vector<Bytes> bytes;
    for (const auto& a : got)
        bytes.push_back(a.bytes);
    EXPECT_EQ(bytes, sent);
    const double period = peer.periodUs();
    for (const auto& a : got) {
        EXPECT_NEAR(double(a.timeUs - dueUs), period, period);
        EXPECT_EQ(a.timeUs, got.front().timeUs) << "not at one frame";
    }
    EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
}

// The old spacing of short messages, when the settings ask for it: a burst due at one moment
// leaves at a MIDI wire's 3125 bytes a second, in order, each message no sooner than the wire
// has carried the one before (by default the burst above goes at one frame).
TEST(JackTransport, TheOldSpacingOfShortMessagesComesBackWithItsSetting) {
    if (std::string why = jackUnavailableReason(); !why.empty())
        GTEST_SKIP() << why;
    testing_support::JackTimedPeer peer(uniqueJackName("spaced"));
    testing_support::ScopedBackend<platform::MidiBackend> jack(
        platform::makeSystemMidiBackend(platform::MidiSystem::Jack));
    const auto outId = testing_support::deviceNamed(true, peer.inName());
    ASSERT_TRUE(outId);
    HMIDIOUT out = 0;
    ASSERT_EQ(midiOutOpen(&out, *outId, nullptr, 0, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutShortMsg(out, 0xB0 | 0x7B << 8), MMSYSERR_NOERROR);
    ASSERT_TRUE(peer.waitFor(1, 20000));
    peer.clear();

    platform::setShortMessagePacing(true);
    std::vector<Bytes> sent;
    for (int i = 0; i < 16; ++i)
        sent.push_back({BYTE(0x90 | i), BYTE(60 + i), 100});
    // Due a second ahead: the spacing, not the moment the worker hands them on, decides.
    const std::int64_t dueUs = platform::monotonicUs() + 1000000;
    for (const Bytes& m : sent)
        EXPECT_EQ(platform::outputShortAt(
                      out, DWORD(m[0]) | DWORD(m[1]) << 8 | DWORD(m[2]) << 16,
                      platform::MidiDue{dueUs, 0, platform::MidiDue::Kind::Scheduled}),
                  MMSYSERR_NOERROR);
    const std::int64_t handedOnUs = platform::monotonicUs();
    ASSERT_TRUE(peer.waitFor(sent.size(), 20000));
    platform::setShortMessagePacing(false);
    ASSERT_LT(handedOnUs, dueUs) << "the burst was handed on after its time";
    const auto got = peer.arrivals();
    std::vector<Bytes> bytes;
    for (const auto& a : got)
        bytes.push_back(a.bytes);
    EXPECT_EQ(bytes, sent);
    // Three bytes on a 3125-byte wire: 960 µs apart (unspaced they would share a frame). Each
    // moment becomes a frame by its period's estimate of JACK's clock and comes back to a moment
    // by the peer's: a frame of rounding at each end and one of difference between the estimates.
    const double slackUs = 3 * 1e6 / 48000;
    for (std::size_t i = 1; i < got.size(); ++i)
        EXPECT_GE(double(got[i].timeUs - got[i - 1].timeUs), 960.0 - slackUs) << i;
    ASSERT_FALSE(got.empty());
    EXPECT_GE(double(got.back().timeUs - got.front().timeUs),
              960.0 * double(got.size() - 1) - slackUs);
    EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
}

} // namespace
