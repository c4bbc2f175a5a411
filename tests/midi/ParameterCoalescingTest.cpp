// Live edits sent faster than the paced wire carries them: a waiting change is replaced by the
// newer value of the same setting, and the last value is the last to arrive; while the wire keeps
// up, and for everything that is not a live edit, everything leaves as sent.

#include "midi/MidiRecorder.h"
#include "midi/PendingParameterChanges.h"
#include "midi/TMidiOutput.h"
#include "platform/Messages.h"
#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

using Bytes = std::vector<BYTE>;
using testing_support::deviceNamed;
using testing_support::pumpUntil;
using testing_support::ScopedLoopback;

namespace {

// A two-byte parameter change carrying the step number, so the wire shows which steps went out.
Bytes step(int n, BYTE low = 0x29) {
    // The step number is split into two 7-bit halves, since MIDI data bytes stay below 128: step
    // 300 becomes 2 and 44. Numbers up to 16383 fit. The low address byte picks the setting, so
    // two steps with different low bytes count as separate settings.
    return {0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, low, BYTE(n / 128), BYTE(n % 128), 0xF7};
}
// Inverse of step(): 7 and 103 give 7 * 128 + 103 = 999. It reads fixed positions without a length
// check, so callers make sure the message has the ten-byte layout first.
int stepOf(const Bytes& message) {
    return message[7] * 128 + message[8];
}

// What the port handed to the device, in order: the recorder hears each message at hand-over.
class HandOverLog : public MidiRecorder {
public:
    bool IsRecording() const override { return true; }
    void RecordShort(BYTE s, BYTE d1, BYTE d2) override { messages.push_back({s, d1, d2}); }
    void RecordSysEx(const BYTE* d, WORD n) override { messages.emplace_back(d, d + n); }
    std::vector<Bytes> messages;
};

class ParameterCoalescingTest : public ::testing::Test {
protected:
    // A failed ASSERT in here leaves just this helper, not the calling test. The recorder pointer
    // refers to a fixture member, which outlives a port declared inside a test body.
    void open(TMidiOutput& port, const std::string& device) {
        auto id = deviceNamed(true, device);
        ASSERT_TRUE(id);
        port.SetDeviceID(int(*id));
        ASSERT_TRUE(port.Open()) << port.ErrorText(port.LastError);
        port.Recorder = &handed;
    }
    // Takes the live-edit path, where merging applies; PutDeviceLong and PutLong are the paths for
    // messages that must leave one by one.
    void send(TMidiOutput& port, const Bytes& message) {
        port.PutLiveDeviceLong(message.data(), WORD(message.size()));
    }
    static std::vector<Bytes> messagesOnWire(const platform::LoopbackBackend& loop) {
        std::vector<Bytes> out;
        for (const auto& s : loop.sent())
            out.push_back(s.bytes);
        return out;
    }

    // At 3125 bytes a second a ten-byte step occupies the wire for 3.2 ms, so about 312 steps a
    // second fit. The timing in the tests below is built on that figure.
    ScopedLoopback wire{{.name = "Wire", .wireBytesPerSecond = 3125}};
    HandOverLog handed;
};

TEST_F(ParameterCoalescingTest, FastSweepKeepsOneChangePerSettingAndEndsWithTheLastValue) {
    TMidiOutput port;
    open(port, "Wire Out 1");
    const Bytes other = step(0, 0x2B); // a second setting changed now and then
    std::size_t mostHeld = 0, mostHeldOther = 0, mostInDevice = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i) {
        // 1,000 steps in one second: three times what the wire carries.
        const auto due = start + std::chrono::microseconds(1000 * i);
        // Each step is due at a time counted from the start, so a late wake-up doesn't slow the
        // sweep as a whole. Waiting through waitForMessages keeps messages handled meanwhile.
        while (std::chrono::steady_clock::now() < due)
            platform::waitForMessages(1);
        send(port, step(i));
        // Hits i = 50, 150 and so on up to 950: ten sends 100 ms apart, far enough for each to
        // leave before the next could replace it.
        if (i % 100 == 50)
            send(port, other);
        mostHeld = std::max(mostHeld, port.Pending().countFor(step(i).data(), 10));
        mostHeldOther = std::max(mostHeldOther, port.Pending().countFor(other.data(), 10));
        // Handed to the device and not yet on the wire.
        mostInDevice = std::max(mostInDevice, handed.messages.size() - wire->sent().size());
    }
    const auto lastSent = std::chrono::steady_clock::now();
    ASSERT_TRUE(pumpUntil([&] { return port.AllPlayed(); }, 5000));
    EXPECT_LE(mostHeld, 1u);
    EXPECT_LE(mostHeldOther, 1u);
    EXPECT_LE(mostInDevice, 1u) << "changes piled up behind the wire";

