// Through a real MIDI transport: JACK on its dummy driver. A peer of our own echoes what it
// receives; the ports send 1,000 mixed messages out and take them back in, in order.

#include "midi/TMidiEvent.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "platform/SystemMidi.h"
#include "support/JackTestSupport.h"
#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

using Bytes = std::vector<BYTE>;
using testing_support::jackUnavailableReason;
using testing_support::pumpUntil;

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
    platform::VirtualMidiPorts peer(platform::MidiSystem::Jack, "echo", "loop", echo);
    echo.ports.store(&peer);
    testing_support::ScopedBackend<platform::MidiBackend> jack(
        platform::makeSystemMidiBackend(platform::MidiSystem::Jack));

    TMidiOutput out;
    TMidiInput in;
    const auto outId = testing_support::deviceNamed(true, "echo:loop in");
    const auto inId = testing_support::deviceNamed(false, "echo-out:loop out");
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
    platform::VirtualMidiPorts peer(platform::MidiSystem::Jack, "names", "peer", discard);
    auto program = platform::makeSystemMidiBackend(platform::MidiSystem::Jack);
    auto find = [](const std::vector<std::string>& names, const std::string& name) {
        auto at = std::find(names.begin(), names.end(), name);
        return at == names.end() ? std::optional<std::size_t>{} : std::size_t(at - names.begin());
    };
    const auto to = find(program->outputNames(), "names:peer in");
    const auto from = find(program->inputNames(), "names-out:peer out");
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
        std::lock_guard lock(m_mutex);
        m_messages.emplace_back(bytes, bytes + length);
    }
    std::vector<Bytes> messages() {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }

private:
    std::mutex m_mutex;
    std::vector<Bytes> m_messages;
};

// A SysEx message that comes in several JACK events (as a sender that splits long SysEx sends
// it) arrives whole; a clock byte between its pieces comes on its own, before it; a message
// after it is not taken into it.
TEST(JackTransport, SysExInPiecesArrivesWhole) {
    if (std::string why = jackUnavailableReason(); !why.empty())
        GTEST_SKIP() << why;
    Discard discard;
    platform::VirtualMidiPorts peer(platform::MidiSystem::Jack, "pieces", "peer", discard);
    auto program = platform::makeSystemMidiBackend(platform::MidiSystem::Jack);
    const auto names = program->inputNames();
    const auto from = std::find(names.begin(), names.end(), "pieces-out:peer out");
    ASSERT_NE(from, names.end());
    Recorder recorder;
    MMRESULT error = 0;
    auto in = program->openInput(std::size_t(from - names.begin()), recorder, error);
    ASSERT_NE(in, nullptr) << error;
    // The connection is made by the server; give it a period or two.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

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
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (recorder.messages().size() < expected.size() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(recorder.messages(), expected);
}

} // namespace
