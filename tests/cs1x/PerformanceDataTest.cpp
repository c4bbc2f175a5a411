// The default images, fresh bank slots, labels and copying into the current performance.

#include "cs1x/PerformanceData.h"
#include "cs1x/DefaultImages.h"
#include "cs1x/MakePre123Bank.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace cs1x;

namespace {

using Bytes = std::vector<BYTE>;

// Leaves out the nine header bytes, the checksum and F7. An image shorter than 11 bytes would give
// a reversed range.
template <std::size_t N> Bytes dataOf(const TBlockImage<N>& image) {
    return Bytes(image.begin() + 9, image.end() - 2);
}
template <std::size_t N> Bytes headerOf(const TBlockImage<N>& image) {
    return Bytes(image.begin(), image.begin() + 9);
}

// The round brackets matter: with braces this would be a list of two bytes instead of n copies of
// b.
Bytes repeat(std::size_t n, BYTE b) {
    return Bytes(n, b);
}
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace

TEST(DefaultImages, ByteForByte) {
    EXPECT_EQ(headerOf(DefaultUtility), (Bytes{0xF0, 0x43, 0x00, 0x4B, 0x00, 0x18, 0x50, 0, 0}));
    EXPECT_EQ(dataOf(DefaultUtility),
              (Bytes{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x03, 0x40, 0x00, 0x00, 0x00, 0x01,
                     0x01, 0x10, 0x0B, 0x49, 0x48, 0x11, 0x4A, 0x47, 0x12, 0x40, 0x00, 0x00}));

    EXPECT_EQ(headerOf(DefaultCommon), (Bytes{0xF0, 0x43, 0x00, 0x4B, 0x00, 0x2E, 0x60, 0, 0}));
    // The parts add up to 10 + 18 + 8 + 10 = 46 bytes, the 2Eh of the header. The first eight are
    // the name.
    EXPECT_EQ(dataOf(DefaultCommon),
              join({{'I', 'n', 'i', 't', 'P', 'e', 'r', 'f', 0x00, 0x64},
                    repeat(18, 0x40),
                    repeat(8, 0x00),
                    {0x40, 0x40, 0x40, 0x40, 0x00, 0x00, 0x65, 0x09, 0x07, 0x00}}));

    EXPECT_EQ(headerOf(DefaultEffect), (Bytes{0xF0, 0x43, 0x00, 0x4B, 0x00, 0x17, 0x60, 0, 0x30}));
    // The closing 28 00 are the same two bytes that BuildBulkDump puts at the end of a current
    // effect block.
    EXPECT_EQ(dataOf(DefaultEffect),
              (Bytes{0x01, 0x00, 0x41, 0x00, 0x05, 0x00, 0x00, 0x40, 0x00, 0x40, 0x00, 0x40,
                     0x00, 0x40, 0x00, 0x40, 0x00, 0x40, 0x40, 0x40, 0x00, 0x28, 0x00}));

    EXPECT_EQ(headerOf(DefaultController),
              (Bytes{0xF0, 0x43, 0x00, 0x4B, 0x00, 0x09, 0x60, 0, 0x50}));
    EXPECT_EQ(dataOf(DefaultController), (Bytes{0x40, 0x0A, 0x00, 0x42, 0x40, 0, 0, 0, 0}));

    // The one default serves all four layers, so its address names layer 1 wherever it is copied.
    EXPECT_EQ(headerOf(DefaultLayer), (Bytes{0xF0, 0x43, 0x00, 0x4B, 0x00, 0x29, 0x60, 1, 0}));
    EXPECT_EQ(dataOf(DefaultLayer),
              join({{0x3F, 0x00, 0x00, 0x01, 0x40, 0x08, 0x00, 0x64, 0x40, 0x40, 0x40,
                     0x00, 0x7F, 0x00, 0x28, 0x7F, 0x02, 0x40, 0x40, 0x40, 0x40, 0x40,
                     0x00, 0x40, 0x40, 0x40, 0x40, 0x01, 0x7F, 0x40, 0x40, 0x03},
                    repeat(9, 0x40)}));
    // The default layer is switched off. A fresh slot is audible because InitBankSlot turns layer
    // 1 on afterwards.
    EXPECT_EQ(dataByte(DefaultLayer, LayerSwitch), 0);

    // Checksum byte 00, then F7, in every default image.
    EXPECT_EQ(Bytes(DefaultUtility.end() - 2, DefaultUtility.end()), (Bytes{0x00, 0xF7}));
    EXPECT_EQ(Bytes(DefaultCommon.end() - 2, DefaultCommon.end()), (Bytes{0x00, 0xF7}));
    EXPECT_EQ(Bytes(DefaultEffect.end() - 2, DefaultEffect.end()), (Bytes{0x00, 0xF7}));
    EXPECT_EQ(Bytes(DefaultController.end() - 2, DefaultController.end()), (Bytes{0x00, 0xF7}));
    EXPECT_EQ(Bytes(DefaultLayer.end() - 2, DefaultLayer.end()), (Bytes{0x00, 0xF7}));
}

TEST(BankSlots, AfterStartUpEverySlotIsInitPerfWithLayerOneOn) {
    auto bank = std::make_unique<TBank>();
    TPerformanceImage current{};
    for (int p = 0; p < PerformanceCount; ++p)
        InitBankSlot(*bank, p);
    // Checking starts after all slots have been filled, so a slot that spills into its neighbour
    // is found as well.
    for (int p = 0; p < PerformanceCount; ++p) {
        const TPerformanceImage& slot = (*bank)[static_cast<std::size_t>(p)];
        EXPECT_EQ(PerformanceLabel(p, *bank, current), "--:InitPerf");
        EXPECT_EQ(slot.Effect, DefaultEffect) << "all 34 effect bytes";
        EXPECT_EQ(slot.Controller, DefaultController);
        // Layer 1 differs from the default in its switch, so it is tested by that byte, while
        // layers 2 to 4 are compared whole, header and ending included.
        EXPECT_EQ(dataByte(slot.layer(1), LayerSwitch), 1);
        for (int l = 2; l <= 4; ++l)
            EXPECT_EQ(slot.layer(l), DefaultLayer);
    }
    TUtilityImage utility{};
    InitUtility(utility);
    EXPECT_EQ(utility, DefaultUtility);
}

// A label is two letters for the category, a colon and the eight name bytes unchanged, 11
// characters in all. The name must have exactly eight bytes here, or the copy would leave old
// letters or run into the next fields.
struct LabelCase {
    const char* what;
    Bytes name; // 8 bytes
    BYTE category;
    std::string label;
};

class PerformanceLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(PerformanceLabelTest, CategoryColonAndTheEightNameBytes) {
    const LabelCase c = GetParam();
    auto bank = std::make_unique<TBank>();
    TPerformanceImage current{};
    InitBankSlot(*bank, 5);
    TCommonImage& common = (*bank)[5].Common;
    // The name starts right behind the nine header bytes. Overwriting it in an initialised slot
    // leaves the rest of the block valid.
    std::copy(c.name.begin(), c.name.end(), common.begin() + 9);
    dataByte(common, CommonCategory) = c.category;
    EXPECT_EQ(PerformanceLabel(5, *bank, current), c.label) << c.what;
    // BlockLabel takes the 46 data bytes without header or ending, so it also works on a block
    // that is not part of a bank.
    EXPECT_EQ(BlockLabel(std::span<const BYTE>(common).subspan(9, 46)), c.label);
    // The same block is now reached through the current performance. All three ways must give one
    // label.
    current.Common = common;
    EXPECT_EQ(PerformanceLabel(ItemCurrent, *bank, current), c.label);
    EXPECT_EQ(c.label.size(), 11u);
}

// Category 22 and the too large 30 both give "Sq", so the index is clamped to the last entry.
// Trailing blanks are kept. The last literal is split because a hex escape takes in all hex digits
// that follow: "\x01B" would be the single character 1Bh.
INSTANTIATE_TEST_SUITE_P(
    Labels, PerformanceLabelTest,
    ::testing::Values(
        LabelCase{"plain", {'S', 'q', 'u', 'i', 'd', 'g', 'y', '1'}, 22, "Sq:Squidgy1"},
        LabelCase{"category 30 shows as the last",
                  {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'},
                  30,
                  "Sq:ABCDEFGH"},
        LabelCase{"category 1", {'P', 'i', 'a', 'n', 'o', ' ', ' ', ' '}, 1, "Pf:Piano   "},
        LabelCase{"control characters stay",
                  {'A', 0x01, 'B', 0x1F, ' ', 'C', 0x7F, 'D'},
                  0,
                  std::string("--:A\x01"
                              "B\x1F C\x7F"
                              "D")}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The utility block has no name, and -1 and 200 are no items. All give an empty text without
// touching the bank, so callers need no range check of their own.
TEST(PerformanceLabel, OtherItemsAreEmpty) {
    auto bank = std::make_unique<TBank>();
    TPerformanceImage current{};
    EXPECT_EQ(PerformanceLabel(ItemUtility, *bank, current), "");
    EXPECT_EQ(PerformanceLabel(-1, *bank, current), "");
    EXPECT_EQ(PerformanceLabel(200, *bank, current), "");
}

TEST(CopyToCurrent, TakesEveryBlockButItsLastByte) {
    TPerformanceImage source{}, current{};
    // Generic because each block size is a type of its own.
    auto fill = [](auto& image, BYTE b) { image.fill(b); };
    fill(source.Common, 0x11);
    fill(source.Effect, 0x22);
    fill(source.Controller, 0x33);
    for (auto& l : source.Layer)
        fill(l, 0x44);
    fill(current.Common, 0xA1);
    fill(current.Effect, 0xA2);
    fill(current.Controller, 0xA3);
    for (auto& l : current.Layer)
        fill(l, 0xA4);

    // The last byte of each block's user form is left alone: 56 of 57 bytes are copied for common,
    // 19 of 20 for the controller and 51 of 52 for a layer. The user effect form is 32 bytes long,
    // so 31 are copied and the last three of the 34 stay. BuildBulkDump sets bytes 30 and 31
    // itself when it sends the current effect.
    CopyToCurrent(source, current);
    EXPECT_EQ(Bytes(current.Common.begin(), current.Common.begin() + 56), repeat(56, 0x11));
    EXPECT_EQ(current.Common[56], 0xA1);
    EXPECT_EQ(Bytes(current.Effect.begin(), current.Effect.begin() + 31), repeat(31, 0x22));
    EXPECT_EQ(Bytes(current.Effect.begin() + 31, current.Effect.end()), repeat(3, 0xA2));
    EXPECT_EQ(Bytes(current.Controller.begin(), current.Controller.begin() + 19), repeat(19, 0x33));
    EXPECT_EQ(current.Controller[19], 0xA3);
    for (const auto& l : current.Layer) {
        EXPECT_EQ(Bytes(l.begin(), l.begin() + 51), repeat(51, 0x44));
        EXPECT_EQ(l[51], 0xA4);
    }
}

TEST(MakePre123Bank, OnePerformancePerMarkedVoice) {
    std::vector<std::string> list13;
    // Pads the voice number to three digits, as in "007: --". Voice i is stored at index i - 1.
    for (int i = 1; i <= 128; ++i)
        list13.push_back((i < 10 ? "00" : i < 100 ? "0" : "") + std::to_string(i) + ": --");
    // Two voices are marked, far apart, to show that the performances are packed from slot 0 on
    // and do not stay at the voice's own position.
    list13[2] = "003:Loop*";
    list13[40] = "041:Hit*";
    auto bank = std::make_unique<TBank>();
    for (int p = 0; p < PerformanceCount; ++p)
        InitBankSlot(*bank, p);
    (*bank)[2].Common[10] = 'Z';
    (*bank)[0].Effect[33] = 0x5A;

    // The Z and the 5A were planted beforehand in places the call must not write. The returned
    // list has one line for each slot filled.
    const std::vector<std::string> monitor = MakePre123Bank(list13, *bank);
    EXPECT_EQ(monitor, (std::vector<std::string>{"Number0", "Number1"}));
    TPerformanceImage current{};
    // The name carries the voice number counted from 1, padded with blanks to eight bytes.
    EXPECT_EQ(PerformanceLabel(0, *bank, current), "--:Dance3  ");
    EXPECT_EQ(PerformanceLabel(1, *bank, current), "--:Dance41 ");
    EXPECT_EQ((*bank)[2].Common[10], 'Z') << "slots behind the last filled one stay";

    // The first six effect data bytes are replaced; the default has 01 00 41 00 05 00 there. The
    // rest up to byte 31 must still equal the default.
    const TPerformanceImage& first = (*bank)[0];
    EXPECT_EQ(Bytes(first.Effect.begin() + 9, first.Effect.begin() + 15),
              (Bytes{0x00, 0x00, 0x00, 0x00, 0x40, 0x00}));
    EXPECT_EQ(Bytes(first.Effect.begin() + 15, first.Effect.begin() + 32),
              Bytes(DefaultEffect.begin() + 15, DefaultEffect.begin() + 32));
    EXPECT_EQ(first.Effect[33], 0x5A) << "only the first 32 effect bytes are written";
    for (int l = 1; l <= 4; ++l) {
        EXPECT_EQ(dataByte(first.layer(l), LayerVoiceMsb), 0x3F);
        // The four layers play the same program from neighbouring banks, 7Bh for layer 1 up to 7Eh
        // for layer 4, and all are switched on.
        EXPECT_EQ(dataByte(first.layer(l), LayerVoiceLsb), 0x7A + l);
        EXPECT_EQ(dataByte(first.layer(l), LayerProgram), 2);
        EXPECT_EQ(dataByte(first.layer(l), LayerSwitch), 1);
    }
    // Programs count from 0, so voice 41 is program 40, just as voice 3 is program 2 above.
    EXPECT_EQ(dataByte((*bank)[1].layer(3), LayerProgram), 40);
}