    const auto sent = wire->sent();
    const auto onWire = messagesOnWire(*wire);
    EXPECT_EQ(onWire, handed.messages) << "the wire carries what was handed over, in order";
    ASSERT_FALSE(onWire.empty());
    EXPECT_EQ(onWire.back(), step(999)) << "the last value arrives last";
    EXPECT_LT(onWire.size(), 1000u) << "a sweep three times the wire speed merges steps";
    // Starting below zero lets step 0 pass the strict comparison. Gaps between step numbers are
    // fine, as merged steps are missing; a repeat or a step back is not.
    int previous = -1;
    std::size_t others = 0;
    for (const auto& message : onWire) {
        ASSERT_EQ(message.size(), 10u);
        // Has to be sorted out before the order check: this message carries step number 0 and
        // would look like a step backwards.
        if (message == other) {
            ++others;
            continue;
        }
        ASSERT_EQ(message[6], 0x29);
        EXPECT_GT(stepOf(message), previous) << "steps arrive in the order they were made";
        previous = stepOf(message);
    }
    EXPECT_EQ(others, 10u) << "a change that is not superseded is never lost";
    // Time from the end of the sweep to the last message on the wire. It compares the device's
    // time stamp with the steady clock and is reported as a property, not checked, because it
    // depends on the machine.
    const auto lag =
        std::chrono::microseconds(sent.back().timeUs) -
        std::chrono::duration_cast<std::chrono::microseconds>(lastSent.time_since_epoch());
    RecordProperty("finalValueLagUs", std::to_string(lag.count()));
    RecordProperty("messagesOnWire", std::to_string(onWire.size()));
}

// The same burst with merging switched off piles up in the device: what the sweep above rules out.
TEST_F(ParameterCoalescingTest, WithoutMergingABurstPilesUpBehindTheWire) {
    TMidiOutput port;
    port.CoalesceParameterChanges = false;
    open(port, "Wire Out 1");
    for (int i = 0; i < 200; ++i)
        send(port, step(i));
    // The 200 steps need 640 ms of wire time but are sent without a pause. More than 150 waiting
    // means fewer than 50 went out, which leaves the loop almost 160 ms before a slow machine
    // would fail here.
    EXPECT_GT(handed.messages.size() - wire->sent().size(), 150u);
    port.Close(); // the reset drops what still waits
}

TEST_F(ParameterCoalescingTest, AtAPaceTheWireCarriesEveryMessageUnchanged) {
    TMidiOutput port;
    open(port, "Wire Out 1");
    Bytes expected;
    for (int i = 0; i < 40; ++i) {
        // Two settings take turns while the step number keeps rising, so all 40 messages differ
        // and a lost, merged or swapped one shows up in the byte comparison.
        Bytes message = step(i, i % 2 ? 0x29 : 0x2B);
        send(port, message);
        expected.insert(expected.end(), message.begin(), message.end());
        // 10 bytes every 20 ms: a sixth of what the wire carries.
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        while (std::chrono::steady_clock::now() < next)
            platform::waitForMessages(2);
    }
    ASSERT_TRUE(pumpUntil([&] { return port.AllPlayed(); }, 3000));
    EXPECT_EQ(wire->sentBytes(), expected);
}

