// The utility window's data side: the address each control edits, the texts the controls show,
// and what an edit stores and sends.

#include "cs1x/UtilityEditor.h"

#include "cs1x/DefaultImages.h"
#include "cs1x/PerformanceData.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// The message that a single edit must send: the address is at index 6 and the value at index 7.
// The other bytes match the editor's ParameterChangeMessage, which has zeros in both places.
Bytes utilityParam(BYTE address, BYTE value) {
    return {0xF0, 0x43, 0x10, 0x4B, 0x50, 0x00, address, value, 0xF7};
}

// A data side on an image of the test's own, recording what it sends.
class UtilityEditorTest : public ::testing::Test {
protected:
    UtilityEditorTest() {
        cs1x::InitUtility(image);
        editor.UtilityImage = &image;
        // A span owns no bytes, so each message is copied when it is sent and can still be
        // compared later.
        editor.Send = [this](std::span<const BYTE> m) { sent.emplace_back(m.begin(), m.end()); };
    }
    // Returns a reference into the image, so a test can plant a value as well as read one.
    // Planting a value sends nothing, which lets the tests set a state without adding to sent.
    BYTE& data(std::size_t address) { return cs1x::dataByte(image, address); }

    cs1x::TUtilityImage image{};
    cs1x::UtilityEditor editor;
    std::vector<Bytes> sent;
};

struct ListRow {
    int tag;
    BYTE address;
    BYTE defaultValue;
    int lines;
};

// Tag -> address as the window's lists use them, with the default of each address and the
// number of lines of its list.
const ListRow listRows[] = {
    {1, 0x08, 0x00, 6},   {2, 0x0A, 0x00, 16},  {3, 0x00, 0x00, 16},  {4, 0x04, 0x10, 18},
    {5, 0x0F, 0x49, 96},  {6, 0x10, 0x48, 96},  {7, 0x11, 0x11, 96},  {8, 0x12, 0x4A, 96},
    {9, 0x13, 0x47, 96},  {10, 0x14, 0x12, 96}, {11, 0x0C, 0x01, 96}, {12, 0x0D, 0x10, 96},
    {13, 0x0E, 0x0B, 96}, {14, 0x15, 0x40, 96},
};

// Each test of each row gets a new fixture, so an edit in one row cannot show up in another.
class UtilityListTest : public UtilityEditorTest, public ::testing::WithParamInterface<ListRow> {};

TEST_P(UtilityListTest, PickStoresAndSendsAtTheTagsAddress) {
    const ListRow& row = GetParam();
    EXPECT_EQ(cs1x::UtilityListAddress(row.tag), row.address);
    // 5 is the last index of the shortest list, which has six lines, so it is a valid pick in
    // every row.
    editor.ListChange(row.tag, 5);
    EXPECT_EQ(data(row.address), 5);
    EXPECT_EQ(sent, (std::vector<Bytes>{utilityParam(row.address, 5)}));
    EXPECT_EQ(editor.ListIndex(row.tag, row.lines), 5);
}

TEST_P(UtilityListTest, EnterSendsTheDefaultOfTheAddress) {
    const ListRow& row = GetParam();
    // 3 is not the default of any row, so the reset has to change the byte to pass.
    data(row.address) = 3;
    EXPECT_EQ(editor.ListReset(row.tag, row.lines), row.defaultValue);
    EXPECT_EQ(data(row.address), row.defaultValue);
    EXPECT_EQ(sent, (std::vector<Bytes>{utilityParam(row.address, row.defaultValue)}));
}

TEST_P(UtilityListTest, AValueBeyondTheLastLineShowsTheLastLine) {
    const ListRow& row = GetParam();
    // 7Fh is 127, beyond even the 96-line lists, where the index shown must be 95.
    data(row.address) = 0x7F;
    EXPECT_EQ(editor.ListIndex(row.tag, row.lines), row.lines - 1);
    EXPECT_EQ(editor.ListIndex(row.tag, 0), -1) << "a list without lines shows none";
    EXPECT_TRUE(sent.empty());
}

