// The virtual CS1x's own behaviour beyond the contract: its factory memory, its panel, the
// reply latency and wire speed, and the faults it makes for tests.

#include "sim/Simulator.h"

#include "cs1x/BulkDump.h"
#include "cs1x/DefaultImages.h"
#include "cs1x/DumpClassifier.h"
#include "cs1x/Messages.h"
#include "cs1x/PerformanceData.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

using sim::BlockRef;
using sim::Simulator;
using Bytes = std::vector<BYTE>;

namespace {

// Copies a message of fixed size into a vector, so that messages of different lengths can go
// through the same feed and comparison code.
template <typename C> Bytes bytesOf(const C& c) {
    return Bytes(std::begin(c), std::end(c));
}

// Turns a block reference into the request that asks for it. The utility has one block, so its
// index is not looked at. Index 0, 1 and 2 ask for the blocks at 0x00, 0x30 and 0x50, and index 3
// to 6 for layers 1 to 4: {9, 3} asks for layer 1 of user performance 9, counted from zero.
Bytes requestFor(BlockRef ref) {
    using cs1x::RequestPhase;
    if (ref.item == cs1x::ItemUtility)
        return bytesOf(cs1x::dumpRequest(ref.item, 0, RequestPhase::CommonBlocks));
    if (ref.index >= 3)
        return bytesOf(cs1x::dumpRequest(ref.item, ref.index - 2, RequestPhase::Layers));
    return bytesOf(cs1x::dumpRequest(ref.item,
                                     ref.index == 0   ? 0
                                     : ref.index == 1 ? 0x30
                                                      : 0x50,
                                     RequestPhase::CommonBlocks));
}

// Adds up everything after the four bytes F0 43 xx 4B, including the checksum but not the closing
// F7. The checksum is chosen so that the low seven bits of this sum are zero. The message must
// have at least five bytes, or the range would run backwards.
bool checksumBalances(const Bytes& m) {
    return (std::accumulate(m.begin() + 4, m.end() - 1, 0u) & 0x7F) == 0;
}

// The name is the first eight bytes of the common block, padded with spaces, so "Sin*Arp " keeps
// its last blank in a comparison.
std::string nameOf(const std::array<BYTE, 46>& common) {
    return std::string(common.begin(), common.begin() + 8);
}

} // namespace

TEST(SynthMemory, FactoryStateIsTheShippedUserBank) {
    const sim::SynthMemory m = sim::SynthMemory::factory();
    EXPECT_EQ(nameOf(m.user[0].common), "DrumTrx2");
    EXPECT_EQ(nameOf(m.user[5].common), "Squidgy1");
    EXPECT_EQ(m.user[5].common[8], 22) << "category Sq";
    EXPECT_EQ(nameOf(m.user[127].common), "Euro Kit");
    EXPECT_EQ(m.edit, m.user[0]) << "user performance 1 in the edit buffer";
    // Settings are kept as raw values: 0 to 15 stand for device numbers 1 to 16, so 16 is the
    // first value past them.
    EXPECT_EQ(m.utility[4], 16) << "device setting All";
    EXPECT_EQ(m.utility[0x0F], 0x49) << "knob 1 on controller 73";
    // Layer L of factory performance p plays (63, L + 3, p) where that voice exists.
    EXPECT_EQ((std::array<BYTE, 3>{m.user[4].layers[3][0], m.user[4].layers[3][1],
                                   m.user[4].layers[3][2]}),
              (std::array<BYTE, 3>{63, 7, 4}));
    // Byte 22 of a layer is its on switch. Here the fourth layer is on, while performance 1 has
    // its second layer off.
    EXPECT_EQ(m.user[4].layers[3][22], 1);
    EXPECT_EQ(m.user[0].layers[1][22], 0) << "performance 1 has one layer";
    EXPECT_EQ(nameOf(sim::presetPerformance(1).common), "Sin*Arp ");
}