TEST_F(ParameterCoalescingTest, AnUnpacedDeviceGetsEveryMessage) {
    // No wire speed is given, unlike the fixture's device. It is declared before the port so that
    // it is destroyed after it.
    ScopedLoopback fast({.name = "Fast"});
    TMidiOutput port;
    open(port, "Fast Out 1");
    Bytes expected;
    for (int i = 0; i < 300; ++i) {
        // All 300 steps name one setting and follow each other without a pause, the case most open
        // to merging; a single replaced value would leave the received bytes short.
        send(port, step(i));
        auto message = step(i);
        expected.insert(expected.end(), message.begin(), message.end());
    }
    ASSERT_TRUE(pumpUntil([&] { return port.AllPlayed(); }, 3000));
    EXPECT_EQ(fast->sentBytes(), expected);
}

// Held changes leave before whatever is sent after them, so merging never reorders messages.
TEST_F(ParameterCoalescingTest, HeldChangesGoOutBeforeLaterMessages) {
    TMidiOutput port;
    BYTE device = 3;
    // With device number 3 the third byte of a change goes out as 0x13 instead of the 0x10 that
    // step() writes.
    port.DeviceNumberRef = &device;
    open(port, "Wire Out 1");
    for (int i = 0; i < 100; ++i)
        send(port, step(i));
    // Sent while step 99 may still be held back. The held value has to go first, or the note would
    // sound with an older setting.
    port.PutShort(0x90, 60, 100);
    for (int i = 100; i < 200; ++i)
        send(port, step(i));
    // Two plain changes of one setting in a row, as a transfer's closing pair: both go out.
    port.PutDeviceLong(step(300).data(), 10);
    port.PutDeviceLong(step(301).data(), 10);
    // Already carries device number 3 in its third byte and is expected back unaltered. Its
    // checksum 0x1F brings the sum of count, address and data, 0x61, to 0x80, whose low seven bits
    // are zero.
    const Bytes dump{0xF0, 0x43, 0x03, 0x4B, 0x00, 0x01, 0x60, 0x00, 0x00, 0x00, 0x1F, 0xF7};
    port.PutLong(dump.data(), WORD(dump.size()));
    ASSERT_TRUE(pumpUntil([&] { return port.AllPlayed(); }, 5000));

    const auto onWire = messagesOnWire(*wire);
    // Six is the least that can arrive: steps 99, 199, 300 and 301, the note and the dump. It also
    // keeps the indexing from the end within range.
    ASSERT_GE(onWire.size(), 6u);
    EXPECT_EQ(onWire.back(), dump);
    auto withDevice = [&](int n) {
        Bytes message = step(n);
        message[2] = 0x13;
        return message;
    };
    EXPECT_EQ(onWire[onWire.size() - 2], withDevice(301));
    EXPECT_EQ(onWire[onWire.size() - 3], withDevice(300));
    EXPECT_EQ(onWire[onWire.size() - 4], withDevice(199));
    auto note = std::find(onWire.begin(), onWire.end(), Bytes{0x90, 60, 100});
    ASSERT_NE(note, onWire.end());
    ASSERT_NE(note, onWire.begin());
    EXPECT_EQ(*(note - 1), withDevice(99)) << "the value before the note is the last one before it";
    // The note and the closing dump are left out because their third byte is not of the 0x1n form:
    // it is a velocity in one and 0x03 in the other.
    for (auto it = onWire.begin(); it != onWire.end() - 1; ++it) {
        if (it == note)
            continue;
        EXPECT_EQ((*it)[2], 0x13) << "a held change keeps the device number it was sent with";
    }
}

