// The effect type boxes: which entry a stored MSB and LSB shows, what picking an entry sends,
// and the defaults a variation type starts from.

#include "cs1x/params/EffectTypes.h"

#include "cs1x/DefaultImages.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace editor;

namespace {

// The box name selects the lookup under test; expected is an index into that box's own type table.
struct LookupRow {
    const char* box;
    BYTE msb;
    BYTE lsb;
    int expected;
};

// Builds on a copy of the default effect, so the two type bytes at the given address are the
// difference between rows. The MSB goes to the address itself and the LSB to the next one.
cs1x::TEffectImage storing(BYTE address, BYTE msb, BYTE lsb) {
    cs1x::TEffectImage effect = cs1x::DefaultEffect;
    applyChange(effect, {address, msb, lsb});
    return effect;
}

} // namespace

class EffectTypeLookup : public ::testing::TestWithParam<LookupRow> {};

TEST_P(EffectTypeLookup, ShowsTheEntryOfTheStoredBytes) {
    const LookupRow& row = GetParam();
    // Copied into a string so that == compares the characters; on the plain pointers it would
    // compare addresses. Any name other than "reverb" and "chorus" ends in the variation branch,
    // so a misspelt row would test the wrong box.
    const std::string box = row.box;
    if (box == "reverb")
        EXPECT_EQ(reverbTypeIndex(storing(ReverbTypeAddress, row.msb, row.lsb)), row.expected);
    else if (box == "chorus")
        EXPECT_EQ(chorusTypeIndex(storing(ChorusTypeAddress, row.msb, row.lsb)), row.expected);
    else
        EXPECT_EQ(variationTypeIndex(storing(VariationTypeAddress, row.msb, row.lsb)),
                  row.expected);
}

// Reverb 2, 2 has an exact entry at 5, while 2, 9 has none and falls back to 3, the first entry
// with MSB 2. Variation 1, 5 gets no such fallback and goes straight to 43.
INSTANTIATE_TEST_SUITE_P(
    Rows, EffectTypeLookup,
    ::testing::Values(
        // Exact pairs, the first entry with the same MSB, else "No Effect".
        LookupRow{"reverb", 2, 2, 5}, LookupRow{"reverb", 19, 0, 11}, LookupRow{"reverb", 2, 9, 3},
        LookupRow{"reverb", 5, 0, 0}, LookupRow{"reverb", 0, 0, 0}, LookupRow{"chorus", 67, 8, 11},
        LookupRow{"chorus", 66, 3, 5}, LookupRow{"chorus", 1, 0, 0},
        // The variation box takes only exact pairs; anything else shows "THRU".
        LookupRow{"variation", 5, 0, 9}, LookupRow{"variation", 72, 8, 36},
        LookupRow{"variation", 0, 0, 0}, LookupRow{"variation", 64, 0, 43},
        LookupRow{"variation", 1, 5, 43}, LookupRow{"variation", 127, 127, 43}));

// Goes from index to bytes and back. This also shows that no two entries of a table share a byte
// pair, since the search could return just one index for both. An index outside the table throws
// instead of producing a change.
TEST(EffectTypes, EveryEntryIsFoundFromItsOwnBytes) {
    for (int i = 0; i < ReverbTypeCount; ++i) {
        const CommonChange2 c = reverbTypeChange(i);
        EXPECT_EQ(c.Address, ReverbTypeAddress);
        EXPECT_EQ(effectTypeIndex(ReverbTypes, c.Value1, c.Value2), i);
    }
    for (int i = 0; i < ChorusTypeCount; ++i) {
        const CommonChange2 c = chorusTypeChange(i);
        EXPECT_EQ(c.Address, ChorusTypeAddress);
        EXPECT_EQ(effectTypeIndex(ChorusTypes, c.Value1, c.Value2), i);
    }
    for (int i = 0; i < VariationTypeCount; ++i) {
        const CommonChange2 c = variationTypeChange(i);
        EXPECT_EQ(c.Address, VariationTypeAddress);
        EXPECT_EQ(variationTypeIndex(c.Value1, c.Value2), i) << VariationTypes[i].Name;
    }
    EXPECT_THROW(reverbTypeChange(12), std::out_of_range);
    EXPECT_THROW(chorusTypeChange(-1), std::out_of_range);
    EXPECT_THROW(variationTypeChange(44), std::out_of_range);
}