INSTANTIATE_TEST_SUITE_P(EveryList, UtilityListTest, ::testing::ValuesIn(listRows));

TEST_F(UtilityEditorTest, TagsOutsideTheTableAreRefused) {
    // The table covers tags 1 to 14; 0 and 15 are its nearest neighbours on either side.
    // ListChange has to look up the address before it sends, or the refused tag would still leave
    // a message in sent.
    EXPECT_THROW(cs1x::UtilityListAddress(0), std::out_of_range);
    EXPECT_THROW(cs1x::UtilityListAddress(15), std::out_of_range);
    EXPECT_THROW(editor.ListChange(15, 1), std::out_of_range);
    EXPECT_TRUE(sent.empty());
}

TEST_F(UtilityEditorTest, ReceiveChannelOfTwentyShowsChannelSixteen) {
    data(0x00) = 20;
    // The index is limited to the last of 16 lines, 15, which ChannelLines labels "16".
    EXPECT_EQ(editor.ListIndex(3, 16), 15);
    EXPECT_EQ(data(0x00), 20) << "showing changes nothing";
}

TEST_F(UtilityEditorTest, SetUtilityParamWritesOneByteAndSendsIt) {
    // The whole image is compared with a copy that differs in one byte, so a stray write elsewhere
    // is noticed too.
    const cs1x::TUtilityImage before = image;
    editor.SetUtilityParam(0x07, 0x30);
    cs1x::TUtilityImage expected = before;
    cs1x::dataByte(expected, 0x07) = 0x30;
    EXPECT_EQ(image, expected);
    EXPECT_EQ(sent, (std::vector<Bytes>{utilityParam(0x07, 0x30)}));
    // The last address is 17h; beyond it nothing is written past the image or sent.
    editor.SetUtilityParam(0x17, 2);
    // The data starts at index 9, so address 18h would be 9 + 24 = 33, the checksum byte. The edit
    // is dropped without an exception, and the count stays at the two accepted ones.
    editor.SetUtilityParam(0x18, 9);
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(image[33], before[33]) << "the checksum byte stays";
    EXPECT_EQ(image[34], 0xF7);
}

TEST_F(UtilityEditorTest, WithoutAnImageNothingIsWrittenOrSent) {
    // Without an image, an edit does nothing and a read gives 0; neither throws.
    editor.UtilityImage = nullptr;
    editor.SetUtilityParam(0x07, 0x30);
    EXPECT_EQ(editor.UtilityValue(0x07), 0);
    EXPECT_TRUE(sent.empty());
}

TEST_F(UtilityEditorTest, ItsOwnImageHoldsTheDefaultsUntilPointedElsewhere) {
    // This editor gets no setup, so its pointer must already lead to an image with the defaults.
    cs1x::UtilityEditor own;
    ASSERT_NE(own.UtilityImage, nullptr);
    EXPECT_EQ(*own.UtilityImage, cs1x::DefaultUtility);
    EXPECT_EQ(own.ParameterChangeMessage,
              (std::array<BYTE, 9>{0xF0, 0x43, 0x10, 0x4B, 0x50, 0x00, 0x00, 0x00, 0xF7}));
}

struct TuneRow {
    int position;
    Bytes nibbles;
};

TEST_F(UtilityEditorTest, MasterTuneGoesOutAsThreeNibbles) {
    // The position is limited to 0..2047 and split into three groups of four bits, highest first:
    // 0x5A3 becomes 05 0A 03. -5 goes out as 0, and 4000 as 2047, which is 07 0F 0F.
    const TuneRow rows[] = {
        {1024, {0x04, 0x00, 0x00}},  {0, {0x00, 0x00, 0x00}},  {2047, {0x07, 0x0F, 0x0F}},
        {0x5A3, {0x05, 0x0A, 0x03}}, {-5, {0x00, 0x00, 0x00}}, {4000, {0x07, 0x0F, 0x0F}},
    };
    for (const TuneRow& row : rows) {
        // The whole list of messages is compared, so those of the previous row must go first.
        sent.clear();
        editor.SendMasterTune(row.position);
        Bytes expected{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x00, 0x00};
        expected.insert(expected.end(), row.nibbles.begin(), row.nibbles.end());
        expected.push_back(0xF7);
        EXPECT_EQ(sent, (std::vector<Bytes>{expected})) << row.position;
    }
    EXPECT_EQ(image, cs1x::DefaultUtility) << "the master tune is not in the utility image";
}

