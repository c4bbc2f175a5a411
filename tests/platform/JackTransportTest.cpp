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
#include <optional>
#include <string>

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

} // namespace
