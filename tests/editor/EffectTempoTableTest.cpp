// The tempo table of delay times.

#include "cs1x/params/EffectTempoTable.h"

#include <gtest/gtest.h>

using namespace editor;

namespace {

struct DelayRow {
    int tempo;
    int divisor;
    int tenths;
};

} // namespace

class DelayTimes : public ::testing::TestWithParam<DelayRow> {};

TEST_P(DelayTimes, AreTheNoteLengthInTenthsOfAMillisecond) {
    const DelayRow& row = GetParam();
    EXPECT_EQ(delayTime(row.tempo, row.divisor), row.tenths)
        << "tempo " << row.tempo << " 1/" << row.divisor;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DelayTimes,
    ::testing::Values(DelayRow{120, 4, 5000}, DelayRow{120, 2, 10000}, DelayRow{120, 3, 6667},
                      DelayRow{120, 6, 3333}, DelayRow{40, 2, 30000}, DelayRow{240, 32, 312},
                      // 937.5 goes to the even neighbour 938, 312.5 to 312.
                      DelayRow{80, 32, 938}, DelayRow{100, 24, 1000}, DelayRow{140, 12, 1429},
                      // Tempos outside the arpeggiator's range are limited to it.
                      DelayRow{0, 4, 15000}, DelayRow{300, 4, 2500}));

TEST(DelayTable, CaptionsAndEnabledItemsAtTempo120) {
    const DelayTable table = delayTable(120, 1, 7150, ".");
    EXPECT_EQ(table.Title, "Delay-Time (Tempo 120)");
    const std::array<const char*, 9> captions{"1/2: 1000.0 ms", "1/3: 666.7 ms", "1/4: 500.0 ms",
                                              "1/6: 333.3 ms",  "1/8: 250.0 ms", "1/12: 166.7 ms",
                                              "1/16: 125.0 ms", "1/24: 83.3 ms", "1/32: 62.5 ms"};
    for (std::size_t i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(table.Items[i].Caption, captions[i]);
        EXPECT_EQ(table.Items[i].Divisor, DelayDivisors[i]);
        // A half note at 120 (1000.0 ms) is longer than the longest delay, 715.0 ms.
        EXPECT_EQ(table.Items[i].Enabled, i > 0) << captions[i];
    }
    EXPECT_EQ(table.Items[2].Value, 5000);
}

TEST(DelayTable, ItemsOutsideTheSliderRangeAreDisabled) {
    // Echo's delays reach 355.0 ms; at tempo 40 only 1/24 (250.0) and 1/32 (187.5) fit.
    const DelayTable table = delayTable(40, 1, 3550, ",");
    EXPECT_EQ(table.Title, "Delay-Time (Tempo 40)");
    for (const DelayItem& item : table.Items)
        EXPECT_EQ(item.Enabled, item.Divisor >= 24) << item.Caption;
    EXPECT_EQ(table.Items[0].Caption, "1/2: 3000,0 ms");
    EXPECT_EQ(table.Items[8].Caption, "1/32: 187,5 ms");
    // Both ends of the range belong to it.
    const DelayTable exact = delayTable(120, 5000, 5000, ".");
    EXPECT_TRUE(exact.Items[2].Enabled);
    EXPECT_FALSE(exact.Items[1].Enabled);
    EXPECT_FALSE(exact.Items[3].Enabled);
}
