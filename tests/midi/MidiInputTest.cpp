// The input port: events from the loopback device through the callback and the ring to the
// handler in the GUI thread.

#include "midi/MidiErrors.h"
#include "midi/TMidiEvent.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "platform/GlobalMemory.h"
#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

using Bytes = std::vector<BYTE>;
using testing_support::pumpUntil;
using testing_support::ScopedLoopback;

namespace {

// Runs a TMidiInput on a loopback device and compares what its reader takes out with the bytes
// injected at the device. The callback fills the ring by itself, but OnMidiInput runs only while
// the test handles messages. So the usual order is to inject, wait for the injection, pump
// messages and then check received, which drain fills. The last test instead joins an output port
// to an input port through the device's echo.
struct Received {
    BYTE status, data1, data2;
    Bytes sysex;
    bool operator==(const Received&) const = default;
};

class MidiInputTest : public ::testing::Test {
protected:
    ScopedLoopback loop;
    TMidiInput port;
    std::vector<Received> received;

    void SetUp() override {
        port.OnMidiInput = [this](TMidiInput* p) { drain(*p); };
    }
    // SetDeviceID raises on an open port, so a test may call this again only after Close. Without
    // Start nothing is delivered.
    void open() {
        port.SetDeviceID(0);
        ASSERT_TRUE(port.Open()) << port.ErrorText(port.LastError);
        port.Start();
    }
    void drain(TMidiInput& p) {
        // Reads until ReadEvent gives null, since more than one event may be waiting. Short
        // messages have no SysExData and leave data empty.
        while (auto e = p.ReadEvent()) {
            Bytes data;
            if (e->SysExData)
                data.assign(e->SysExData.get(), e->SysExData.get() + e->SysExLength);
            received.push_back({e->Status, e->Data1, e->Data2, data});
        }
    }
    bool waitFor(std::size_t count) {
        // Injection goes on apart from this thread, so it is waited for first; then pumping lets
        // the handler run. More events than count also pass: a test that needs an exact number
        // compares received itself.
        loop->waitInjected();
        return pumpUntil([&] { return received.size() >= count; });
    }
};

TEST_F(MidiInputTest, ShortAndSysExArriveInOrderButClockAndSensingNever) {
    open();
    loop->injectShort(0xFE);
    loop->injectShort(0x90, 60, 100);
    loop->injectShort(0xF8);
    loop->inject({0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x05, 0x7F, 0xF7});
    loop->injectShort(0xC3, 5);
    ASSERT_TRUE(waitFor(3));
    // Three events are already here; the extra pumping gives a clock or sensing byte that slipped
    // through time to spoil the exact comparison.
    platform::waitForMessages(20);
    EXPECT_EQ(received, (std::vector<Received>{
                            {0x90, 60, 100, {}},
                            {0xF0, 0, 0, {0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x05, 0x7F, 0xF7}},
                            {0xC3, 5, 0, {}}}));
}

TEST_F(MidiInputTest, LongSysExArrivesInBufferSizedPiecesTheFirstWithF0) {
    open();
    Bytes big(1000);
    // Values stay below 128, so F0 and F7 stand only at the two ends and nothing inside looks like
    // a status byte.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = BYTE(i % 128);
    big.front() = 0xF0;
    big.back() = 0xF7;
    loop->inject(big);
    ASSERT_TRUE(waitFor(3));
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].sysex.size(), 400u);
    EXPECT_EQ(received[1].sysex.size(), 400u);
    EXPECT_EQ(received[2].sysex.size(), 200u);
    EXPECT_EQ(received[0].sysex[0], 0xF0);
    Bytes joined;
    for (const auto& r : received)
        joined.insert(joined.end(), r.sysex.begin(), r.sysex.end());
    EXPECT_EQ(joined, big);
}

TEST_F(MidiInputTest, NotificationCarriesTheSysExHeaderWords) {
    open();
    std::vector<std::pair<WORD, DWORD>> seen;
    port.OnMidiInput = [&](TMidiInput* p) {
        seen.emplace_back(p->LastWParam, p->LastLParam);
        // This handler replaces the fixture's, so it must drain too, or waitFor would never see an
        // event.
        drain(*p);
    };
    loop->inject({0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x05, 0x7F, 0xF7});
    ASSERT_TRUE(waitFor(1));
    ASSERT_EQ(seen.size(), 1u);
    // The words are read low byte first from behind F0 43 10: 4B 60 gives 0x604B, and 00 05 7F F7
    // gives 0xF77F0500.
    EXPECT_EQ(seen[0], (std::pair<WORD, DWORD>{0x604B, 0xF77F0500u}));
}