// One change carries both type bytes, the second meant for the following address: message() puts
// the start address 0x34 before the values 7 and 0, inside the system exclusive frame F0 to F7.
TEST(EffectTypes, PickingSendsTheTypeOverTwoAddresses) {
    EXPECT_EQ(reverbTypeChange(8), (CommonChange2{0x30, 4, 0}));
    EXPECT_EQ(chorusTypeChange(4), (CommonChange2{0x32, 65, 8}));
    EXPECT_EQ(variationTypeChange(11).message(),
              (std::array<BYTE, 10>{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x34, 7, 0, 0xF7}));
}

// Checks each default twice, as the change to be sent and as the entry shown for the default
// effect, so that a reset and a fresh effect block agree on the type.
TEST(EffectTypes, BackspaceSendsTheTypesOfTheDefaultEffect) {
    EXPECT_EQ(defaultReverbType(), (CommonChange2{0x30, 1, 0}));
    EXPECT_EQ(ReverbTypes[reverbTypeIndex(cs1x::DefaultEffect)].Name, std::string("Rev Hall1"));
    EXPECT_EQ(defaultChorusType(), (CommonChange2{0x32, 65, 0}));
    EXPECT_EQ(ChorusTypes[chorusTypeIndex(cs1x::DefaultEffect)].Name, std::string("Chorus1"));
    EXPECT_EQ(defaultVariationType(), (CommonChange2{0x34, 5, 0}));
    EXPECT_EQ(VariationTypes[variationTypeIndex(cs1x::DefaultEffect)].Name,
              std::string("Delay L,C,R"));
}

// MIDI data bytes hold seven bits, so a value is split by 128: 3333 = 26 x 128 + 5 and 1667 = 13 x
// 128 + 3. Small values keep a zero high byte, as 74 becomes 0, 74.
TEST(EffectTypes, DefaultBytesAreHighAndLowSevenBitsOfEachParameter) {
    EXPECT_EQ(variationDefaultBytes(9),
              (std::array<BYTE, 12>{26, 5, 13, 3, 39, 8, 39, 8, 0, 74, 0, 32}));
    // P3 of "Delay L,R" is 3752 = 29 x 128 + 40.
    const auto delayLR = variationDefaultBytes(10);
    EXPECT_EQ(delayLR[4], 29);
    EXPECT_EQ(delayLR[5], 40);
    // The second argument is the parameter number, not a position among the six: 10 is valid and
    // names the last one, while 6 throws.
    EXPECT_EQ(variationDefault(11, 1), 1700);
    EXPECT_EQ(variationDefault(11, 10), 40);
    EXPECT_EQ(variationDefaultBytes(43), (std::array<BYTE, 12>{}));
    EXPECT_THROW(variationDefaultBytes(44), std::out_of_range);
    EXPECT_THROW(variationDefault(9, 6), std::out_of_range);
}

// P1 to P5 take two bytes each from 0x36, so P3 is at 0x36 + 2 x 2 = 0x3A. P10 follows P5 directly
// at 0x40; P6 has no address here and throws.
TEST(EffectTypes, ParameterAddressesAndTwoByteValues) {
    EXPECT_EQ(variationParamAddress(1), 0x36);
    EXPECT_EQ(variationParamAddress(3), 0x3A);
    EXPECT_EQ(variationParamAddress(5), 0x3E);
    EXPECT_EQ(variationParamAddress(10), 0x40);
    EXPECT_THROW(variationParamAddress(6), std::out_of_range);
    EXPECT_THROW(variationParamAddress(0), std::out_of_range);

    cs1x::TEffectImage effect{};
    applyChange(effect, twoByteChange(0x40, 5000));
    // dataByte counts from the start of the block, hence the subtraction of 0x30, whereas
    // twoByteValue and effectByte take the full address. 39 x 128 + 8 gives 5000 again.
    EXPECT_EQ(cs1x::dataByte(effect, 0x40 - 0x30), 39);
    EXPECT_EQ(cs1x::dataByte(effect, 0x41 - 0x30), 8);
    EXPECT_EQ(twoByteValue(effect, 0x40), 5000);
    // The last two-byte pair of the block is 0x45..0x46; 0x46 has no partner.
    EXPECT_NO_THROW(applyChange(effect, {0x45, 1, 2}));
    // The copy shows that the range is checked before anything is written: a refused pair must not
    // leave its first byte behind at 0x46.
    const cs1x::TEffectImage before = effect;
    EXPECT_THROW(applyChange(effect, {0x46, 1, 2}), std::out_of_range);
    EXPECT_EQ(effect, before);
    EXPECT_THROW(effectByte(effect, 0x2F), std::out_of_range);
}
