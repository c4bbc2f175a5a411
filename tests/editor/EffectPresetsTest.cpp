// The variation presets: values, the preset box's list and the section "Vari Presets".

#include "cs1x/params/EffectPresets.h"

#include "platform/ProfileFile.h"

#include <gtest/gtest.h>

using namespace editor;

namespace {

// Reads in groups of four digits: 0009 is type 9, then 0D05 = 3333, 0683 = 1667, 1388 = 5000
// twice, 004A = 74 and 0020 = 32. That makes 28 characters, the length the preset box insists on.
const std::string DelayLCRValue = "00090D05068313881388004A0020";

// Group 0 is the type and groups 1 to 6 are the six parameter values, in the order of
// PresetSettings.
struct GroupRow {
    const char* value;
    int group;
    int expected;
};

} // namespace

// Small numbers are padded with zeros to keep the groups aligned (43 becomes 002B), and 65535 is
// the largest value that fits in a group.
TEST(PresetValues, SevenGroupsOfFourUpperCaseHexDigits) {
    EXPECT_EQ(encodePreset({9, {3333, 1667, 5000, 5000, 74, 32}}), DelayLCRValue);
    EXPECT_EQ(encodePreset({43, {0, 0, 0, 0, 0, 65535}}), "002B00000000000000000000FFFF");
    EXPECT_EQ(decodePreset(DelayLCRValue), (PresetSettings{9, {3333, 1667, 5000, 5000, 74, 32}}));
}

class PresetGroups : public ::testing::TestWithParam<GroupRow> {};

TEST_P(PresetGroups, DecodeOrReadAsZero) {
    const GroupRow& row = GetParam();
    EXPECT_EQ(decodePresetGroup(row.value, row.group), row.expected)
        << row.value << " group " << row.group;
}

// Group n starts at character 4 x n, so group 1 of "00090d05" is "0d05" = 3333. A leading blank or
// minus must give 0 as well, although a conversion such as strtol would accept both. "00090D0"
// leaves three characters for group 1, and group 7 would start at character 28, just past the end.
INSTANTIATE_TEST_SUITE_P(
    Rows, PresetGroups,
    ::testing::Values(GroupRow{"00090D05068313881388004A0020", 0, 9},
                      GroupRow{"00090D05068313881388004A0020", 1, 3333},
                      GroupRow{"00090D05068313881388004A0020", 6, 32},
                      // Lower case is read; a character that is no hex digit gives 0.
                      GroupRow{"00090d05", 1, 3333}, GroupRow{"0009 D05", 1, 0},
                      GroupRow{"0009-D05", 1, 0}, GroupRow{"0009G005", 1, 0},
                      // Too short for the group.
                      GroupRow{"00090D0", 1, 0}, GroupRow{"", 0, 0},
                      GroupRow{"00090D05068313881388004A0020", 7, 0},
                      GroupRow{"00090D05068313881388004A0020", -1, 0}));

// A name whose value is not a whole preset is dropped together with that value, as is a name at
// the end with no line after it. Keys match in either case. "Junk" has to be skipped singly: taken
// as a name it would swallow the "name1" line, shift the pairing and lose "Wide".
TEST(PresetSection, ReadsNamesAndValuesInFileOrder) {
    const SettingLines lines{{"Name0", "Slap back"},
                             {"Value0", DelayLCRValue},
                             {"Junk", "x"},
                             {"name1", "Short value"},
                             {"Value1", "0009"},
                             {"NAME2", "Wide"},
                             {"Value2", "000A09C40EA60EA80EA600570020"},
                             {"Name3", "Last without value"}};
    EXPECT_EQ(parseVariPresets(lines),
              (std::vector<VariPreset>{{"Slap back", DelayLCRValue},
                                       {"Wide", "000A09C40EA60EA80EA600570020"}}));
    // The line after a name is its value whatever its key says; both lines are used up.
    EXPECT_EQ(parseVariPresets({{"Name0", "A"}, {"Name1", DelayLCRValue}, {"Value1", "x"}}),
              (std::vector<VariPreset>{{"A", DelayLCRValue}}));
}