TEST_F(MidiInputTest, BurstLargerThanTheRingDropsTheNewestAndReportsOverflow) {
    open();
    int overflows = 0;
    port.OnOverflow = [&](TMidiInput*) { ++overflows; };
    port.OnMidiInput = nullptr; // nobody reads while the burst arrives
    std::vector<Bytes> burst;
    for (int i = 0; i < 1100; ++i)
        burst.push_back({0x90, BYTE(i % 128), BYTE(1 + i % 100)});
    loop->injectBurst(burst);
    loop->waitInjected();
    EXPECT_EQ(port.EventCount(), 1024);
    platform::processMessagesOnce();
    // Each dropped event is reported once: 1100 - 1024 = 76.
    EXPECT_EQ(overflows, 76);
    drain(port);
    ASSERT_EQ(received.size(), 1024u);
    EXPECT_EQ(received.front().data1, 0);
    // Event 1023 carries 1023 % 128 = 127, while the last one sent, 1099, carries 75, so the value
    // tells which end was dropped.
    EXPECT_EQ(received.back().data1, BYTE(1023 % 128)) << "kept the oldest 1024 events";
    // Input goes on normally afterwards.
    port.OnMidiInput = [this](TMidiInput* p) { drain(*p); };
    loop->injectShort(0x80, 1, 0);
    EXPECT_TRUE(waitFor(1025));
}

TEST_F(MidiInputTest, SysExBufferReturnedByCloseIsNeverRead) {
    open();
    long blocksOpen = platform::liveGlobalBlocks();
    EXPECT_GT(blocksOpen, 920 * 2);
    port.Close();
    EXPECT_EQ(port.EventCount(), 0);
    EXPECT_EQ(port.ReadEvent(), nullptr);
    platform::waitForMessages(20);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(platform::liveGlobalBlocks(), blocksOpen - 920 * 2 - 2)
        << "buffers and ring freed, the callback block kept";
    EXPECT_FALSE(loop->inputOpen());
}

TEST_F(MidiInputTest, InputArrivingWhileThePortClosesIsDroppedSafely) {
    for (int round = 0; round < 5; ++round) {
        open();
        std::vector<Bytes> burst;
        for (int i = 0; i < 300; ++i)
            burst.push_back(i % 3 ? Bytes{0x90, 60, 1} : Bytes{0xF0, 0x43, BYTE(i % 128), 0xF7});
        loop->injectBurst(burst);
        // Close comes before waitInjected, so part of the burst, short messages and SysEx mixed,
        // may still be arriving. Waiting first would leave nothing to meet the closing port.
        port.Close();
        loop->waitInjected();
        platform::waitForMessages(5);
        EXPECT_EQ(port.EventCount(), 0);
    }
}

TEST_F(MidiInputTest, DeviceChoiceRules) {
    port.SetDeviceID(0);
    EXPECT_EQ(port.DeviceID, 0);
    EXPECT_EQ(port.ProductName, "Loopback In 1");
    // -1 means no device here, while the output port takes it as the mapper.
    for (int id : {65535, -1, 1, 30000}) {
        port.SetDeviceID(id);
        EXPECT_EQ(port.DeviceID, 30000) << id;
        EXPECT_TRUE(port.ProductName.empty());
    }
    EXPECT_FALSE(port.Open());
    open();
    try {
        // Even the id already set is refused: what counts is that the port is open, not the
        // number.
        port.SetDeviceID(0);
        FAIL();
    } catch (const EMidiInputError& e) {
        EXPECT_STREQ(e.what(), "Change to DeviceID while device was open");
    }
}

TEST_F(MidiInputTest, FailedOpenLeavesNothingBehind) {
    long before = platform::liveGlobalBlocks();
    loop->failInputOpen(MMSYSERR_ALLOCATED);
    port.SetDeviceID(0);
    EXPECT_FALSE(port.Open());
    EXPECT_EQ(port.LastError, MMSYSERR_ALLOCATED);
    EXPECT_EQ(port.Ring, nullptr);
    EXPECT_EQ(port.Block, nullptr);
    EXPECT_EQ(platform::liveGlobalBlocks(), before);
    // Out of memory while the buffers are made: the device is closed again.
    platform::failAllocations(100, 1);
    EXPECT_FALSE(port.Open());
    platform::failAllocations(0, 0);
    EXPECT_FALSE(loop->inputOpen());
    EXPECT_EQ(platform::liveGlobalBlocks(), before);
    EXPECT_TRUE(port.Open());
}

