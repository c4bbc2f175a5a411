// The bytes of every message the program sends to the CS1x, and how it recognises what the
// synthesizer sends back.

#include "cs1x/Messages.h"
#include "cs1x/BulkDump.h"
#include "cs1x/DeviceNumber.h"
#include "cs1x/DumpClassifier.h"
#include "cs1x/ECs1xError.h"
#include "cs1x/SelectPerformance.h"
#include "cs1x/TPerformanceImage.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using namespace cs1x;

namespace {

using Bytes = std::vector<BYTE>;

// Copies a message container, such as the fixed-size arrays of different lengths, into one common
// type, so that a wrong length shows up as a plain mismatch instead of a type error.
template <typename Container> Bytes bytes(const Container& c) {
    return Bytes(std::begin(c), std::end(c));
}

// Sum of count, address, data and checksum must be a multiple of 128.
bool checksumBalances(const Bytes& m) {
    const unsigned sum = std::accumulate(m.begin() + 4, m.end() - 1, 0u);
    return (sum & 0x7F) == 0;
}

// Sets the program-wide device number for one test. The destructor writes 0 rather than the
// earlier value, so scopes must not be nested. The other tests expect 0 in byte 2 and would fail
// if a number leaked out of a test.
class DeviceNumberScope {
public:
    explicit DeviceNumberScope(BYTE n) { DeviceNumber = n; }
    ~DeviceNumberScope() { DeviceNumber = 0; }
};

} // namespace

// One call of BuildBulkDump and the message it must give. The layer and number are raw arguments,
// before clamping; the address bytes show them after it. Rows of length 0 leave address and count
// at 0, because the test returns before it reads them.
struct BuildCase {
    const char* what;
    BYTE kind;
    int layer;
    BYTE low;
    int number;
    WORD length;        // 0: nothing built
    BYTE high, mid, lo; // expected address
    BYTE count;
};

class BuildBulkDumpTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(BuildBulkDumpTest, FillsHeaderChecksumAndEnd) {
    const BuildCase c = GetParam();
    // 64 bytes is more than the longest message, 57, so at least 7 bytes are left behind it to
    // show an overrun.
    TBlockImage<64> image{};
    // Multiplying by the odd number 7 modulo 128 gives 64 different values, so a moved or
    // overwritten byte is noticed, and the mask keeps each one a valid 7-bit data byte.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<BYTE>((i * 7) & 0x7F);
    const TBlockImage<64> before = image;

    const WORD length = BuildBulkDump(c.kind, c.layer, c.low, c.number, image);
    // This must be an ASSERT: the length is used below to form iterators and an index, which a
    // wrong value could carry out of range.
    ASSERT_EQ(length, c.length) << c.what;
    if (length == 0) {
        EXPECT_EQ(image, before) << c.what << ": nothing built, image untouched";
        return;
    }
    // The 11 bytes around the data are nine of header, the checksum and F7. A common block has 2Eh
    // = 46 data bytes, which gives 57.
    EXPECT_EQ(length, c.count + 11);
    const Bytes m(image.begin(), image.begin() + length);
    // Byte 2 is 00 because the device number is 0 here, and byte 4 is the high half of the count,
    // 0 for blocks this short.
    EXPECT_EQ(Bytes(m.begin(), m.begin() + 9),
              (Bytes{0xF0, 0x43, 0x00, 0x4B, 0x00, c.count, c.high, c.mid, c.lo}))
        << c.what;
    EXPECT_EQ(m.back(), 0xF7);
    EXPECT_TRUE(checksumBalances(m)) << c.what;
    // The balance check masks its sum to seven bits, so it would accept a checksum of 80h as well
    // as 00. This line rules out that illegal data byte.
    EXPECT_LT(m[length - 2], 0x80);
    // Bytes behind the message stay as they were.
    EXPECT_TRUE(std::equal(image.begin() + length, image.end(), before.begin() + length));
}