TEST_F(ParameterCoalescingTest, ClosingDropsWaitingChanges) {
    TMidiOutput port;
    open(port, "Wire Out 1");
    // Twenty steps need 64 ms of wire time, so sending them in one go leaves a value waiting when
    // the port is closed.
    for (int i = 0; i < 20; ++i)
        send(port, step(i));
    EXPECT_FALSE(port.Pending().empty());
    EXPECT_FALSE(port.AllPlayed());
    port.Close();
    EXPECT_TRUE(port.Pending().empty());
    ASSERT_TRUE(port.Open());
    // After a close and reopen the port must still accept live changes and report itself finished,
    // with no leftover entry holding it back.
    send(port, step(500));
    ASSERT_TRUE(pumpUntil([&] { return port.AllPlayed(); }, 3000));
    EXPECT_EQ(messagesOnWire(*wire).back(), step(500));
}

// ---- the table of waiting changes ----

TEST(PendingParameterChangesTest, KnowsWhichMessagesNameASetting) {
    struct Row {
        const char* what;
        Bytes message;
        // Count of leading bytes that name the setting, with the value bytes after them; 0 means
        // the message can't be held. Master volume gives 5, its two value bytes following; a CS1x
        // change gives 7, whether its value has one byte or two.
        std::size_t key;
    };
    const Row rows[] = {
        {"parameter change", {0xF0, 0x43, 0x15, 0x4B, 0x60, 0x00, 0x50, 0x40, 0xF7}, 7},
        {"two-byte change", step(3), 7},
        {"master volume", {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x64, 0xF7}, 5},
        {"bulk dump", {0xF0, 0x43, 0x00, 0x4B, 0x00, 0x01, 0x60, 0x00, 0x00, 0x00, 0x1F, 0xF7}, 0},
        {"dump request", {0xF0, 0x43, 0x20, 0x4B, 0x60, 0x00, 0x00, 0xF7}, 0},
        {"unfinished change", {0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x50, 0x40, 0x40}, 0},
        {"identity request", {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, 0},
        {"too long to hold", Bytes(20, 0x10), 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(PendingParameterChanges::keyLength(row.message.data(), row.message.size()),
                  row.key)
            << row.what;
}

TEST(PendingParameterChangesTest, ANewerValueTakesTheOldOnesPlaceAtTheBack) {
    // The two-byte step writes addresses 0x29 and 0x2A, the single-byte change just 0x2A. If step
    // 2 took over step 1's place at the front, the older 5 would land last at 0x2A and overwrite
    // the newer 2.
    PendingParameterChanges table;
    const Bytes one{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x2A, 0x05, 0xF7}; // overlaps step's 2nd
    ASSERT_TRUE(table.hold(step(1).data(), 10));
    ASSERT_TRUE(table.hold(one.data(), one.size()));
    ASSERT_TRUE(table.hold(step(2).data(), 10));
    ASSERT_EQ(table.size(), 2u) << "one- and two-byte changes are different settings";
    EXPECT_EQ(Bytes(table.front().bytes.begin(), table.front().bytes.begin() + 9), one)
        << "the later two-byte write must still land after the one-byte one";
    table.popFront();
    EXPECT_EQ(Bytes(table.front().bytes.begin(), table.front().bytes.begin() + 10), step(2));
    table.popFront();
    EXPECT_TRUE(table.empty());
}

TEST(PendingParameterChangesTest, AFullTableRefusesOnlyNewSettings) {
    PendingParameterChanges table;
    // Each low byte makes a new setting, which fills the table exactly. The refusal below relies
    // on 0x7F not being among them, so Capacity must stay at 127 or less.
    for (std::size_t i = 0; i < PendingParameterChanges::Capacity; ++i)
        ASSERT_TRUE(table.hold(step(0, BYTE(i)).data(), 10));
    EXPECT_FALSE(table.hold(step(0, 0x7F).data(), 10));
    // Replacing needs no extra room: the old entry for low byte 0x00 goes and the new one comes,
    // so size stays at Capacity and the setting is counted once.
    EXPECT_TRUE(table.hold(step(9, 0x00).data(), 10)) << "a newer value still replaces";
    EXPECT_EQ(table.size(), PendingParameterChanges::Capacity);
    EXPECT_EQ(table.countFor(step(0, 0x00).data(), 10), 1u);
    const Bytes dump(12, 0);
    EXPECT_FALSE(table.hold(dump.data(), dump.size()));
}

} // namespace
