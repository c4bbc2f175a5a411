// The texts of the variation parameters' display kinds.

#include "cs1x/params/EffectDisplay.h"

#include <gtest/gtest.h>

using namespace editor;

namespace {

// One table row. The separator is passed in every row, but shows in the text just for kinds 24 and
// 26, whose values are counted in tenths.
struct DisplayRow {
    int kind;
    int value;
    const char* separator;
    const char* expected;
};

// Two short value lists: list 3 with three names, list 11 the built-in list.
cs1x::TConstantTables listTables() {
    // Lists not filled here have no names, which is why kind 4 with value 0 is expected to fall
    // back to "0".
    cs1x::TConstantTables t;
    t.ValueLists[3] = {"100Hz", "125Hz", "160Hz"};
    t.ValueLists[11] = {"S-H", "L-H", "Rdm", "Rvs", "Plt", "Spr"};
    return t;
}

} // namespace

class DisplayKinds : public ::testing::TestWithParam<DisplayRow> {};

TEST_P(DisplayKinds, ShowTheValueInItsUnit) {
    const DisplayRow& row = GetParam();
    EXPECT_EQ(variationValueText(row.kind, row.value, listTables(), row.separator), row.expected)
        << "kind " << row.kind << " value " << row.value;
}

// Kinds 21, 22, 23, 25 and 27 are centred on 64. For kind 23, 100 - 64 = 36 gives "E<R36"; for
// kind 27 each step is 3 degrees, so 127 gives 63 x 3 = "+189 deg". The centre itself still
// carries a plus sign in kinds 21, 25 and 27.
INSTANTIATE_TEST_SUITE_P(
    Rows, DisplayKinds,
    ::testing::Values(
        DisplayRow{20, 0, ".", "0"}, DisplayRow{20, 7150, ".", "7150"},
        DisplayRow{21, 0, ".", "-64"}, DisplayRow{21, 63, ".", "-1"}, DisplayRow{21, 64, ".", "+0"},
        DisplayRow{21, 127, ".", "+63"}, DisplayRow{22, 1, ".", "D63>W"},
        DisplayRow{22, 63, ".", "D1>W"}, DisplayRow{22, 64, ".", "D=W"},
        DisplayRow{22, 65, ".", "D<W1"}, DisplayRow{22, 127, ".", "D<W63"},
        DisplayRow{23, 32, ".", "E32>R"}, DisplayRow{23, 64, ".", "E=R"},
        DisplayRow{23, 100, ".", "E<R36"}, DisplayRow{24, 5000, ".", "500.0 ms"},
        DisplayRow{24, 1, ".", "0.1 ms"}, DisplayRow{24, 7150, ",", "715,0 ms"},
        DisplayRow{25, 52, ".", "-12 dB"}, DisplayRow{25, 64, ".", "+0 dB"},
        DisplayRow{25, 76, ".", "+12 dB"}, DisplayRow{26, 1, ".", "0.1"},
        DisplayRow{26, 10, ".", "1.0"}, DisplayRow{26, 25, ",", "2,5"},
        DisplayRow{27, 0, ".", "-192 deg"}, DisplayRow{27, 63, ".", "-3 deg"},
        DisplayRow{27, 64, ".", "+0 deg"}, DisplayRow{27, 127, ".", "+189 deg"},
        // Value lists: entry v, counted from 0.
        DisplayRow{3, 0, ".", "100Hz"}, DisplayRow{3, 2, ".", "160Hz"},
        DisplayRow{11, 5, ".", "Spr"},
        // A value the list has no name for, and a kind that is not a display, show the number.
        DisplayRow{3, 3, ".", "3"}, DisplayRow{3, -1, ".", "-1"}, DisplayRow{4, 0, ".", "0"},
        DisplayRow{0, 12, ".", "12"}, DisplayRow{19, 12, ".", "12"},
        DisplayRow{28, 12, ".", "12"}));

// The sign needs its own handling: -5 / 10 is 0 in integer division, which would lose the minus of
// "-0.5". The third argument is a minimum width for the whole text, so 5 pads "0.5" with two
// blanks, while 3 does not cut "1234.5" short.
TEST(FormatTenths, SignWidthAndSeparator) {
    EXPECT_EQ(formatTenths(0, "."), "0.0");
    EXPECT_EQ(formatTenths(-5, "."), "-0.5");
    EXPECT_EQ(formatTenths(-125, ","), "-12,5");
    EXPECT_EQ(formatTenths(5, ".", 5), "  0.5");
    EXPECT_EQ(formatTenths(12345, ".", 3), "1234.5");
}
