// Through a real MIDI transport: JACK on its dummy driver. A peer of our own echoes what it
// receives; the ports send 1,000 mixed messages out and take them back in, in order.

#include "midi/TMidiEvent.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "platform/SystemMidi.h"
#include "support/JackTestSupport.h"
#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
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

int findDevice(bool output, const std::string& name) {
    UINT count = output ? midiOutGetNumDevs() : midiInGetNumDevs();
    for (UINT i = 0; i < count; ++i) {
        std::string product;
        if (output) {
            MIDIOUTCAPS caps{};
            midiOutGetDevCaps(i, &caps, sizeof caps);
            product = caps.szPname;
        } else {
            MIDIINCAPS caps{};
            midiInGetDevCaps(i, &caps, sizeof caps);
            product = caps.szPname;
        }
        if (product == name)
            return static_cast<int>(i);
    }
    return -1;
}

TEST(JackTransport, ThousandMixedMessagesOutAndBackInOrder) {
    if (std::string why = jackUnavailableReason(); !why.empty())
        GTEST_SKIP() << why;
    Echo echo;
    platform::VirtualMidiPorts peer(platform::MidiSystem::Jack, "echo", "loop", echo);
    echo.ports.store(&peer);
    auto jack = platform::makeSystemMidiBackend(platform::MidiSystem::Jack);
    platform::addMidiBackend(jack);

    TMidiOutput out;
    TMidiInput in;
    int outId = findDevice(true, "echo:loop in");
    int inId = findDevice(false, "echo-out:loop out");
    ASSERT_GE(outId, 0) << "the peer's input port is not listed";
    ASSERT_GE(inId, 0) << "the peer's output port is not listed";
    out.SetDeviceID(outId);
    in.SetDeviceID(inId);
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
    platform::removeMidiBackend(jack.get());
}

} // namespace