// A memory failure at each step of the open: the ring, the callback block, a SysEx buffer.
TEST_F(MidiInputTest, AnOpenThatRunsOutOfMemorySaysSo) {
    struct Row {
        const char* step;
        void (*seam)(int, int);
        // Calls that still succeed before the one that fails. The ring takes the first two
        // allocations and the callback block the third, so 2 hits the block and 100 lands among
        // the buffers.
        int skip;
    };
    const Row rows[] = {
        {"ring", platform::failAllocations, 0},  {"ring items", platform::failLocks, 1},
        {"block", platform::failAllocations, 2}, {"buffer", platform::failAllocations, 100},
        {"buffer", platform::failLocks, 100},
    };
    port.SetDeviceID(0);
    long before = platform::liveGlobalBlocks();
    for (const Row& row : rows) {
        // Holds for the later rows because the successful Open at the end of the row before
        // cleared the error.
        ASSERT_EQ(port.LastError, MMSYSERR_NOERROR) << row.step;
        row.seam(row.skip, 1);
        EXPECT_FALSE(port.Open()) << row.step;
        row.seam(0, 0);
        EXPECT_EQ(port.LastError, MMSYSERR_NOMEM) << row.step;
        EXPECT_EQ(port.ErrorText(port.LastError),
                  "There is not enough memory for the MIDI device.");
        EXPECT_FALSE(loop->inputOpen()) << row.step;
        // The callback block that the previous row's Close kept must be gone too, as before was
        // counted without it.
        EXPECT_EQ(platform::liveGlobalBlocks(), before) << row.step;
        ASSERT_TRUE(port.Open()) << row.step;
        EXPECT_EQ(port.LastError, MMSYSERR_NOERROR);
        port.Close();
    }
}

TEST_F(MidiInputTest, NothingArrivesBeforeStartOrAfterStop) {
    port.SetDeviceID(0);
    ASSERT_TRUE(port.Open());
    loop->injectShort(0x90, 1, 1);
    // The first note must have passed the device before Start, or it could still arrive afterwards
    // and count as input. The wait after Stop does the same for the third note's turn.
    loop->waitInjected();
    port.Start();
    loop->injectShort(0x90, 2, 1);
    ASSERT_TRUE(waitFor(1));
    port.Stop();
    loop->injectShort(0x90, 3, 1);
    loop->waitInjected();
    platform::waitForMessages(10);
    EXPECT_EQ(received, (std::vector<Received>{{0x90, 2, 1, {}}}));
}

TEST(MidiRoundTrip, OutputEchoedToInputKeepsOrderAndTimeStamps) {
    ScopedLoopback loop({.echo = true});
    TMidiOutput out;
    TMidiInput in;
    std::vector<std::unique_ptr<TMidiEvent>> events;
    in.OnMidiInput = [&](TMidiInput* p) {
        while (auto e = p->ReadEvent())
            events.push_back(std::move(e));
    };
    out.SetDeviceID(0);
    in.SetDeviceID(0);
    ASSERT_TRUE(out.Open());
    ASSERT_TRUE(in.Open());
    in.Start();
    const BYTE sysex[] = {0xF0, 0x43, 0x10, 0x4B, 0x00, 0x00, 0x00, 0xF7};
    for (int i = 0; i < 200; ++i) {
        // Every fourth message is SysEx, 50 of the 200, so long and short sends must keep their
        // order among each other.
        if (i % 4 == 0)
            out.PutLong(sysex, sizeof sysex);
        else
            out.PutShort(0xB0, 7, BYTE(i % 128));
    }
    ASSERT_TRUE(pumpUntil([&] { return events.size() == 200; }));
    DWORD last = 0;
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(events[i]->Status, i % 4 == 0 ? 0xF0 : 0xB0) << i;
        // The SysEx messages are all alike; only the short ones carry their index.
        if (i % 4) {
            EXPECT_EQ(events[i]->Data2, i % 128);
        }
        EXPECT_GE(events[i]->EventTime, last);
        last = events[i]->EventTime;
    }
}

} // namespace