// The keys are numbered from 0 by position in the vector, so the numbers have no gaps whatever the
// section held before.
TEST(PresetSection, WrittenAsNameAndValuePairsWithoutBlanks) {
    const std::vector<VariPreset> presets{{"Slap back", DelayLCRValue}, {"Second", DelayLCRValue}};
    EXPECT_EQ(formatVariPresets(presets), (SettingLines{{"Name0", "Slap back"},
                                                        {"Value0", DelayLCRValue},
                                                        {"Name1", "Second"},
                                                        {"Value1", DelayLCRValue}}));

    // Through a settings file and back.
    platform::ProfileFile file("unused.ini");
    file.loadText("[Vari Presets]\nName0=Old\nValue0=" + DelayLCRValue + "\n");
    // The section is emptied before writing because writeString sets single keys: with fewer
    // presets than before, the old higher-numbered pairs would otherwise stay and be read back.
    file.eraseSection("Vari Presets");
    for (const auto& [key, value] : formatVariPresets(presets))
        file.writeString("Vari Presets", key, value);
    EXPECT_NE(file.text().find("Value0=00090D05068313881388004A0020"), std::string::npos);
    EXPECT_EQ(file.text().find("Old"), std::string::npos);
    // A second object is loaded from the text alone, so the comparison shows that the written form
    // carries everything the presets need.
    platform::ProfileFile again("unused.ini");
    again.loadText(file.text());
    EXPECT_EQ(parseVariPresets(again.entries("Vari Presets")), presets);
}

// Index 0 is the fixed entry "None" with an empty value, so choosing it yields no settings, just
// like an index past the end. A value must have exactly 28 characters: 4 and 29 are both refused,
// and a refused add leaves the list as it was.
TEST(PresetBox, StartsWithNoneAndTakesOnlyWholeValues) {
    EffectPresets box;
    EXPECT_EQ(box.entries(), (std::vector<std::string>{"None"}));
    EXPECT_EQ(box.value(0), "");
    EXPECT_FALSE(box.choose(0));
    EXPECT_FALSE(box.add("Short", "0009"));
    EXPECT_FALSE(box.add("Long", DelayLCRValue + "0"));
    EXPECT_TRUE(box.add("Slap back", DelayLCRValue));
    EXPECT_EQ(box.entries(), (std::vector<std::string>{"None", "Slap back"}));
    EXPECT_EQ(box.choose(1), decodePreset(DelayLCRValue));
    EXPECT_FALSE(box.choose(2));
}

// The arguments are the text in the box, the selected index and the value; the result is the index
// of the entry that now belongs to the text. The text is compared with the selected entry's name
// to decide between replacing and adding. Counts include "None", so two presets give 3.
TEST(PresetBox, SaveAddsUnderANewNameOrReplacesTheSelectedValue) {
    EffectPresets box;
    const std::string echo = "000B06A4005006F40050000A0028";
    // The box's initial text differs from "None": a new preset.
    EXPECT_EQ(box.save("Slap back", 0, DelayLCRValue), 1);
    // Entry 1 is selected but its name is "Slap back", so "Echo" becomes entry 2 and entry 1 keeps
    // its value.
    EXPECT_EQ(box.save("Echo", 1, echo), 2);
    EXPECT_EQ(box.count(), 3);
    // The selected entry's own name: its value is replaced.
    EXPECT_EQ(box.save("Slap back", 1, echo), 1);
    EXPECT_EQ(box.value(1), echo);
    EXPECT_EQ(box.count(), 3);
    // "None" keeps no value.
    EXPECT_EQ(box.save("None", 0, echo), 0);
    EXPECT_EQ(box.value(0), "");
    EXPECT_EQ(box.count(), 3);
    // No entry selected: a new preset.
    EXPECT_EQ(box.save("Third", -1, echo), 3);
}

// The result of remove is the index to select afterwards: 0, "None", after a deletion, and the
// index passed in when nothing was removed.
TEST(PresetBox, DeletingTheSecondOfThreeKeepsTheOthersInOrder) {
    EffectPresets box;
    box.load({{"Name0", "First"},
              {"Value0", DelayLCRValue},
              {"Name1", "Second"},
              {"Value1", DelayLCRValue},
              {"Name2", "Third"},
              {"Value2", DelayLCRValue}});
    EXPECT_EQ(box.remove(2), 0);
    EXPECT_EQ(box.entries(), (std::vector<std::string>{"None", "First", "Third"}));
    // Saving numbers the entries afresh, so "Third" moves from Name2 to Name1 and the section has
    // no gap where "Second" was.
    EXPECT_EQ(box.settingLines(), (SettingLines{{"Name0", "First"},
                                                {"Value0", DelayLCRValue},
                                                {"Name1", "Third"},
                                                {"Value1", DelayLCRValue}}));
    // "None" and entries that do not exist are not removed.
    EXPECT_EQ(box.remove(0), 0);
    // Three entries are left, with indexes 0 to 2, so 3 is one past the end and comes back
    // unchanged.
    EXPECT_EQ(box.remove(3), 3);
    EXPECT_EQ(box.count(), 3);
}