// Times are passed in by the test and no real clock runs, so the expected milliseconds are exact.
// The first answer is complete at 1000 + 30 + 18.24 = 1048.24 and counts as arrived from the next
// whole millisecond, 1049.
TEST(Simulator, LatencyAndWireSpeedDecideWhenAnswersArrive) {
    sim::SimOptions o;
    o.latencyMs = 30;
    o.wireBytesPerSecond = sim::MidiWireBytesPerSecond;
    Simulator s(o);
    s.feed(requestFor({cs1x::ItemCurrent, 0}), 1000);
    // Asked at the same moment, the second answer has its latency behind it while the first still
    // occupies the wire. It therefore waits for the wire only: 1048.24 + 16.64 = 1064.88, which
    // rounds up to 1065.
    s.feed(requestFor({cs1x::ItemCurrent, 3}), 1000);
    // 57 bytes at 3125 bytes/s take 18.24 ms; the 52-byte layer follows on the same wire.
    EXPECT_EQ(s.nextArrival(), 1049);
    EXPECT_TRUE(s.takeArrived(1048).empty());
    EXPECT_EQ(s.takeArrived(1049).size(), 1u);
    EXPECT_TRUE(s.takeArrived(1064).empty());
    EXPECT_EQ(s.takeArrived(1065).size(), 1u) << "1048.24 + 16.64 ms";
    // With nothing left under way there is no next arrival, and the optional is empty.
    EXPECT_FALSE(s.nextArrival());

    Simulator fast;
    fast.feed(requestFor({0, 0}), 5);
    EXPECT_EQ(fast.takeArrived(5).size(), 1u) << "no latency, no wire: at once";
}

TEST(SimulatorFaults, SilentBlocksAreNeverSent) {
    sim::SimOptions o;
    // A silent block is matched on item and index together: {3, 4} silences neither the other
    // blocks of performance 3 nor block 4 of performance 4.
    o.faults.silentBlocks = {{3, 4}, {cs1x::ItemUtility, 0}};
    Simulator s(o);
    for (int index = 0; index < 7; ++index) {
        s.feed(requestFor({3, index}));
        EXPECT_EQ(s.takeAll().size(), index == 4 ? 0u : 1u) << index;
    }
    s.feed(requestFor({cs1x::ItemUtility, 0}));
    EXPECT_TRUE(s.takeAll().empty());
    s.feed(requestFor({4, 4}));
    EXPECT_EQ(s.takeAll().size(), 1u);
}

TEST(SimulatorFaults, ASeededShareOfDumpsIsDropped) {
    // Each run builds its own Simulator, so the random sequence starts again from the seed. Taking
    // the answers after each request ties an empty result to that one request.
    auto run = [](std::uint32_t seed) {
        sim::SimOptions o;
        o.faults.dropShare = 0.3;
        o.faults.seed = seed;
        Simulator s(o);
        std::vector<bool> answered;
        for (int i = 0; i < 400; ++i) {
            s.feed(requestFor({i % 128, i % 7}));
            answered.push_back(!s.takeAll().empty());
        }
        return answered;
    };
    const auto a = run(7);
    EXPECT_EQ(a, run(7)) << "the same seed drops the same answers";
    EXPECT_NE(a, run(8));
    // A share of 0.3 over 400 requests gives about 120 drops. The limits lie 40 to either side,
    // more than four standard deviations of about 9, so they hold for practically any seed.
    const auto dropped = std::count(a.begin(), a.end(), false);
    EXPECT_GT(dropped, 80);
    EXPECT_LT(dropped, 160);
    // Other messages are not touched by the faults.
    sim::SimOptions o;
    // With a share of 1.0 every dump would be lost, so an answer that still comes shows that the
    // drop applies to dumps alone.
    o.faults.dropShare = 1.0;
    Simulator s(o);
    s.feed(bytesOf(cs1x::xgMasterTuneRequest()));
    EXPECT_EQ(s.takeAll().size(), 1u);
}

