// The monitor's tap on the program's ports: a whole-bank receive from the virtual CS1x, and a
// bank of dumps through the echoing loopback, come out of the capture complete: as many
// messages each way as went over the ports, byte for byte.

#include "cs1x_transfer/EngineFixture.h"
#include "midi/TMidiEvent.h"
#include "monitor/MonitorCapture.h"
#include "monitor/MonitorDecoder.h"
#include "player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using monitor::MessageKind;
using monitor::MonitorCapture;
using monitor::MonitorMessage;
using platform::MidiDirection;
using Bytes = std::vector<BYTE>;

// Attaches a capture to the program's MIDI for the lifetime of the object.
class AttachedCapture {
public:
    // The tap keeps the address of the member capture, so this object has to stay where it was
    // built while it is attached.
    AttachedCapture() { platform::setMidiTap(&capture); }
    ~AttachedCapture() { platform::setMidiTap(nullptr); }
    // A copy's destructor would detach the tap while the first object still counts on it, so
    // copying is ruled out.
    AttachedCapture(const AttachedCapture&) = delete;
    AttachedCapture& operator=(const AttachedCapture&) = delete;

    // Drains both directions into taken, then copies out the one asked for. Asking for In first
    // therefore loses nothing of Out, and a second call for the same direction returns the earlier
    // messages again, followed by the new ones.
    std::vector<MonitorMessage> take(MidiDirection direction) {
        capture.Drain([this](MonitorMessage&& m) { taken.push_back(std::move(m)); });
        std::vector<MonitorMessage> out;
        for (const MonitorMessage& m : taken)
            if (m.Direction == direction)
                out.push_back(m);
        return out;
    }

    MonitorCapture capture;
    std::vector<MonitorMessage> taken;
};

using MonitorTapReceiveTest = engine_test::EngineFixture;

TEST_F(MonitorTapReceiveTest, AWholeBankReceiveComesOutCompleteBothWays) {
    start();
    AttachedCapture tap;
    selectWholeBank();
    // The Utility block comes on top of the bank. With three common blocks and four layers to a
    // performance, the total is 128 * 7 + 1 = 897.
    engine.Selected[cs1x::ItemUtility] = true;
    acceptEverything();
    engine.SelectPerformance = [](int) {};
    engine.RefreshControlPanel = [] {};
    ASSERT_TRUE(engine.ReceiveItems(cs1x::DumpTransfer::SelectionDialog::Skip));
    ASSERT_EQ(engine.ReceivedCount, 897);

    const auto in = tap.take(MidiDirection::In);
    const auto out = tap.take(MidiDirection::Out);
    EXPECT_EQ(tap.capture.Dropped(), 0u);
    ASSERT_EQ(in.size(), 897u) << "every block the synthesizer sent";
    for (const MonitorMessage& m : in)
        EXPECT_EQ(monitor::KindOf(m.Bytes), MessageKind::Cs1xBulkDump) << monitor::HexText(m.Bytes);
    ASSERT_EQ(out.size(), 897u) << "one request per block, no retry";
    for (const MonitorMessage& m : out)
        EXPECT_EQ(monitor::KindOf(m.Bytes), MessageKind::Cs1xDumpRequest);
    EXPECT_EQ(monitor::DescribeMessage(out.front().Bytes, nullptr),
              "CS1x Dump Request dev 1 PFM Nr.1 Common");
    // Utility is the last block, at index 896, which puts layer 4 of performance 128 just before
    // it at 895.
    EXPECT_EQ(monitor::DescribeMessage(in.back().Bytes, nullptr),
              "CS1x Bulk Dump dev 1 Utility, 24 data bytes");
    // The user bank as it left the synthesizer: the stored layer 4 of the last performance.
    EXPECT_EQ(monitor::DescribeMessage(in[895].Bytes, nullptr),
              "CS1x Bulk Dump dev 1 PFM Nr.128 Layer 4, 41 data bytes");
}

// A layer dump of performance p, layer L, with data that differs from dump to dump.
Bytes layerDump(int p, int layer) {
    // 0x29 is the count of data bytes, 41, and must match the loop below. With 9 header bytes and
    // 2 closing bytes a dump is 52 bytes long.
    Bytes dump{0xF0, 0x43, 0x00, 0x4B, 0x00, 0x29, BYTE(0x70 + layer), BYTE(p), 0x00};
    // The mask keeps data below 0x80, so that no data byte reads as a status byte. For p = 127,
    // layer = 4, i = 40 the sum 941 becomes 45.
    for (int i = 0; i < 41; ++i)
        dump.push_back(BYTE((p * 7 + layer * 3 + i) & 0x7F));
    dump.push_back(0);
    dump.push_back(0xF7);
    return dump;
}