TEST_F(UtilityEditorTest, LocalTogglesFromItsValueLimitedToOne) {
    EXPECT_TRUE(editor.LocalOn()) << "default: local on";
    EXPECT_FALSE(editor.ToggleLocal());
    EXPECT_EQ(data(0x0B), 0);
    EXPECT_TRUE(editor.ToggleLocal());
    EXPECT_EQ(data(0x0B), 1);
    // Any value above 1 counts as 1, so 5 reads as on and toggles to 0. The toggle returns the new
    // state.
    data(0x0B) = 5;
    EXPECT_TRUE(editor.LocalOn());
    EXPECT_FALSE(editor.ToggleLocal());
    EXPECT_EQ(sent, (std::vector<Bytes>{utilityParam(0x0B, 0), utilityParam(0x0B, 1),
                                        utilityParam(0x0B, 0)}));
}

struct TextRow {
    int value;
    const char* text;
};

// The value shown is the distance from 1024 in tenths: 1034 gives 10 tenths, "1.0". For 1023 the
// whole part is 0, so the minus sign has to be kept separately. The second argument is the decimal
// separator.
TEST(UtilityTextsTest, MasterTuneInTenthsOfACent) {
    const TextRow rows[] = {{1024, "0.0"},  {0, "-102.4"}, {2047, "102.3"},
                            {1023, "-0.1"}, {1034, "1.0"}, {1025, "0.1"}};
    for (const TextRow& row : rows)
        EXPECT_EQ(cs1x::MasterTuneText(row.value, "."), row.text) << row.value;
    EXPECT_EQ(cs1x::MasterTuneText(1019, ","), "-0,5");
}

// The text gives the value minus 64, so 28 is -36. The sign is always written in these rows, even
// for zero.
TEST(UtilityTextsTest, TransposeInSemitones) {
    const TextRow rows[] = {{64, "+0 semitones"},
                            {63, "-1 semitones"},
                            {28, "-36 semitones"},
                            {100, "+36 semitones"},
                            {65, "+1 semitones"}};
    for (const TextRow& row : rows)
        EXPECT_EQ(cs1x::TransposeText(row.value), row.text) << row.value;
}

TEST(UtilityTextsTest, VelocityFixZeroIsOff) {
    EXPECT_EQ(cs1x::VelocityFixText(0), "off");
    EXPECT_EQ(cs1x::VelocityFixText(1), "1");
    EXPECT_EQ(cs1x::VelocityFixText(127), "127");
}

TEST(UtilityTextsTest, ListLines) {
    const std::vector<std::string> channels = cs1x::ChannelLines();
    ASSERT_EQ(channels.size(), 16u);
    EXPECT_EQ(channels.front(), "1");
    EXPECT_EQ(channels.back(), "16");
    const std::vector<std::string> devices = cs1x::DeviceNumberLines();
    ASSERT_EQ(devices.size(), 18u);
    // The index of a line is the value that a pick stores, so the order matters: sixteen numbers
    // first, then 16 for "All" and 17 for "Off".
    EXPECT_EQ(devices[15], "16");
    EXPECT_EQ(devices[16], "All");
    EXPECT_EQ(devices[17], "Off");
    EXPECT_EQ(
        std::vector<std::string>(cs1x::VelocityCurveNames.begin(), cs1x::VelocityCurveNames.end()),
        (std::vector<std::string>{"Normal", "Soft 1", "Soft 2", "Easy", "Wide", "Hard"}));
}

} // namespace