TEST(SimulatorFaults, WrongBlockCorruptByteAndDelay) {
    sim::SimOptions o;
    o.faults.wrongBlockShare = 1.0;
    Simulator wrong(o);
    // For a user performance the wrong answer is the same block of the next one: block 1 of 5
    // becomes block 1 of 6. For the current performance it is the next block, and after the last
    // layer it wraps round to the common block.
    wrong.feed(requestFor({5, 1}));
    auto m = wrong.takeAll();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(cs1x::classifyBulkDump(m[0]), (cs1x::DumpBlock{6, cs1x::BlockKind::Effect, 0}));
    wrong.feed(requestFor({cs1x::ItemCurrent, 6}));
    m = wrong.takeAll();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(cs1x::classifyBulkDump(m[0]), (cs1x::DumpBlock{128, cs1x::BlockKind::Common, 0}));

    // The options are cleared before each part, so that one fault acts at a time.
    o = {};
    o.faults.corruptShare = 1.0;
    Simulator corrupt(o);
    corrupt.feed(requestFor({9, 3}));
    m = corrupt.takeAll();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(cs1x::classifyBulkDump(m[0]), (cs1x::DumpBlock{9, cs1x::BlockKind::Layer, 1}))
        << "the header stays";
    // The checksum is left as it was computed for the good data, so a receiver can notice the
    // changed byte.
    EXPECT_FALSE(checksumBalances(m[0]));
    // The data of a dump starts at offset 9. The layer in memory is compared with what was sent,
    // and a mismatch before the layer's end means that a data byte was changed on the way out.
    const auto& layer = corrupt.memory().user[9].layers[0];
    EXPECT_EQ(std::mismatch(layer.begin(), layer.end(), m[0].begin() + 9).first != layer.end(),
              true);

    o = {};
    o.faults.delayShare = 1.0;
    o.faults.delayMs = 700;
    o.latencyMs = 10;
    Simulator late(o);
    late.feed(requestFor({0, 0}), 100);
    // The delay is added to the latency: 100 + 10 + 700 = 810. No wire speed is set, so the length
    // of the dump adds nothing.
    EXPECT_EQ(late.nextArrival(), 810);
}

// A panel move does two things, and both are checked: it changes the synthesizer's own memory and
// it sends the messages that tell the program.
TEST(SimulatorPanel, MovesAreSentOnTheTransmitChannel) {
    Simulator s;
    s.memory().utility[0x0A] = 2; // transmit channel 3
    s.panel([](sim::VirtualSynth& v) {
        v.panelSelectPerformance(sim::PerformanceBankKind::Preset, 12);
    });
    // Channels are stored from zero, so the value 2 gives the status bytes B2 and C2. The two bank
    // select messages must come before the program change, which takes effect in the bank selected
    // last.
    EXPECT_EQ(s.takeAll(), (std::vector<Bytes>{{0xB2, 0x00, 63}, {0xB2, 0x20, 64}, {0xC2, 12}}));
    EXPECT_EQ(s.memory().edit.common, sim::presetPerformance(12).common);

    s.panel([](sim::VirtualSynth& v) { v.panelKnob(4, 32); });
    EXPECT_EQ(s.takeAll(), (std::vector<Bytes>{{0xB2, 0x4A, 32}})) << "knob 4 on controller 74";

    // Device value 6 goes into the low half of the third byte: 0x10 + 6 = 0x16.
    s.memory().utility[4] = 6;
    s.panel([](sim::VirtualSynth& v) { v.panelParameterChange(0x60, 0x01, 0x11, 90); });
    EXPECT_EQ(s.takeAll(),
              (std::vector<Bytes>{{0xF0, 0x43, 0x16, 0x4B, 0x60, 0x01, 0x11, 90, 0xF7}}));
    EXPECT_EQ(s.memory().edit.layers[0][0x11], 90);

    // Off stops the sending only; the change itself must still reach the utility memory.
    s.memory().utility[4] = 17;
    s.panel([](sim::VirtualSynth& v) { v.panelParameterChange(0x50, 0x00, 0x17, 3); });
    EXPECT_TRUE(s.takeAll().empty()) << "set to Off it sends no SysEx";
    EXPECT_EQ(s.memory().utility[0x17], 3);
}