TEST(MonitorTapLoopbackTest, ABankThroughTheEchoingLoopbackIsCountedAsTheLoopbackCountsIt) {
    platform::LoopbackBackend::Options options;
    options.name = "Monitor Echo";
    options.echo = true;
    testing_support::ScopedLoopback loopback(options);
    const auto outId = testing_support::deviceNamed(true, "Monitor Echo Out 1");
    const auto inId = testing_support::deviceNamed(false, "Monitor Echo In 1");
    ASSERT_TRUE(outId && inId);
    TMidiOutput out;
    TMidiInput in;
    out.SetDeviceID(int(*outId));
    in.SetDeviceID(int(*inId));
    // The input runs before the first dump goes out, otherwise early echoes would be missed.
    ASSERT_TRUE(in.Open());
    in.Start();
    ASSERT_TRUE(out.Open());
    std::vector<Bytes> received;
    // One call may find several events waiting, so it reads until none is left. The bytes are
    // copied because the event goes at the end of its turn.
    in.OnMidiInput = [&](TMidiInput* port) {
        while (auto event = port->ReadEvent())
            received.emplace_back(event->SysExData.get(),
                                  event->SysExData.get() + event->SysExLength);
    };

    AttachedCapture tap;
    std::size_t sent = 0;
    // The wait in this loop lets 64 echoes be outstanding: the first 16 performances (16 * 4 = 64
    // dumps) pass it even with nothing received, later ones only as echoes come in.
    for (int p = 0; p < 128; ++p) {
        for (int layer = 1; layer <= 4; ++layer) {
            const Bytes dump = layerDump(p, layer);
            out.PutLong(dump.data(), WORD(dump.size()));
            ++sent;
        }
        // Keep the input's ring of 1024 events from filling, as the program's own loop does.
        testing_support::pumpUntil([&] { return received.size() + 64 >= sent; }, 5000);
    }
    // Collects the echoes the loop left outstanding, so that the counts below are final.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return received.size() == sent; }, 10000));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return out.AllPlayed(); }, 10000));

    const auto wire = loopback->sent();
    const auto tappedOut = tap.take(MidiDirection::Out);
    const auto tappedIn = tap.take(MidiDirection::In);
    EXPECT_EQ(tap.capture.Dropped(), 0u);
    ASSERT_EQ(tappedOut.size(), wire.size());
    for (std::size_t i = 0; i < wire.size(); ++i)
        EXPECT_EQ(tappedOut[i].Bytes, wire[i].bytes) << i;
    ASSERT_EQ(tappedIn.size(), received.size());
    for (std::size_t i = 0; i < received.size(); ++i)
        EXPECT_EQ(tappedIn[i].Bytes, received[i]) << i;
    // The comparisons above would also hold if both sides were short by the same messages; 128 * 4
    // = 512 rules that out.
    EXPECT_EQ(tappedIn.size(), 512u);

    // The handler writes to received, which is destroyed before in, so the input is closed while
    // received still exists.
    in.Stop();
    in.Close();
    out.Close();
}

TEST(MonitorTapPlayerTest, ADenseFilePlayedOnTheTimerComesOutCompleteAndInOrder) {
    platform::LoopbackBackend::Options options;
    options.name = "Monitor Player";
    // Echo is not asked for here, so the messages are compared with the wire without sorting them
    // by direction.
    testing_support::ScopedLoopback loopback(options);
    const auto outId = testing_support::deviceNamed(true, "Monitor Player Out 1");
    ASSERT_TRUE(outId);
    HMIDIOUT out = 0;
    ASSERT_EQ(midiOutOpen(&out, *outId, nullptr, 0, 0), MMSYSERR_NOERROR);
    {
        AttachedCapture tap;
        auto song = player_test::makeDenseSong(400, 1200);
        song->SetMidiOut(out);
        song->SetPeriod(1);
        song->Play();
        // The GUI side takes from the ring while the timer thread sends, as the window does.
        std::vector<MonitorMessage> taken;
        // The condition drains the capture before it looks at the song, so the ring is emptied
        // during the whole playback and not just at its end.
        ASSERT_TRUE(player_test::waitReal(
            [&] {
                tap.capture.Drain([&](MonitorMessage&& m) { taken.push_back(std::move(m)); });
                return song->Stopped();
            },
            20000));
        // A stopped song may still have output on its way, so the last drain comes only after the
        // port has played everything.
        ASSERT_TRUE(player_test::waitReal([&] { return platform::outputPlayedAll(out); }));
        tap.capture.Drain([&](MonitorMessage&& m) { taken.push_back(std::move(m)); });
        // The song goes after the last drain but before the wire is read: a message sent while it
        // is destroyed would make the two counts differ.
        song.reset();
        const auto wire = loopback->sent();
        EXPECT_EQ(tap.capture.Dropped(), 0u);
        ASSERT_EQ(taken.size(), wire.size());
        for (std::size_t i = 0; i < wire.size(); ++i)
            EXPECT_EQ(taken[i].Bytes, wire[i].bytes) << i;
        // Keeps the test from passing on a song that sent little or nothing.
        EXPECT_GT(wire.size(), 800u);
    }
    // The port closes after the block, when both the song that sends to it and the tap are gone.
    midiOutClose(out);
}

} // namespace
