// The output port at the wire: bytes seen by the loopback device.

#include "midi/MidiErrors.h"
#include "midi/MidiRecorder.h"
#include "midi/TMidiOutput.h"
#include "platform/GlobalMemory.h"
#include "platform/RealTime.h"
#include "platform/mmsystem.h"
#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using Bytes = std::vector<BYTE>;
using testing_support::pumpUntil;
using testing_support::ScopedLoopback;

namespace {

// Checks a TMidiOutput by the bytes and messages that reach a loopback device. Sending goes on
// apart from the test's thread: wire waits for the device, while played buffers come back as
// messages to the port's window and count only once the test pumps them. The error of a failed
// send likewise shows up later, as an exception from a following send or in LastError. The spy
// takes the recorder's place and keeps copies of what the port hands it. The last tests use a slow
// device to check the pacing.
class RecordingSpy : public MidiRecorder {
public:
    bool IsRecording() const override { return recording; }
    void RecordShort(BYTE s, BYTE d1, BYTE d2) override { shorts.push_back({s, d1, d2}); }
    void RecordSysEx(const BYTE* d, WORD n) override { longs.emplace_back(d, d + n); }
    bool recording = true;
    std::vector<Bytes> shorts, longs;
};

// loop is declared before port, so the device exists before the port is built and is torn down
// after it.
class MidiOutputTest : public ::testing::Test {
protected:
    ScopedLoopback loop;
    TMidiOutput port;

