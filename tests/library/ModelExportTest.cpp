// The library's table for the window (rows handed out in pages, filtered by one query) and
// the export of performances through the SysEx files.

#include "library/Export.h"
#include "library/LibraryModel.h"

#include "cs1x/PerformanceData.h"
#include "cs1x/files/SysExFiles.h"
#include "cs1x/transfer/DumpTransfer.h"
#include "smf/TSMF.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using library::Source;

// Both prefixes have four characters and 1000 + n has four digits for n below 1000, so all names
// are equally long and distinct: 1 gives "Odd 1001" and 2 gives "Even1002".
cs1x::TPerformanceImage numbered(int n) {
    cs1x::TBank bank{};
    cs1x::InitBankSlot(bank, 0);
    cs1x::TPerformanceImage p = bank[0];
    const std::string name = (n % 2 ? "Odd " : "Even") + std::to_string(1000 + n);
    for (std::size_t i = 0; i < cs1x::NameLength; ++i)
        cs1x::dataByte(p.Common, i) = static_cast<BYTE>(i < name.size() ? name[i] : ' ');
    return p;
}

class ModelExportTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Built from dir, so it must stay below it; it is also closed first, before the folder goes.
    library::Library lib{dir.filePath("library.db").toStdString()};
};

// MatchCount gives all matches at once, while rowCount grows by one page with each fetchMore. A
// view must therefore take the total from MatchCount.
TEST_F(ModelExportTest, RowsAreHandedOutInPagesAndTheFilterIsOneQuery) {
    lib.InTransaction([&] {
        for (int n = 0; n < 1000; ++n)
            lib.RecordPerformance(numbered(n), Source::Received, "CS1x", n % 128);
    });
    library::LibraryModel model(lib);
    EXPECT_EQ(model.MatchCount(), 1000);
    EXPECT_EQ(model.rowCount(), library::LibraryModel::PageSize);
    // The empty index stands for the root of the table, the only parent that has rows.
    ASSERT_TRUE(model.canFetchMore({}));
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 2 * library::LibraryModel::PageSize);
    // Newest first: the last recorded is the first row.
    EXPECT_EQ(model.data(model.index(0, library::LibraryModel::ColumnName)).toString(),
              QStringLiteral("Odd 1999"));
    EXPECT_EQ(model.data(model.index(0, library::LibraryModel::ColumnSource)).toString(),
              QStringLiteral("Received"));

    // A new query starts again from the first rows. Half of the 1000 entries have an even n; the
    // loop checks the rows fetched so far.
    model.SetQuery({"even"});
    EXPECT_EQ(model.MatchCount(), 500);
    for (int row = 0; row < model.rowCount(); ++row)
        ASSERT_TRUE(model.data(model.index(row, 0)).toString().startsWith("Even")) << row;
    model.SetQuery({"Odd 1001"});
    ASSERT_EQ(model.rowCount(), 1);
    // One match fits on the first page, so nothing is left to fetch, and EntryAt beyond it gives
    // an empty result.
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_EQ(model.EntryAt(0)->name, "Odd 1001");
    EXPECT_FALSE(model.EntryAt(1));
}

// Writes the same three performances to both kinds of file and loads them back through the
// program's own file code. What counts is that the performance data returns unchanged and in the
// same order, so DataOf is compared and not the whole images.
TEST_F(ModelExportTest, ExportedPerformancesOpenAgainFromSysExAndMidiFiles) {
    std::vector<library::PerformanceData> chosen;
    for (int n = 0; n < 3; ++n)
        chosen.push_back(library::DataOf(numbered(n)));
    for (const char* name : {"out.syx", "out.mid"}) {
        const std::string path = dir.filePath(name).toStdString();
        // Only the path is passed besides the data, so the kind of file has to follow from its
        // ending.
        library::ExportPerformances(chosen, path);
        cs1x::TransferView view;
        cs1x::FileView fileView;
        cs1x::DumpTransfer transfer(view);
        cs1x::TBank bank{};
        cs1x::TPerformanceImage current{};
        cs1x::TUtilityImage utility{};
        // The transfer works on storage it is pointed to. The three pointers must be set before
        // anything is loaded; the performances then arrive in bank.
        transfer.UserBank = &bank;
        transfer.EditBuffer = &current;
        transfer.UtilityImage = &utility;
        cs1x::SysExFiles files(transfer, fileView);
        auto smf = files.OpenSmfFile(cs1x::FileKindAll, path);
        ASSERT_TRUE(smf) << name;
        cs1x::FileItemLines lines;
        files.ListFileItems(*smf, cs1x::FileKindAll, lines);
        ASSERT_EQ(lines.size(), 3u) << name << ": three performances, no utility";
        // LoadFileItems goes by this selection, so it is cleared first and then set for just the
        // three items listed.
        transfer.Selected.fill(false);
        for (int p = 0; p < 3; ++p)
            transfer.Selected[std::size_t(p)] = true;
        files.LoadFileItems(*smf, cs1x::FileKindAll);
        for (std::size_t p = 0; p < 3; ++p)
            EXPECT_EQ(library::DataOf(bank[p]), chosen[p]) << name << " slot " << p;
    }
}

TEST_F(ModelExportTest, ExportRefusesNoneAndMoreThanABank) {
    const std::string path = dir.filePath("x.syx").toStdString();
    EXPECT_THROW(library::ExportPerformances({}, path), std::exception);
    // A bank has 128 slots, so 129 is the smallest number that is too many.
    std::vector<library::PerformanceData> many(129, library::DataOf(numbered(1)));
    EXPECT_THROW(library::ExportPerformances(many, path), std::exception);
    // Both refusals must come before the file is created, so that no empty or partial file is
    // left.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
}

} // namespace
