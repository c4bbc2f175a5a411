// The contract of the virtual CS1x, the same for every way of reaching it: every block kind is
// answered with its dump, parameter changes and dumps change what the next dump holds, device
// numbers are obeyed, and bad input changes nothing.

#include "ContractSuite.h"

#include "sim/SynthMemory.h"

#include "cs1x/BulkDump.h"
#include "cs1x/DefaultImages.h"
#include "cs1x/DumpClassifier.h"
#include "cs1x/Messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <numeric>
#include <string>

using cs1x::RequestPhase;

namespace contract {

// Runs the connect function of the way under test. A null result means that the way cannot run
// here, and the reason goes into skipReason for CONNECT_OR_SKIP to print. A way that gives no
// reason gets a general one, so a skipped test never has an empty explanation.
std::unique_ptr<Connection> ContractTest::connect(const SynthSetup& setup) {
    std::string skip;
    auto c = GetParam().connect(setup, skip);
    if (!c)
        skipReason = skip.empty() ? "this way cannot run here" : skip;
    return c;
}

namespace {

// The longest wait for an answer that has to come. Where silence is expected, quietMs() of the
// connection is used instead.
constexpr int AnswerTimeoutMs = 3000;

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body and
// not in a helper. It expands to a declaration and an if, so it also needs a block of its own.
#define CONNECT_OR_SKIP(var, ...)                                                                  \
    auto var = connect(__VA_ARGS__);                                                               \
    if (!var)                                                                                      \
        GTEST_SKIP() << skipReason;

template <typename C> Bytes bytesOf(const C& c) {
    return Bytes(std::begin(c), std::end(c));
}

// Byte 2 holds the kind of message in its high half and the device number in its low half: 0x20
// with nibble 5 becomes 0x25. The message is taken by value, so the caller's copy stays as it was.
Bytes withDevice(Bytes m, BYTE nibble) {
    m[2] = static_cast<BYTE>((m[2] & 0xF0) | nibble);
    return m;
}

// Asks for one block and returns the answer.
std::optional<Bytes> request(Connection& c, int item, int block, RequestPhase phase,
                             BYTE nibble = 0) {
    c.send(withDevice(bytesOf(cs1x::dumpRequest(item, block, phase)), nibble));
    return c.next(AnswerTimeoutMs);
}

// Turns a block index into the address a request needs. Indexes 0, 1 and 2 are the common, effect
// and controller blocks at 0x00, 0x30 and 0x50, and 3 to 6 are layers 1 to 4, so index 5 asks for
// layer 3. The utility item has a single block, so its index is not looked at.
std::optional<Bytes> requestRef(Connection& c, sim::BlockRef ref, BYTE nibble = 0) {
    if (ref.item == cs1x::ItemUtility)
        return request(c, ref.item, 0, RequestPhase::CommonBlocks, nibble);
    if (ref.index >= 3)
        return request(c, ref.item, ref.index - 2, RequestPhase::Layers, nibble);
    return request(c, ref.item,
                   ref.index == 0   ? 0x00
                   : ref.index == 1 ? 0x30
                                    : 0x50,
                   RequestPhase::CommonBlocks, nibble);
}

// A channel message as it goes on the wire: program changes have one data byte.
Bytes wireBytes(const cs1x::ShortMessage& m) {
    // The mask lets 0xC0 to 0xDF through, which takes in channel pressure, the other channel
    // message with one data byte. A control change, 0xB0, gives 0xA0 here and keeps both data
    // bytes.
    if ((m.status & 0xE0) == 0xC0)
        return {m.status, m.data1};
    return {m.status, m.data1, m.data2};
}

// Cuts off the 9 bytes before the data (F0, maker, device, model, two count bytes, three address
// bytes) and the checksum and F7 behind it. The dump must have at least these 11 bytes.
Bytes dataOf(const Bytes& dump) {
    return Bytes(dump.begin() + 9, dump.end() - 2);
}

// Adds up everything from the count at byte 4 through the checksum, without F7. The low 7 bits
// must come out as zero: if count, address and data add up to 0x1D5, the checksum has to be 0x2B,
// which makes 0x200.
bool checksumBalances(const Bytes& m) {
    return (std::accumulate(m.begin() + 4, m.end() - 1, 0u) & 0x7F) == 0;
}

Bytes expectedData(const sim::SynthMemory& memory, sim::BlockRef ref) {
    const auto data = memory.block(ref);
    return Bytes(data.begin(), data.end());
}

// What the classifier has to say about the dump of a block. Layers are numbered from 1 there, so
// index 3 becomes layer 1; the other kinds carry layer number 0.
cs1x::DumpBlock classOf(sim::BlockRef ref) {
    if (ref.item == cs1x::ItemUtility)
        return {ref.item, cs1x::BlockKind::Utility, 0};
    static const cs1x::BlockKind kinds[] = {cs1x::BlockKind::Common, cs1x::BlockKind::Effect,
                                            cs1x::BlockKind::Controller};
    if (ref.index < 3)
        return {ref.item, kinds[ref.index], 0};
    return {ref.item, cs1x::BlockKind::Layer, ref.index - 2};
}

} // namespace

TEST_P(ContractTest, EveryBlockKindIsAnsweredWithItsDump) {
    CONNECT_OR_SKIP(c);
    const sim::SynthMemory factory = sim::SynthMemory::factory();
    std::vector<sim::BlockRef> blocks{{cs1x::ItemUtility, 0}};
    // Three user performances, with the first and the last among them, and the edit buffer, each
    // with all seven blocks. With the utility block that makes 29 requests.
    for (int item : {0, 5, 127, cs1x::ItemCurrent})
        for (int index = 0; index < 7; ++index)
            blocks.push_back({item, index});
    for (const sim::BlockRef ref : blocks) {
        const auto dump = requestRef(*c, ref);
        ASSERT_TRUE(dump) << "no answer for item " << ref.item << " block " << ref.index;
        EXPECT_EQ(cs1x::classifyBulkDump(*dump), classOf(ref))
            << "item " << ref.item << " block " << ref.index;
        EXPECT_EQ(dataOf(*dump), expectedData(factory, ref))
            << "item " << ref.item << " block " << ref.index;
        // The 11 bytes that are not data are 9 in front and 2 behind. An effect dump of 34 bytes
        // must therefore give a count of 23.
        EXPECT_EQ((*dump)[5], dump->size() - 11) << "count and length agree";
        EXPECT_TRUE(checksumBalances(*dump));
        EXPECT_EQ(dump->back(), 0xF7);
    }
}

TEST_P(ContractTest, AParameterChangeChangesWhatTheNextDumpHolds) {
    struct Case {
        const char* what;
        Bytes message;
        sim::BlockRef block;                             // the block that shows the change
        std::vector<std::pair<std::size_t, BYTE>> bytes; // offset in the block's data, value
    };
    const sim::BlockRef common{cs1x::ItemCurrent, 0}, effect{cs1x::ItemCurrent, 1},
        controller{cs1x::ItemCurrent, 2}, layer2{cs1x::ItemCurrent, 4},
        utility{cs1x::ItemUtility, 0};
    // Offsets count from the start of the block, not of the performance: address 0x3A lies in the
    // effect block at 0x30 and so shows at 0x0A, and 0x58 is byte 8 of the controller block. For a
    // layer the middle address byte is the layer number. A case without bytes expects that its
    // message adds no change to the block.
    const std::vector<Case> cases{
        {"name, first letter",
         bytesOf(cs1x::parameterChange(0x60, 0x00, 0x00, 'Z')),
         common,
         {{0, 'Z'}}},
        {"layer 2 cutoff",
         bytesOf(cs1x::parameterChange(0x60, 0x02, 0x11, 80)),
         layer2,
         {{0x11, 80}}},
        {"effect, two bytes",
         bytesOf(cs1x::parameterChange2(0x00, 0x3A, 39, 8)),
         effect,
         {{0x0A, 39}, {0x0B, 8}}},
        {"controller", bytesOf(cs1x::parameterChange(0x60, 0x00, 0x58, 33)), controller, {{8, 33}}},
        {"transpose", bytesOf(cs1x::parameterChange(0x50, 0x00, 0x07, 0x30)), utility, {{7, 0x30}}},
        {"no such address", bytesOf(cs1x::parameterChange(0x60, 0x00, 0x2E, 0x11)), common, {}},
        {"the user bank is not the edit buffer", {}, {0, 0}, {}},
    };
    CONNECT_OR_SKIP(c);
    const sim::SynthMemory factory = sim::SynthMemory::factory();
    // All changes are sent before the first dump is asked for, so a change that spills into
    // another case's block shows up too. The last case has no message and only adds a user
    // performance to the blocks that are checked.
    for (const Case& k : cases)
        if (!k.message.empty())
            c->send(k.message);

    // What each block holds after all of them, and which cases it shows.
    std::map<std::pair<int, int>, std::pair<Bytes, std::string>> want;
    for (const Case& k : cases) {
        // Several cases can share a block. Only the first one fills in the factory data; later
        // ones add their bytes on top, so the common block expects the new letter and nothing from
        // the address that does not exist.
        auto [at, fresh] = want.try_emplace({k.block.item, k.block.index});
        if (fresh)
            at->second.first = expectedData(factory, k.block);
        for (const auto& [offset, value] : k.bytes)
            at->second.first[offset] = value;
        at->second.second += std::string(at->second.second.empty() ? "" : ", ") + k.what;
    }
    for (const auto& [block, expected] : want) {
        const auto dump = requestRef(*c, {block.first, block.second});
        ASSERT_TRUE(dump) << expected.second;
        EXPECT_EQ(dataOf(*dump), expected.first) << expected.second;
    }
}

TEST_P(ContractTest, ABulkDumpIsStoredAndComesBack) {
    CONNECT_OR_SKIP(c);
    cs1x::TPerformanceImage perf{};
    perf.Common = cs1x::DefaultCommon;
    const std::string name = "Contract";
    std::copy(name.begin(), name.end(), perf.Common.begin() + 9);
    perf.layer(3) = cs1x::DefaultLayer;
    // The image holds the whole message, so byte 2 of the layer's data stands 9 bytes further on.
    perf.layer(3)[9 + 2] = 77;
    // BuildBulkDump completes the message inside the image itself and returns its length. That is
    // why the images can be compared with the answers below, header and checksum included.
    const WORD commonLength = cs1x::BuildBulkDump(0x70, 0, 0x00, 7, perf.Common, 0);
    const WORD layerLength = cs1x::BuildBulkDump(0x70, 3, 0x00, 7, perf.layer(3), 0);
    c->send(Bytes(perf.Common.begin(), perf.Common.begin() + commonLength));
    c->send(Bytes(perf.layer(3).begin(), perf.layer(3).begin() + layerLength));

    auto common = requestRef(*c, {7, 0});
    ASSERT_TRUE(common);
    EXPECT_EQ(*common, Bytes(perf.Common.begin(), perf.Common.end()));
    // Block index 5 is layer 3, the one stored above.
    auto layer = requestRef(*c, {7, 5});
    ASSERT_TRUE(layer);
    EXPECT_EQ(*layer, Bytes(perf.layer(3).begin(), perf.layer(3).end()));
}

// Each case spoils a fresh copy of one well-formed dump for user performance 3. All cases run over
// the same connection, so the requests after each one also show that the bad message does not stop
// the next good one from being understood.
TEST_P(ContractTest, BadInputChangesNothing) {
    cs1x::TCommonImage image = cs1x::DefaultCommon;
    const WORD length = cs1x::BuildBulkDump(0x70, 0, 0x00, 3, image, 0);
    const Bytes good(image.begin(), image.begin() + length);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
    };
    const std::vector<Case> cases{
        {"no F7: a note cuts it short",
         [](Bytes& m) {
             // Without F7 the message is still open, and the status byte 0x90 that follows has to
             // end it unfinished.
             m.pop_back();
             m.insert(m.end(), {0x90, 60, 0});
         }},
        {"another model", [](Bytes& m) { m[3] = 0x4C; }},
        {"wrong checksum", [&](Bytes& m) { m[length - 2] ^= 0x01; }},
        {"wrong count", [](Bytes& m) { m[5] = 0x2D; }},
        {"no block at 70 03 40",
         [&](Bytes& m) {
             m[8] = 0x40;
             // The checksum is worked out again for the changed address. Otherwise the dump would
             // be refused for its checksum and the address would go untested.
             m[length - 2] = cs1x::DumpChecksum(m, 46);
         }},
        {"another maker", [](Bytes& m) { m[1] = 0x41; }},
        {"a parameter change without address and value",
         [](Bytes& m) { m = {0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0xF7}; }},
    };
    CONNECT_OR_SKIP(c);
    const sim::SynthMemory factory = sim::SynthMemory::factory();
    for (const Case& k : cases) {
        Bytes m = good;
        k.spoil(m);
        c->send(m);
        // Looks at the performance the dump was addressed to and at the edit buffer, in case the
        // data ended up there.
        for (const sim::BlockRef block :
             {sim::BlockRef{3, 0}, sim::BlockRef{cs1x::ItemCurrent, 0}}) {
            const auto dump = requestRef(*c, block);
            ASSERT_TRUE(dump) << k.what;
            EXPECT_EQ(dataOf(*dump), expectedData(factory, block))
                << k.what << " changed item " << block.item;
        }
    }
}