// An announcement, seven blocks for each of 128 performances and the utility make 1 + 896 + 1 =
// 898 messages. The order is fixed, which lets the loop predict each block from its position.
TEST(SimulatorPanel, DumpAllAnnouncesThenSendsTheBankAndTheUtility) {
    Simulator s;
    s.panel([](sim::VirtualSynth& v) { v.panelDumpAll(); });
    const auto all = s.takeAll();
    ASSERT_EQ(all.size(), 1u + 128 * 7 + 1);
    EXPECT_TRUE(cs1x::isBulkDumpAnnouncement(all[0]));
    std::size_t n = 1;
    for (int p = 0; p < 128; ++p)
        for (int index = 0; index < 7; ++index, ++n) {
            const auto block = cs1x::classifyBulkDump(all[n]);
            // Stops here on an unknown message, because the optional is read in the next lines.
            ASSERT_TRUE(block);
            EXPECT_EQ(block->item, p);
            EXPECT_EQ(block->index(), index);
            EXPECT_TRUE(checksumBalances(all[n]));
        }
    EXPECT_EQ(cs1x::classifyBulkDump(all[n]), (cs1x::DumpBlock{129, cs1x::BlockKind::Utility, 0}));
    // The user effect blocks have their 21 bytes.
    EXPECT_EQ(all[2].size(), 32u);
}

TEST(SimulatorPanel, DumpAllWithFaultsLeavesTheChosenBlocksOut) {
    sim::SimOptions o;
    // Silent blocks also hold for dumps nobody asked for. They are left out without a replacement,
    // so 898 - 2 = 896 messages remain.
    o.faults.silentBlocks = {{10, 0}, {127, 6}};
    Simulator s(o);
    s.panel([](sim::VirtualSynth& v) { v.panelDumpAll(); });
    const auto all = s.takeAll();
    EXPECT_EQ(all.size(), 1u + 128 * 7 + 1 - 2);
    for (const Bytes& m : all) {
        if (auto b = cs1x::classifyBulkDump(m)) {
            EXPECT_FALSE((b->item == 10 && b->index() == 0) || (b->item == 127 && b->index() == 6));
        }
    }
}

// Address 0x70 reaches the common and effect bytes of a user performance, and 0x72 its second
// layer. The effect block starts at 0x30, so 0x44 is byte 20, the last of its 21. 0x45 would be
// byte 21, which must keep its factory value.
TEST(Simulator, UserPerformanceParameterChangesGoToTheBank) {
    Simulator s;
    s.feed(bytesOf(cs1x::parameterChange(0x72, 0x09, 0x02, 55)));
    s.feed(bytesOf(cs1x::parameterChange(0x70, 0x09, 0x44, 7))); // last user effect byte
    s.feed(bytesOf(cs1x::parameterChange(0x70, 0x09, 0x45, 7))); // the user form has none
    EXPECT_EQ(s.memory().user[9].layers[1][2], 55);
    EXPECT_EQ(s.memory().user[9].effect[20], 7);
    EXPECT_EQ(s.memory().user[9].effect[21], sim::SynthMemory::factory().user[9].effect[21]);
}