// The current performance has its layer in the middle address byte and ignores the number, as the
// 9 in the first row shows. A user performance adds the layer to the high byte and puts the number
// in the middle: layer 3 of 5 becomes 73 05 00. Numbers are clamped to 0..127, so 200 gives 7Fh.
// The effect block has 23 data bytes as current but 21 as user. Test names use the index, since
// googletest allows no spaces in them.
INSTANTIATE_TEST_SUITE_P(
    Blocks, BuildBulkDumpTest,
    ::testing::Values(
        BuildCase{"current common", 0x60, 0, 0x00, 9, 57, 0x60, 0x00, 0x00, 0x2E},
        BuildCase{"current effect", 0x60, 0, 0x30, 0, 34, 0x60, 0x00, 0x30, 0x17},
        BuildCase{"current controller", 0x60, 0, 0x50, 0, 20, 0x60, 0x00, 0x50, 0x09},
        BuildCase{"current layer 4", 0x60, 4, 0x00, 0, 52, 0x60, 0x04, 0x00, 0x29},
        BuildCase{"layer clamped to 4", 0x60, 9, 0x00, 0, 52, 0x60, 0x04, 0x00, 0x29},
        BuildCase{"layer clamped to 0", 0x60, -3, 0x00, 0, 57, 0x60, 0x00, 0x00, 0x2E},
        BuildCase{"user layer 3 of 5", 0x70, 3, 0x00, 5, 52, 0x73, 0x05, 0x00, 0x29},
        BuildCase{"user common", 0x70, 0, 0x00, 127, 57, 0x70, 0x7F, 0x00, 0x2E},
        BuildCase{"user effect, number clamped", 0x70, 0, 0x30, 200, 32, 0x70, 0x7F, 0x30, 0x15},
        BuildCase{"user effect, negative number", 0x70, 0, 0x30, -1, 32, 0x70, 0x00, 0x30, 0x15},
        BuildCase{"user controller", 0x70, 0, 0x50, 17, 20, 0x70, 0x11, 0x50, 0x09},
        BuildCase{"utility ignores layer and low", 0x50, 3, 0x30, 0, 35, 0x50, 0x00, 0x00, 0x18},
        BuildCase{"current, low 40", 0x60, 0, 0x40, 0, 0, 0, 0, 0, 0},
        BuildCase{"user, low 10", 0x70, 1, 0x10, 0, 0, 0, 0, 0, 0},
        BuildCase{"unknown kind", 0x40, 0, 0x00, 0, 0, 0, 0, 0, 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The 23 data bytes lie at 9 to 31, so 30 and 31 are the last two. They are overwritten whatever
// the caller put there, while byte 29 keeps its fill value.
TEST(BuildBulkDump, CurrentEffectAlwaysEndsWith28And00) {
    TEffectImage effect{};
    effect.fill(0x11);
    ASSERT_EQ(BuildBulkDump(0x60, 0, 0x30, 0, effect), 34);
    EXPECT_EQ(effect[30], 0x28);
    EXPECT_EQ(effect[31], 0x00);
    EXPECT_EQ(effect[29], 0x11);
}

// With 21 data bytes the data ends at 29, the checksum lands on 30 and F7 on 31, where the longer
// current form holds data. The image is therefore changed for good: its old bytes 30 and 31 are
// lost after such a send.
TEST(BuildBulkDump, SendingCurrentAsUserWritesChecksumAndEndOverLastDataBytes) {
    TEffectImage effect{};
    effect.fill(0x22);
    ASSERT_EQ(BuildBulkDump(0x70, 0, 0x30, 3, effect), 32);
    EXPECT_EQ(effect[31], 0xF7);
    EXPECT_EQ(effect[33], 0x22) << "bytes behind the user form stay";
}

// A layer image has 52 bytes. The size is checked before anything is written, so a refused call
// returns 0 and leaves the image as it was.
TEST(BuildBulkDump, RefusesAnImageTooSmallForTheBlock) {
    TLayerImage layer{};
    layer.fill(0x33);
    const TLayerImage before = layer;
    EXPECT_EQ(BuildBulkDump(0x60, 0, 0x00, 0, layer), 0) << "a common block needs 57 bytes";
    EXPECT_EQ(layer, before);
}

// Without a sixth argument the header takes the global number. The second call passes 3 while the
// global is still 15, so it proves that the argument wins.
TEST(BuildBulkDump, WritesTheProgramsDeviceNumber) {
    DeviceNumberScope device(15);
    TCommonImage common{};
    BuildBulkDump(0x70, 0, 0x00, 0, common);
    EXPECT_EQ(common[2], 0x0F);
    BuildBulkDump(0x60, 0, 0x00, 0, common, 3);
    EXPECT_EQ(common[2], 0x03);
}

// The checksum is 128 minus the low seven bits of the sum. When those bits are 0 the subtraction
// gives 80h, which is no data byte, so the result has to wrap to 00.
TEST(DumpChecksum, IsZeroNotEightyWhenTheSumIsAMultipleOf128) {
    // count 2 + address 60 00 00 + data 1E = 80h
    const Bytes m{0xF0, 0x43, 0x00, 0x4B, 0x00, 0x02, 0x60, 0x00, 0x00, 0x1E, 0x00, 0x00, 0xF7};
    EXPECT_EQ(DumpChecksum(m, 2), 0x00);
    // Count 01, address 60 00 00 and data 10 add up to 71h, and 80h - 71h = 0Fh.
    const Bytes other{0xF0, 0x43, 0x00, 0x4B, 0x00, 0x01, 0x60, 0x00, 0x00, 0x10, 0x00, 0xF7};
    EXPECT_EQ(DumpChecksum(other, 1), 0x0F); // 71h -> 0Fh
    // The count argument promises three data bytes, but the message has two bytes in all. The
    // function must check the real size before it reads and return 0.
    EXPECT_EQ(DumpChecksum(Bytes{0xF0, 0x43}, 3), 0x00) << "a stub is read no further";
}

// Items 0 to 127 are user performances, 128 is the current one and 129 the utility block. The
// phase decides how the block is read: as the low address byte (00, 30, 50) for common blocks, or
// as a layer number from 1 for layers.
struct RequestCase {
    int item;
    int block;
    RequestPhase phase;
    Bytes address;
};

class DumpRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(DumpRequestTest, AddressesTheBlock) {
    const RequestCase c = GetParam();
    const Bytes m = bytes(dumpRequest(c.item, c.block, c.phase));
    // A request has status 20h and carries just the address, with no count, data or checksum.
    EXPECT_EQ(m, (Bytes{0xF0, 0x43, 0x20, 0x4B, c.address[0], c.address[1], c.address[2], 0xF7}));
}

// Layer requests follow the same address scheme as the dumps: layer 2 of user performance 9 is 72
// 09 00, whereas layer 4 of the current performance is 60 04 00.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, DumpRequestTest,
    ::testing::Values(RequestCase{128, 0x00, RequestPhase::CommonBlocks, {0x60, 0x00, 0x00}},
                      RequestCase{128, 0x30, RequestPhase::CommonBlocks, {0x60, 0x00, 0x30}},
                      RequestCase{128, 0x50, RequestPhase::CommonBlocks, {0x60, 0x00, 0x50}},
                      RequestCase{128, 1, RequestPhase::Layers, {0x60, 0x01, 0x00}},
                      RequestCase{128, 4, RequestPhase::Layers, {0x60, 0x04, 0x00}},
                      RequestCase{0, 0x00, RequestPhase::CommonBlocks, {0x70, 0x00, 0x00}},
                      RequestCase{5, 0x30, RequestPhase::CommonBlocks, {0x70, 0x05, 0x30}},
                      RequestCase{127, 0x50, RequestPhase::CommonBlocks, {0x70, 0x7F, 0x50}},
                      RequestCase{9, 2, RequestPhase::Layers, {0x72, 0x09, 0x00}},
                      RequestCase{127, 4, RequestPhase::Layers, {0x74, 0x7F, 0x00}},
                      RequestCase{129, 0, RequestPhase::CommonBlocks, {0x50, 0x00, 0x00}}));

TEST(DumpRequest, ItemAbove129IsRefused) {
    // Covers both sides of the range: 130 is the first item past the utility block, and -1 must
    // not slip through as a low number.
    for (int item : {130, 255, -1}) {
        try {
            dumpRequest(item, 0, RequestPhase::CommonBlocks);
            // FAIL returns from the test instead of throwing, so the handler below does not catch
            // it, and the first accepted item ends the loop.
            FAIL() << "item " << item;
        } catch (const ECs1xError& e) {
            EXPECT_STREQ(e.what(), "Unallowed parameter in call to Request Comm in module USysEx");
        }
    }
}

TEST(Messages, ParameterChangesAndXgMessages) {
    EXPECT_EQ(bytes(parameterChange(0x60, 0x02, 0x11, 0x50)),
              (Bytes{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x02, 0x11, 0x50, 0xF7}));
    EXPECT_EQ(bytes(parameterChange2(0x00, 0x36, 39, 8)),
              (Bytes{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x36, 39, 8, 0xF7}));
    // The high part comes first: 39 * 128 + 8 = 5000. These are the two data bytes that
    // parameterChange2 takes above.
    EXPECT_EQ(splitTwoByteValue(5000), (std::pair<BYTE, BYTE>{39, 8}));
    EXPECT_EQ(splitTwoByteValue(127), (std::pair<BYTE, BYTE>{0, 127}));
    EXPECT_EQ(bytes(xgMasterTune(1024)),
              (Bytes{0xF0, 0x43, 0x10, 0x4C, 0, 0, 0, 0, 0x04, 0x00, 0x00, 0xF7}));
    // The tuning travels as four nibbles, highest first, after the three address bytes. So 5A3h
    // becomes 00 05 0A 03.
    EXPECT_EQ(bytes(xgMasterTune(0x5A3)),
              (Bytes{0xF0, 0x43, 0x10, 0x4C, 0, 0, 0, 0, 0x05, 0x0A, 0x03, 0xF7}));
    // 2047 is 7FFh, hence 07 0F 0F; the first nibble stays 0 over the whole range.
    EXPECT_EQ(bytes(xgMasterTune(5000)),
              (Bytes{0xF0, 0x43, 0x10, 0x4C, 0, 0, 0, 0, 0x07, 0x0F, 0x0F, 0xF7}))
        << "clamped to 2047";
    EXPECT_EQ(bytes(xgMasterTuneRequest()), (Bytes{0xF0, 0x43, 0x30, 0x4C, 0, 0, 0, 0xF7}));
    EXPECT_EQ(bytes(masterVolume(100)), (Bytes{0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 100, 0xF7}));
    // Clamping to 127 keeps the volume a legal data byte; 300 would not fit in seven bits, nor in
    // a BYTE.
    EXPECT_EQ(masterVolume(300)[6], 127);
    EXPECT_EQ(bytes(sceneSwitches(3)),
              (Bytes{0xF0, 0x43, 0x10, 0x4B, 0x50, 0x00, 0x17, 0x03, 0xF7}));
    // The order within the pair is part of what is tested: value 01 goes out first, then 03, both
    // to address 50 00 06.
    const auto pair = utilityParameter06Pair();
    EXPECT_EQ(bytes(pair[0]), (Bytes{0xF0, 0x43, 0x10, 0x4B, 0x50, 0x00, 0x06, 0x01, 0xF7}));
    EXPECT_EQ(bytes(pair[1]), (Bytes{0xF0, 0x43, 0x10, 0x4B, 0x50, 0x00, 0x06, 0x03, 0xF7}));
}

TEST(Messages, YamahaTemplatesCarryDeviceNibbleZeroForThePortToFill) {
    // PutDeviceLong overwrites the low nibble; the master volume is not a Yamaha message.
    for (const Bytes& m :
         {bytes(dumpRequest(3, 0, RequestPhase::CommonBlocks)),
          bytes(parameterChange(0x50, 0, 0x17, 0)), bytes(parameterChange2(1, 5, 8, 0)),
          bytes(xgMasterTune(0)), bytes(xgMasterTuneRequest())}) {
        EXPECT_EQ(m[1], 0x43);
        // The high nibble tells the kind of message (10h change, 20h dump request, 30h parameter
        // request), so it is masked off, and the low one must be free for the device number.
        EXPECT_EQ(m[2] & 0x0F, 0);
    }
    EXPECT_EQ(masterVolume(0)[2], 0x7F);
}

// Program Change comes last because Bank Select takes effect with the Program Change that follows
// it. The unused third byte of a Program Change is 0. The banks differ in the low select byte
// alone, 40h for preset and 41h for user.
TEST(Messages, BankSelectOfPresetAndUserPerformances) {
    EXPECT_EQ(
        performanceBankSelect(PerformanceBank::Preset, 12),
        (std::array<ShortMessage, 3>{{{0xB0, 0x00, 0x3F}, {0xB0, 0x20, 0x40}, {0xC0, 12, 0}}}));
    EXPECT_EQ(performanceBankSelect(PerformanceBank::User, 0)[1], (ShortMessage{0xB0, 0x20, 0x41}));
}

// The braces of the starting state give the last selected number first, then whether the user bank
// is active.
struct SelectCase {
    const char* what;
    PanelSelection before;
    int p;
    std::vector<ShortMessage> sent;
    bool switched;
};

class SelectPerformanceTest : public ::testing::TestWithParam<SelectCase> {};

TEST_P(SelectPerformanceTest, SendsWhatMakesTheSynthesizerLoad) {
    const SelectCase c = GetParam();
    // SelectPerformance updates this state in place. It must end with p and the user bank
    // recorded, since the next call decides from it what to send.
    PanelSelection s = c.before;
    const SelectionMessages out = SelectPerformance(s, c.p);
    EXPECT_EQ(out.messages, c.sent) << c.what;
    EXPECT_EQ(out.switchedToUserBank, c.switched) << c.what;
    EXPECT_EQ(s.lastSelected, c.p);
    EXPECT_TRUE(s.userBankSelected);
}

// Selecting the number already active needs a detour through another program: 7 goes by way of 0,
// and 0 by way of 1. Coming from the preset bank adds the two Bank Select messages. When both
// apply, the detour is sent before the bank change, so that the final Program Change is the one
// made in the user bank.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectPerformanceTest,
    ::testing::Values(
        SelectCase{"other performance", {3, true}, 7, {{0xC0, 7, 0}}, false},
        SelectCase{"same performance", {7, true}, 7, {{0xC0, 0, 0}, {0xC0, 7, 0}}, false},
        SelectCase{"same performance 0", {0, true}, 0, {{0xC0, 1, 0}, {0xC0, 0, 0}}, false},
        SelectCase{"from the preset bank",
                   {3, false},
                   4,
                   {{0xB0, 0x00, 0x3F}, {0xB0, 0x20, 0x41}, {0xC0, 4, 0}},
                   true},
        SelectCase{"same number, preset bank",
                   {4, false},
                   4,
                   {{0xC0, 0, 0}, {0xB0, 0x00, 0x3F}, {0xB0, 0x20, 0x41}, {0xC0, 4, 0}},
                   true}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct ClassifyCase {
    const char* what;
    Bytes header; // bytes 0..8; a data tail is added
    std::optional<DumpBlock> expected;
};

class ClassifyTest : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyTest, RecognisesBlocksByTheirHeader) {
    const ClassifyCase c = GetParam();
    Bytes m = c.header;
    // The tail has two data bytes whatever the count says, so a match here rests on the header and
    // not on length or checksum. The eight-byte case gets no tail and stays too short to hold an
    // address.
    if (m.size() == 9)
        m.insert(m.end(), {0x01, 0x02, 0x00, 0xF7});
    EXPECT_EQ(classifyBulkDump(m), c.expected) << c.what;
}

namespace {
Bytes dumpHeader(BYTE status, BYTE count, BYTE h, BYTE m, BYTE l) {
    return {0xF0, 0x43, status, 0x4B, 0x00, count, h, m, l};
}
} // namespace

// The low nibble of the status is a device number and is ignored, so 05 and 0F are accepted, while
// 10 is another kind of message. An effect block is recognised with 23 or 21 data bytes at either
// address. Otherwise count and address must agree: 29h belongs to layers 1 to 4, and 2Eh with 71
// 01 00 is refused.
INSTANTIATE_TEST_SUITE_P(
    Headers, ClassifyTest,
    ::testing::Values(
        ClassifyCase{"current common", dumpHeader(0x00, 0x2E, 0x60, 0, 0x00),
                     DumpBlock{128, BlockKind::Common, 0}},
        ClassifyCase{"current effect 23", dumpHeader(0x00, 0x17, 0x60, 0, 0x30),
                     DumpBlock{128, BlockKind::Effect, 0}},
        ClassifyCase{"current effect 21", dumpHeader(0x05, 0x15, 0x60, 0, 0x30),
                     DumpBlock{128, BlockKind::Effect, 0}},
        ClassifyCase{"user effect 23", dumpHeader(0x00, 0x17, 0x70, 9, 0x30),
                     DumpBlock{9, BlockKind::Effect, 0}},
        ClassifyCase{"current controller", dumpHeader(0x0F, 0x09, 0x60, 0, 0x50),
                     DumpBlock{128, BlockKind::Controller, 0}},
        ClassifyCase{"current layer 3", dumpHeader(0x00, 0x29, 0x60, 3, 0x00),
                     DumpBlock{128, BlockKind::Layer, 3}},
        ClassifyCase{"user common 127", dumpHeader(0x00, 0x2E, 0x70, 0x7F, 0x00),
                     DumpBlock{127, BlockKind::Common, 0}},
        ClassifyCase{"user layer 4 of 0", dumpHeader(0x00, 0x29, 0x74, 0, 0x00),
                     DumpBlock{0, BlockKind::Layer, 4}},
        ClassifyCase{"utility", dumpHeader(0x00, 0x18, 0x50, 0, 0x00),
                     DumpBlock{129, BlockKind::Utility, 0}},
        ClassifyCase{"parameter change status", dumpHeader(0x10, 0x2E, 0x60, 0, 0x00),
                     std::nullopt},
        ClassifyCase{"XG model", Bytes{0xF0, 0x43, 0x00, 0x4C, 0x00, 0x2E, 0x60, 0, 0},
                     std::nullopt},
        ClassifyCase{"other maker", Bytes{0xF0, 0x41, 0x00, 0x4B, 0x00, 0x2E, 0x60, 0, 0},
                     std::nullopt},
        ClassifyCase{"count and address disagree", dumpHeader(0x00, 0x29, 0x60, 0, 0x30),
                     std::nullopt},
        ClassifyCase{"layer 5", dumpHeader(0x00, 0x29, 0x60, 5, 0x00), std::nullopt},
        ClassifyCase{"user layer 5", dumpHeader(0x00, 0x29, 0x75, 1, 0x00), std::nullopt},
        ClassifyCase{"common at a layer address", dumpHeader(0x00, 0x2E, 0x71, 1, 0x00),
                     std::nullopt},
        ClassifyCase{"utility at a wrong address", dumpHeader(0x00, 0x18, 0x50, 0, 0x17),
                     std::nullopt},
        ClassifyCase{"8 bytes, no address low",
                     Bytes{0xF0, 0x43, 0x00, 0x4B, 0x00, 0x2E, 0x60, 0x00}, std::nullopt}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// block() gives the number that dumpRequest takes, while index() is a separate count: layer 2 has
// block 2 but index 4. Block 0 is ambiguous by itself, as utility and common share it, so the item
// is needed too.
TEST(Classify, BlockNumbersAsTheTransfersCountThem) {
    EXPECT_EQ((DumpBlock{3, BlockKind::Effect, 0}.block()), 0x30);
    EXPECT_EQ((DumpBlock{3, BlockKind::Controller, 0}.block()), 0x50);
    EXPECT_EQ((DumpBlock{3, BlockKind::Layer, 2}.block()), 2);
    EXPECT_EQ((DumpBlock{3, BlockKind::Layer, 2}.index()), 4);
    EXPECT_EQ((DumpBlock{129, BlockKind::Utility, 0}.block()), 0);
}

// The status may be 10 or 03, and the byte before F7 may vary, as 7E and 00 show. Byte 6 must be
// 04, and the message must be exactly nine bytes with F7 at the end: the last case has a valid
// ending but one byte too many.
TEST(Classify, BulkDumpAnnouncement) {
    EXPECT_TRUE(
        isBulkDumpAnnouncement(Bytes{0xF0, 0x43, 0x10, 0x4C, 0x08, 0x04, 0x04, 0x7E, 0xF7}));
    EXPECT_TRUE(
        isBulkDumpAnnouncement(Bytes{0xF0, 0x43, 0x03, 0x4C, 0x08, 0x04, 0x04, 0x00, 0xF7}));
    EXPECT_FALSE(
        isBulkDumpAnnouncement(Bytes{0xF0, 0x43, 0x10, 0x4C, 0x08, 0x04, 0x05, 0x00, 0xF7}));
    EXPECT_FALSE(
        isBulkDumpAnnouncement(Bytes{0xF0, 0x43, 0x10, 0x4C, 0x08, 0x04, 0x04, 0x00, 0x00}));
    EXPECT_FALSE(
        isBulkDumpAnnouncement(Bytes{0xF0, 0x43, 0x10, 0x4C, 0x08, 0x04, 0x04, 0x00, 0x00, 0xF7}));
}