TEST_P(ContractTest, DeviceNumbersAreObeyed) {
    // Settings and nibbles both count devices from 0. The reply nibble matters only in cases that
    // are answered.
    struct Case {
        std::optional<BYTE> setting;
        BYTE nibble;
        bool answered;
        BYTE replyNibble;
    };
    // A synthesizer set to one device answers for that number alone. Set to all, it answers each
    // request under the number that was asked for, so a request for 9 comes back as 9. The setting
    // is given when connecting, so every case makes a connection of its own.
    for (const Case k :
         {Case{5, 5, true, 5}, Case{5, 4, false, 0}, Case{cs1x::DeviceSettingAll, 0, true, 0},
          Case{cs1x::DeviceSettingAll, 9, true, 9}, Case{cs1x::DeviceSettingAll, 15, true, 15},
          Case{cs1x::DeviceSettingOff, 0, false, 0}, Case{cs1x::DeviceSettingOff, 15, false, 0}}) {
        CONNECT_OR_SKIP(c, SynthSetup{k.setting});
        c->send(
            withDevice(bytesOf(cs1x::dumpRequest(cs1x::ItemUtility, 0, RequestPhase::CommonBlocks)),
                       k.nibble));
        // Silence can only be shown by waiting, so the cases without an answer wait just the quiet
        // time of this way.
        const auto reply = c->next(k.answered ? AnswerTimeoutMs : c->quietMs());
        EXPECT_EQ(reply.has_value(), k.answered)
            << "setting " << int(*k.setting) << ", request for device " << int(k.nibble);
        if (reply && k.answered) {
            EXPECT_EQ((*reply)[2], k.replyNibble);
            EXPECT_EQ((*reply)[9 + 4], *k.setting) << "the utility shows its own setting";
        }
        // Nor does it take parameter changes for another device.
        c->send(withDevice(bytesOf(cs1x::parameterChange(0x50, 0x00, 0x07, 0x22)), k.nibble));
        // A synthesizer set to off answers no request, so there is no dump to check the parameter
        // change with.
        if (k.setting != cs1x::DeviceSettingOff) {
            // This request has to use a number the synthesizer obeys, whatever the case used: its
            // own setting, or 0 when it listens to all.
            const auto utility = request(*c, cs1x::ItemUtility, 0, RequestPhase::CommonBlocks,
                                         *k.setting == cs1x::DeviceSettingAll ? 0 : *k.setting);
            ASSERT_TRUE(utility);
            // Byte 7 of the utility data is the transpose value: 0x22 if the change was taken, the
            // factory's 0x40 if it was meant for another device.
            EXPECT_EQ((*utility)[9 + 7], k.answered ? 0x22 : 0x40);
        }
    }
}