TEST(Simulator, KnobControllersOnTheReceiveChannelMoveTheKnobsAssignedToThem) {
    Simulator s;
    auto& u = s.memory().utility;
    u[0x00] = 2;      // receive channel 3
    u[0x0F + 2] = 16; // knob 3 on controller 16
    u[0x0F + 4] = 16; // knob 5 too
    // Knob 1 listens to the controller that is sent on the other channel below. If the channel
    // were not checked, it would move to 9.
    u[0x0F + 0] = 74;
    s.feed(Bytes{0xB2, 16, 100});
    s.feed(Bytes{0xB5, 74, 9}); // another channel: ignored
    EXPECT_EQ(s.memory().knobs, (std::array<BYTE, 6>{0, 0, 100, 0, 100, 0}));
}

namespace {

// The current performance's common block named `name`, as the program sends it.
Bytes commonDumpNamed(const char (&name)[9]) {
    // Works on a copy, since the default image is shared. The name must go in before the dump is
    // built, so that the checksum covers it; the image may be longer than the message, hence the
    // returned length.
    cs1x::TCommonImage image = cs1x::DefaultCommon;
    std::copy_n(name, 8, image.begin() + cs1x::BlockHeaderSize);
    const WORD length = cs1x::BuildBulkDump(cs1x::AddressCurrent, 0, cs1x::LowCommon, 0, image);
    return Bytes(image.begin(), image.begin() + length);
}

} // namespace

// The input takes 1000 bytes/s and holds 64 more: 57-byte dumps 60 ms apart come in at 950
// bytes/s and are all taken; 30 ms apart the buffer overflows from the second on and the dump
// arrives damaged, so the synthesizer refuses it (its checksum no longer matches).
TEST(SimulatorFaults, WhatComesFasterThanTheInputTakesIsDamaged) {
    struct Row {
        std::int64_t gapMs;
        double share;
        std::vector<bool> stored; // whether each of four dumps was taken
    };
    // With a gap of 30 ms, 57 - 30 = 27 bytes still wait when the next 57 come, and 84 do not fit
    // into 64. With no gap it is 114. The row with share 0.0 overflows as well but stays whole,
    // because the share decides whether an overflow does damage.
    const Row rows[] = {
        {60, 1.0, {true, true, true, true}},
        {30, 1.0, {true, false, false, false}},
        {30, 0.0, {true, true, true, true}},
        {0, 1.0, {true, false, false, false}},
    };
    const char* names[] = {"Doctor 1", "Doctor 2", "Doctor 3", "Doctor 4"};
    for (const Row& row : rows) {
        sim::SimOptions o;
        o.faults.inputBytesPerSecond = 1000;
        o.faults.inputBufferBytes = 64;
        o.faults.inputCorruptShare = row.share;
        Simulator s(o);
        for (std::size_t i = 0; i < 4; ++i) {
            // Taken anew for each dump: a refused dump must leave the name that the last accepted
            // one stored.
            const std::string before = nameOf(s.memory().edit.common);
            // The helper takes an array of exactly nine characters, which a plain pointer cannot
            // provide. Copying nine brings the terminator along.
            char name[9];
            std::copy_n(names[i], 9, name);
            s.feed(commonDumpNamed(name), 1000 + static_cast<std::int64_t>(i) * row.gapMs);
            const std::string after = nameOf(s.memory().edit.common);
            EXPECT_EQ(after == names[i], row.stored[i]) << "gap " << row.gapMs << " dump " << i;
            if (!row.stored[i]) {
                EXPECT_EQ(after, before);
            }
        }
    }
}

// Without an input rate nothing is damaged however fast the dumps come.
TEST(SimulatorFaults, NoInputRateTakesEverything) {
    Simulator s;
    // Twenty dumps of 57 bytes, 1140 in all, come at the same instant.
    for (int i = 0; i < 20; ++i)
        s.feed(commonDumpNamed("Fast one"), 1000);
    EXPECT_EQ(nameOf(s.memory().edit.common), "Fast one");
    sim::SimOptions o;
    EXPECT_FALSE(o.faults.any());
    // The input rate alone makes the options count as having faults.
    o.faults.inputBytesPerSecond = 1000;
    EXPECT_TRUE(o.faults.any());
}
