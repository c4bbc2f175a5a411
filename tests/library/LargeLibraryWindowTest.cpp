// The Library window over a library too large to search on the window thread: it shows the
// newest page at once and the whole list when the search on its own thread answers; keys typed
// one after another without waiting end with the matches of the last, and so does a source
// chosen; an explicit search answers before it returns; a sound not understood leaves the
// list as it was.

#include "windows/library/TLibraryWindow.h"

#include "cs1x/PerformanceData.h"
#include "library/Library.h"
#include "library/LibraryModel.h"
#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

using library::Source;
using testing_support::pumpUntil;

constexpr int Count = int(TLibraryWindow::SearchOnItsOwnAbove) + 200;

class LargeLibraryWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lib.IsOpen()) << lib.Problem();
        for (int first = 0; first < Count; first += 128)
            lib.InTransaction([&] {
                for (int n = first; n < std::min(Count, first + 128); ++n) {
                    cs1x::TBank bank{};
                    cs1x::InitBankSlot(bank, 0);
                    cs1x::TPerformanceImage p = bank[0];
                    const std::string name = "P" + std::to_string(n) + "        ";
                    for (std::size_t i = 0; i < cs1x::NameLength; ++i)
                        cs1x::dataByte(p.Common, i) = static_cast<BYTE>(name[i]);
                    lib.RecordPerformance(p, n % 2 ? Source::Received : Source::File,
                                          n % 2 ? "CS1x" : "/banks/b" + std::to_string(n % 7),
                                          n % 128);
                }
            });
    }
    std::vector<std::int64_t> shown(TLibraryWindow& window) { return window.Model().MatchIds(); }
    QTemporaryDir dir;
    library::Library lib{dir.filePath("library.db").toStdString()};
};

TEST_F(LargeLibraryWindowTest, TheNewestPageShowsAtOnceAndTheWholeListWhenTheSearchAnswers) {
    TLibraryWindow window(lib);
    window.show();
    const std::vector<std::int64_t> all = lib.FindPerformances({});
    ASSERT_EQ(all.size(), std::size_t(Count));
    EXPECT_EQ(window.Model().rowCount(), library::LibraryModel::PageSize);
    EXPECT_EQ(window.Model().IdAt(0), all.front()) << "the newest first";
    ASSERT_TRUE(pumpUntil([&] { return !window.Searching(); }));
    EXPECT_EQ(shown(window), all);
}

TEST_F(LargeLibraryWindowTest, KeysTypedWithoutWaitingEndWithTheMatchesOfTheLast) {
    TLibraryWindow window(lib);
    window.show();
    ASSERT_TRUE(pumpUntil([&] { return !window.Searching(); }));
    for (const char* text : {"P", "P1", "P12", "P123"})
        window.ESearch->setText(text);
    EXPECT_TRUE(window.Searching());
    ASSERT_TRUE(pumpUntil([&] { return !window.Searching(); }));
    EXPECT_EQ(shown(window), lib.FindPerformances({"P123"}));
    EXPECT_EQ(window.Model().MatchCount(), 11) << "P123 and P1230..P1239";

    // The file a performance came from is searched too, and clearing shows all again.
    window.ESearch->setText("/banks/b3");
    ASSERT_TRUE(pumpUntil([&] { return !window.Searching(); }));
    EXPECT_EQ(shown(window), lib.FindPerformances({"/banks/b3"}));
    EXPECT_FALSE(shown(window).empty());
    window.ESearch->clear();
    ASSERT_TRUE(pumpUntil([&] { return !window.Searching(); }));
    EXPECT_EQ(window.Model().MatchCount(), Count);
}

TEST_F(LargeLibraryWindowTest, AnExplicitSearchHasAnsweredWhenItReturns) {
    TLibraryWindow window(lib);
    window.show();
    window.ESearch->setText("P12");
    window.ApplyFilter();
    EXPECT_FALSE(window.Searching());
    EXPECT_EQ(shown(window), lib.FindPerformances({"P12"}));

    // A source chosen is searched on the search's thread as well.
    window.ESearch->clear();
    window.CBSource->setCurrentIndex(2); // File
    ASSERT_TRUE(pumpUntil([&] { return !window.Searching(); }));
    EXPECT_EQ(shown(window), lib.FindPerformances({"", int(Source::File)}));
    EXPECT_EQ(window.Model().MatchCount(), (Count + 1) / 2);

    // Not understood: the message shows and the list stays.
    window.ESound->setText("no such thing");
    ASSERT_TRUE(pumpUntil([&] { return !window.Searching(); }));
    EXPECT_FALSE(window.LSoundProblem->isHidden());
    EXPECT_EQ(window.Model().MatchCount(), (Count + 1) / 2);
}

} // namespace