TEST_P(ContractTest, BankSelectAndProgramChangeLoadTheEditBuffer) {
    CONNECT_OR_SKIP(c);
    const sim::SynthMemory factory = sim::SynthMemory::factory();
    for (const auto& m : cs1x::performanceBankSelect(cs1x::PerformanceBank::Preset, 2))
        c->send(wireBytes(m));
    auto common = requestRef(*c, {cs1x::ItemCurrent, 0});
    ASSERT_TRUE(common);
    EXPECT_EQ(dataOf(*common), Bytes(sim::presetPerformance(2).common.begin(),
                                     sim::presetPerformance(2).common.end()));
    auto layer3 = requestRef(*c, {cs1x::ItemCurrent, 5});
    ASSERT_TRUE(layer3);
    // The layers array counts from 0, so layers[2] is the same layer 3 that block index 5 asks
    // for.
    EXPECT_EQ(dataOf(*layer3), Bytes(sim::presetPerformance(2).layers[2].begin(),
                                     sim::presetPerformance(2).layers[2].end()));

    for (const auto& m : cs1x::performanceBankSelect(cs1x::PerformanceBank::User, 9))
        c->send(wireBytes(m));
    common = requestRef(*c, {cs1x::ItemCurrent, 0});
    ASSERT_TRUE(common);
    EXPECT_EQ(dataOf(*common), expectedData(factory, {9, 0}));
    // The edit buffer keeps its own last two effect bytes, which user performances lack.
    auto effect = requestRef(*c, {cs1x::ItemCurrent, 1});
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->size(), 34u);
    // Of the 23 data bytes only the first 21 are compared, from 9 up to 30, since a user
    // performance's effect block ends there.
    EXPECT_EQ(Bytes(effect->begin() + 9, effect->begin() + 30), expectedData(factory, {9, 1}));

    // A program change on another channel changes nothing.
    c->send(Bytes{0xC3, 20});
    // The low half of 0xC3 is channel 4 counted from 1. Had it been obeyed, the edit buffer would
    // no longer hold user performance 9.
    common = requestRef(*c, {cs1x::ItemCurrent, 0});
    ASSERT_TRUE(common);
    EXPECT_EQ(dataOf(*common), expectedData(factory, {9, 0}));
}

TEST_P(ContractTest, MasterTuneIsAnsweredWhenAskedFor) {
    CONNECT_OR_SKIP(c);
    c->send(bytesOf(cs1x::xgMasterTuneRequest()));
    auto reply = c->next(AnswerTimeoutMs);
    ASSERT_TRUE(reply);
    // 1024 is the middle of the XG master tune range, which means no detuning.
    EXPECT_EQ(*reply, bytesOf(cs1x::xgMasterTune(1024)));
    // Setting the tune must bring no answer of its own, as the next message read is taken for the
    // reply to the request. The three hex digits of 0x5A3 differ, so digits put back in the wrong
    // order would be noticed.
    c->send(bytesOf(cs1x::xgMasterTune(0x5A3)));
    c->send(bytesOf(cs1x::xgMasterTuneRequest()));
    reply = c->next(AnswerTimeoutMs);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, bytesOf(cs1x::xgMasterTune(0x5A3)));
}

} // namespace contract
