// The player's display texts and its list of recent files.

#include "player/PlayerTexts.h"
#include "player/RecentFiles.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace player;

// Checks the exact strings and numbers the player displays and the order of its recent files. The
// text tests pass literal values to free functions and compare the whole result, padding included,
// so a change of width or rounding shows up. The recent-file tests work on a fixture whose set of
// names answers whether a file exists, so no real file is needed.
struct BarCase {
    std::int32_t ticks;
    std::uint16_t division;
    const char* text;
};

class BarPositionTest : public ::testing::TestWithParam<BarCase> {};

TEST_P(BarPositionTest, ShowsBarBeatAndHundredTwentieths) {
    EXPECT_EQ(BarPositionText(GetParam().ticks, GetParam().division), GetParam().text);
}

// A bar has four beats. At 480 ticks a beat, 2440 ticks are one bar (1920), one beat (480) and 40
// ticks; 40 * 120 / 480 gives 010. At 96, 95 ticks give 118.75, which is cut to 118.
INSTANTIATE_TEST_SUITE_P(Cases, BarPositionTest,
                         ::testing::Values(BarCase{0, 480, "         1:1:000"},
                                           BarCase{1920, 480, "         2:1:000"},
                                           BarCase{2160, 480, "         2:1:060"},
                                           BarCase{2440, 480, "         2:2:010"},
                                           BarCase{95, 96, "         1:1:118"},
                                           // five-digit bars are cut at 16 characters
                                           BarCase{96 * 4 * 123456, 96, "      123457:1:0"}));

TEST(PlayerTextsTest, PlayedTimeAndSongLength) {
    EXPECT_EQ(PlayedTimeText(185300), "         3:05:3");
    EXPECT_EQ(PlayedTimeText(0), "         0:00:0");
    // The tenths are cut, not rounded, so 59999 ms does not carry into the next minute.
    EXPECT_EQ(PlayedTimeText(59999), "         0:59:9");
    EXPECT_EQ(PlayedTimeText(600 * 60000), "       600:00:0");
    EXPECT_EQ(TotalTimeText(185300), "3:05:3");
    EXPECT_EQ(TotalTimeText(61000), "1:01:0");
}

TEST(PlayerTextsTest, TempoAndPositionBar) {
    EXPECT_EQ(TempoText(120), "120.00");
    EXPECT_EQ(TempoText(7.5), "7.50");
    EXPECT_EQ(PositionBarValue(0, 1000), 0);
    EXPECT_EQ(PositionBarValue(1000, 1000), 400);
    EXPECT_EQ(PositionBarValue(1001, 4000), 100); // 100.1 rounds down
    // A song of length 0 gives 0 instead of a division by zero.
    EXPECT_EQ(PositionBarValue(5, 0), 0);
    // The zeros are put in front of the finished number, so they also precede the minus sign.
    EXPECT_EQ(IntToStrZ(-5, 3), "0-5");
    EXPECT_EQ(IntToStrBlank(42, 4), "  42");
}

class RecentFilesTest : public ::testing::Test {
protected:
    std::set<std::string> files{"/m/a.mid", "/m/b.mid", "/m/c.mid", "/m/d.mid", "/m/e.mid"};
    // The predicate reads the set above, which is declared first and so is built before the list
    // can ask.
    RecentFiles recent{[this](const std::string& p) { return files.count(p) > 0; }};
    std::vector<std::string> paths() const {
        return {recent.Path(1), recent.Path(2), recent.Path(3), recent.Path(4)};
    }
};

TEST_F(RecentFilesTest, NewFilesGoOnTopAndTheFourthFallsOut) {
    // Five files go into four places, so the oldest, a.mid, is the one lost.
    for (const char* p : {"/m/a.mid", "/m/b.mid", "/m/c.mid", "/m/d.mid", "/m/e.mid"})
        recent.AddToHistory(p);
    EXPECT_EQ(paths(), (std::vector<std::string>{"/m/e.mid", "/m/d.mid", "/m/c.mid", "/m/b.mid"}));
    EXPECT_EQ(recent.Caption(1), "&1 e.mid");
    EXPECT_EQ(recent.Caption(4), "&4 b.mid");
}

TEST_F(RecentFilesTest, FirstEntryStaysAndThirdMovesToTheTop) {
    for (const char* p : {"/m/a.mid", "/m/b.mid", "/m/c.mid", "/m/d.mid"})
        recent.AddToHistory(p);
    recent.AddToHistory("/m/d.mid"); // entry 1 already: no change
    EXPECT_EQ(paths(), (std::vector<std::string>{"/m/d.mid", "/m/c.mid", "/m/b.mid", "/m/a.mid"}));
    recent.AddToHistory("/m/b.mid"); // entry 3
    EXPECT_EQ(paths(), (std::vector<std::string>{"/m/b.mid", "/m/d.mid", "/m/c.mid", "/m/a.mid"}));
    recent.AddToHistory("/m/a.mid"); // entry 4: the others move down
    EXPECT_EQ(paths(), (std::vector<std::string>{"/m/a.mid", "/m/b.mid", "/m/d.mid", "/m/c.mid"}));
}

TEST_F(RecentFilesTest, MissingFilesAreNotAddedAndEmptyEntriesAreHidden) {
    recent.AddToHistory("/m/gone.mid");
    recent.AddToHistory("");
    EXPECT_FALSE(recent.Visible(1));
    recent.AddToHistory("/m/a.mid");
    EXPECT_TRUE(recent.Visible(1));
    EXPECT_FALSE(recent.Visible(2));
}

} // namespace