    void openDevice0() {
        port.SetDeviceID(0);
        ASSERT_TRUE(port.Open()) << port.ErrorText(port.LastError);
    }
    Bytes wire(std::size_t messages) {
        // EXPECT, because ASSERT cannot stand in a function that returns a value; after a timeout
        // the bytes sent so far are still returned. The wait counts messages, while the result is
        // their bytes in one row.
        EXPECT_TRUE(loop->waitSent(messages, 3000));
        return loop->sentBytes();
    }
};

TEST_F(MidiOutputTest, CreatedClosedWithoutDeviceAndOpenWithoutDeviceFails) {
    EXPECT_TRUE(port.PortClosed);
    EXPECT_EQ(port.DeviceID, 30000);
    EXPECT_EQ(port.NumDevs, 1);
    EXPECT_FALSE(port.Open());
    EXPECT_EQ(port.Block, nullptr) << "no device: nothing may be allocated or opened";
    EXPECT_FALSE(loop->outputOpen());
}

TEST_F(MidiOutputTest, DeviceIndexOutOfRangeMeansNoDevice) {
    for (int id : {1, 5, -2, 30000}) {
        // Each round starts from a valid device; otherwise the 30000 left by the round before
        // would pass the check by itself.
        port.SetDeviceID(0);
        port.SetDeviceID(id);
        EXPECT_EQ(port.DeviceID, 30000) << id;
        EXPECT_TRUE(port.ProductName.empty());
    }
    port.SetDeviceID(-1); // the mapper
    EXPECT_EQ(port.DeviceID, -1);
    EXPECT_EQ(port.ProductName, "MIDI Mapper");
}

TEST_F(MidiOutputTest, ChangingDeviceWhileOpenIsRefused) {
    openDevice0();
    EXPECT_EQ(port.ProductName, "Loopback Out 1");
    try {
        port.SetDeviceID(0);
        FAIL() << "no exception";
    } catch (const EmidioutputError& e) {
        EXPECT_STREQ(e.what(), "Change to DeviceID while device was open");
    }
}

TEST_F(MidiOutputTest, ChannelAndDeviceNumberAreFilledInAtSendTime) {
    openDevice0();
    BYTE channel = 2, device = 5;
    // The port keeps pointers and reads the values at each send: channel 2 turns 0xB0 into 0xB2,
    // device 5 turns the third byte 0x10 into 0x15, and later 9 makes it 0x19. PutShort uses
    // neither, so 0x93 goes out as it is.
    port.ChannelRef = &channel;
    port.DeviceNumberRef = &device;
    port.PutChannelShort(0xB0, 7, 100);
    const BYTE message[] = {0xF0, 0x43, 0x10, 0x4B, 0x50, 0x00, 0x17, 0x03, 0xF7};
    port.PutDeviceLong(message, sizeof message);
    device = 9; // a changed setting takes effect with the next message
    port.PutDeviceLong(message, sizeof message);
    port.PutShort(0x93, 60, 1);
    EXPECT_EQ(wire(4), (Bytes{0xB2, 0x07, 0x64,                                     //
                              0xF0, 0x43, 0x15, 0x4B, 0x50, 0x00, 0x17, 0x03, 0xF7, //
                              0xF0, 0x43, 0x19, 0x4B, 0x50, 0x00, 0x17, 0x03, 0xF7, //
                              0x93, 60,   1}));
    EXPECT_EQ(message[2], 0x10) << "the caller's bytes changed";
}

TEST_F(MidiOutputTest, PlayedBuffersComeBackAndAreFreed) {
    openDevice0();
    // Counted after Open, so that the open port's own blocks are included and only the messages'
    // buffers can make a difference.
    long before = platform::liveGlobalBlocks();
    int done = 0;
    port.OnDone = [&](TMidiOutput*) { ++done; };
    const BYTE message[] = {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x40, 0xF7};
    for (int i = 0; i < 50; ++i)
        port.PutLong(message, sizeof message);
    // OnDone is called from the message loop, so the count rises only while this pumps.
    EXPECT_TRUE(pumpUntil([&] { return done == 50; }));
    EXPECT_EQ(platform::liveGlobalBlocks(), before);
    EXPECT_EQ(loop->sent().size(), 50u);
}

TEST_F(MidiOutputTest, ZeroLengthOrClosedPortSendsAndRecordsNothingButShortsStillRecord) {
    RecordingSpy spy;
    port.Recorder = &spy;
    const BYTE message[] = {0xF0, 0x01, 0xF7};
    port.PutLong(message, 3);     // closed
    port.PutShort(0x90, 60, 100); // closed: reaches the recorder only
    openDevice0();
    port.PutLong(message, 0);
    port.PutLong(message, 3);
    wire(1);
    EXPECT_EQ(loop->sent().size(), 1u);
    EXPECT_EQ(spy.shorts, (std::vector<Bytes>{{0x90, 60, 100}}));
    // Only the last PutLong got through: the first found the port closed, the second had no bytes.
    EXPECT_EQ(spy.longs, (std::vector<Bytes>{{0xF0, 0x01, 0xF7}}));
}

TEST_F(MidiOutputTest, DoneNotificationForAHeaderWithoutOwnerOnlyUnprepares) {
    openDevice0();
    int done = 0;
    port.OnDone = [&](TMidiOutput*) { ++done; };
    char data[3] = {char(0xF0), 0x01, char(0xF7)};
    // The fourth field, dwUser, is 0: the header names no owner.
    MIDIHDR header{data, 3, 0, 0, 0, nullptr, 0};
    ASSERT_EQ(midiOutPrepareHeader(port.Handle, &header, sizeof header), MMSYSERR_NOERROR);
    PostMessage(port.NotifyWindow(), MOM_DONE, 0, reinterpret_cast<LPARAM>(&header));
    // The posted message must be handled before header, a local variable, goes out of scope.
    platform::processMessagesOnce();
    EXPECT_EQ(done, 0);
    EXPECT_EQ(header.dwFlags & MHDR_PREPARED, 0u);
}

TEST_F(MidiOutputTest, APortThatCannotBeOpenedReportsWhyAndStaysClosed) {
    loop->failOutputOpen(MMSYSERR_ALLOCATED);
    port.SetDeviceID(0);
    EXPECT_FALSE(port.Open());
    EXPECT_TRUE(port.PortClosed);
    EXPECT_EQ(port.LastError, MMSYSERR_ALLOCATED);
    EXPECT_EQ(port.ErrorText(port.LastError),
              "The MIDI device is already in use by another program.");
    EXPECT_EQ(port.Block, nullptr);
    EXPECT_TRUE(port.Open()) << "a second try after the device is free";
}

TEST_F(MidiOutputTest, AnOpenThatRunsOutOfMemorySaysSo) {
    for (auto seam : {platform::failAllocations, platform::failLocks}) {
        TMidiOutput fresh;
        fresh.SetDeviceID(0);
        ASSERT_EQ(fresh.LastError, MMSYSERR_NOERROR);
        // No call is let through: the very first allocation fails, and in the second round the
        // very first lock.
        seam(0, 1);
        EXPECT_FALSE(fresh.Open());
        seam(0, 0);
        EXPECT_TRUE(fresh.PortClosed);
        EXPECT_EQ(fresh.Block, nullptr);
        EXPECT_EQ(fresh.LastError, MMSYSERR_NOMEM);
        EXPECT_EQ(fresh.ErrorText(fresh.LastError),
                  "There is not enough memory for the MIDI device.");
        EXPECT_FALSE(loop->outputOpen());
        EXPECT_TRUE(fresh.Open()) << "a second try once the memory is there";
    }
}

TEST_F(MidiOutputTest, ErrorNumbersWithoutTextSayOutOfRange) {
    EXPECT_EQ(port.ErrorText(4711), "Specified error number is out of range");
}

// A device that has no room for a message (it answers "not ready") gets it later: nothing is
// dropped and nothing is raised, and what was sent after it waits behind it, whether it came
// from the window thread through the worker or from a time-critical thread (the player's
// timer) that sends itself while nothing is queued.
TEST_F(MidiOutputTest, AMessageThatFindsTheDeviceFullIsDeliveredLaterAndInOrder) {
    openDevice0();
    loop->failSends(MIDIERR_NOTREADY);
    port.PutShort(0x90, 60, 100);
    // The device has refused the first one at least once: it is in the port now.
    ASSERT_TRUE(pumpUntil([&] { return loop->refusedSends() > 0; }));
    const Bytes sysex{0xF0, 0x43, 0x10, 0x4B, 0x00, 0x00, 0x00, 0xF7};
    port.PutLong(sysex.data(), WORD(sysex.size()));
    port.PutShort(0x80, 60, 0);
    std::thread timer([&] {
        platform::internal::enterRealTime();
        for (BYTE key = 0; key < 3; ++key)
            EXPECT_EQ(midiOutShortMsg(port.Handle, DWORD(0x91) | DWORD(key) << 8 | 1u << 16),
                      MMSYSERR_NOERROR);
    });
    timer.join();
    EXPECT_EQ(loop->sent().size(), 0u);
    EXPECT_FALSE(port.AllPlayed());
    loop->failSends(0);
    // In the order sent: the refused note, the SysEx, the note-off, the timer's three notes.
    const Bytes expected{0x90, 60, 100,  0xF0, 0x43, 0x10, 0x4B, 0x00, 0x00, 0x00, 0xF7, 0x80,
                         60,   0,  0x91, 0,    1,    0x91, 1,    1,    0x91, 2,    1};
    EXPECT_EQ(wire(6), expected);
    EXPECT_TRUE(pumpUntil([&] { return port.AllPlayed(); }));
    EXPECT_EQ(port.LastError, MMSYSERR_NOERROR);
    EXPECT_EQ(port.LostMessages, 0u);
}

// A device that is gone loses what waited for it, and the port says how much.
TEST_F(MidiOutputTest, ADeviceThatIsGoneSaysHowManyMessagesWereLost) {
    openDevice0();
    std::vector<std::size_t> reports;
    port.OnMessagesLost = [&](TMidiOutput*, std::size_t lost) { reports.push_back(lost); };
    loop->failSends(MIDIERR_NOTREADY);
    port.PutShort(0x90, 60, 100);
    ASSERT_TRUE(pumpUntil([&] { return loop->refusedSends() > 0; }));
    port.PutShort(0x90, 61, 100);
    port.PutShort(0x90, 62, 100);
    loop->failSends(MIDIERR_NODEVICE);
    ASSERT_TRUE(pumpUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, std::vector<std::size_t>{3});
    EXPECT_EQ(port.LostMessages, 3u);
    EXPECT_EQ(port.LastError, MIDIERR_NODEVICE);
    EXPECT_EQ(TMidiOutput::LostMessagesText(3),
              "The MIDI device is no longer there (was it unplugged?). 3 messages waiting for it "
              "could not be sent.");
    // What is sent afterwards is refused with the device's error, and not counted again.
    port.PutShort(0x90, 63, 100);
    EXPECT_EQ(port.LastError, MIDIERR_NODEVICE);
    platform::processMessagesOnce();
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(MidiOutputTest, OtherDeviceErrorsOnlyStayInLastError) {
    openDevice0();
    loop->failSends(MIDIERR_NODEVICE);
    EXPECT_TRUE(pumpUntil([&] {
        port.PutShort(0x90, 1, 1); // must not raise
        return port.LastError == MIDIERR_NODEVICE;
    }));
}

TEST_F(MidiOutputTest, CloseSilencesSoundingNotesAndReopens) {
    openDevice0();
    port.PutShort(0x90, 60, 100);
    port.PutShort(0x91, 64, 90);
    port.PutShort(0x90, 67, 80);
    // Note 67 is switched off here, so Close owes note-offs only for 60 and 64, each on the
    // channel it was started on: 0x80 and 0x81.
    port.PutShort(0x80, 67, 0);
    // All four must be at the device before the list is cleared, or a late one would look like
    // part of what Close sent.
    wire(4);
    loop->clearSent();
    port.Close();
    EXPECT_TRUE(port.PortClosed);
    EXPECT_EQ(port.Handle, 0);
    // Read without a wait: the note-offs must have gone out by the time Close returns.
    EXPECT_EQ(loop->sentBytes(), (Bytes{0x80, 60, 0, 0x81, 64, 0}));
    EXPECT_TRUE(port.Open());
}

TEST_F(MidiOutputTest, SysExIsPacedToTheWireInPieces) {
    ScopedLoopback slow({.name = "Slow", .wireBytesPerSecond = 3125, .maxChunk = 100});
    TMidiOutput paced;
    paced.SetDeviceID(1);
    ASSERT_TRUE(paced.Open());
    Bytes message(625, 0x11);
    message.front() = 0xF0;
    message.back() = 0xF7;
    paced.PutLong(message.data(), WORD(message.size()));
    // 625 bytes in pieces of at most 100 make six full pieces and one of 25.
    ASSERT_TRUE(slow->waitSent(7, 5000));
    auto pieces = slow->sent();
    ASSERT_EQ(pieces.size(), 7u);
    EXPECT_EQ(slow->sentBytes(), message);
    // 600 bytes of wire time lie between the first and the last piece: 192 ms at 3125 bytes/s.
    EXPECT_GE(pieces.back().timeUs - pieces.front().timeUs, 190'000);
}

// What a receive right after a send waits for: every buffer reported played and the paced wire
// drained, for SysEx and for short messages alike.
TEST_F(MidiOutputTest, AllPlayedHoldsOnlyOnceTheWireHasCarriedTheLastByte) {
    ScopedLoopback slow({.name = "Slow", .wireBytesPerSecond = 3125, .maxChunk = 100});
    struct Row {
        const char* what;
        int sysExBytes; // 0: none
        int shorts;
    };
    // The row with both sends 300 + 3 * 50 = 450 bytes in 3 + 50 = 53 messages, which is 144 ms of
    // wire time.
    for (Row row : {Row{"SysEx", 625, 0}, Row{"short messages", 0, 100}, Row{"both", 300, 50}}) {
        SCOPED_TRACE(row.what);
        slow->clearSent();
        TMidiOutput paced;
        EXPECT_TRUE(paced.AllPlayed()) << "a closed port holds nothing";
        paced.SetDeviceID(1);
        ASSERT_TRUE(paced.Open());
        EXPECT_TRUE(paced.AllPlayed());
        const auto start = std::chrono::steady_clock::now();
        std::size_t messages = 0, bytes = 0;
        if (row.sysExBytes > 0) {
            Bytes message(std::size_t(row.sysExBytes), 0x11);
            message.front() = 0xF0;
            message.back() = 0xF7;
            paced.PutLong(message.data(), WORD(message.size()));
            // Rounds up to whole pieces: 625 bytes give (625 + 99) / 100 = 7.
            messages += (message.size() + 99) / 100;
            bytes += message.size();
        }
        for (int i = 0; i < row.shorts; ++i)
            paced.PutShort(0xB0, 7, BYTE(i));
        messages += std::size_t(row.shorts);
        bytes += 3 * std::size_t(row.shorts);
        // Even the shortest row, 300 bytes, needs 96 ms on the wire, so it cannot be through yet.
        EXPECT_FALSE(paced.AllPlayed());
        // Pumping is needed, not just waiting: a SysEx buffer is reported played through a message
        // to the port's window.
        ASSERT_TRUE(pumpUntil([&] { return paced.AllPlayed(); }, 5000));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(slow->sent().size(), messages) << "everything reached the device";
        // The last piece left when its wire time began; the wire carries it afterwards.
        EXPECT_GE(took, std::chrono::microseconds(bytes * 1'000'000 / 3125 - 1000));
        paced.Close();
    }
}

} // namespace
