// The library database on its own: a performance stored once with a sighting each time it is
// seen, banks in order, the synthesizer's last known entries, overwrites, searching, duplicates,
// and a database that cannot be opened or is damaged.

#include "library/Library.h"

#include "cs1x/BulkDump.h"
#include "cs1x/PerformanceData.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using library::Library;
using library::Source;

// Starts from an initialised bank slot, so two images made here differ only in the name, the
// category and the program of layer 1. The tests on equal content and on duplicates rely on that.
cs1x::TPerformanceImage named(const char* name, BYTE category = 3, BYTE voice = 0) {
    cs1x::TBank bank{};
    cs1x::InitBankSlot(bank, 0);
    cs1x::TPerformanceImage p = bank[0];
    // The added spaces make the text at least NameLength long, so the loop cannot read past its
    // end: "A" is filled up with spaces, and a longer name is cut.
    const std::string text = std::string(name) + std::string(cs1x::NameLength, ' ');
    for (std::size_t i = 0; i < cs1x::NameLength; ++i)
        cs1x::dataByte(p.Common, i) = static_cast<BYTE>(text[i]);
    cs1x::dataByte(p.Common, cs1x::CommonCategory) = category;
    cs1x::dataByte(p.layer(1), cs1x::LayerProgram) = voice;
    return p;
}

// Googletest makes a new fixture for each test, so each one starts with an empty temporary folder.
class LibraryTest : public ::testing::Test {
protected:
    // The lib subfolder is not there at the start. A test that opens a library here also checks
    // that the missing folder gets created; tests that need something in it first call mkpath
    // themselves.
    std::string path() const {
        return dir.filePath(QStringLiteral("lib/library.db")).toStdString();
    }
    QTemporaryDir dir;
};

// Identity comes from the content alone: the second call passes another source, text and slot and
// still gets the first id back, with one more sighting. Only the performance with another name
// raises the count to 2.
TEST_F(LibraryTest, TheSamePerformanceIsStoredOnceWithASightingEachTimeWhateverItsSlot) {
    Library lib(path());
    ASSERT_TRUE(lib.IsOpen()) << lib.Problem();
    auto a = named("Strings1");
    // The same data sent with other headers (slot, device) is the same performance.
    auto b = a;
    cs1x::BuildBulkDump(cs1x::AddressUser, 0, cs1x::LowCommon, 17, b.Common, 5);
    const auto id = lib.RecordPerformance(a, Source::Received, "CS1x", 3);
    EXPECT_EQ(lib.RecordPerformance(b, Source::File, "/x/y.syx", 17), id);
    const auto other = lib.RecordPerformance(named("Brass 2"), Source::Sent, "CS1x", 4);
    EXPECT_NE(other, id);
    EXPECT_EQ(lib.PerformanceCount(), 2);

    const auto seen = lib.SightingsOf(id);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].source, Source::Received);
    EXPECT_EQ(seen[0].slot, 3);
    EXPECT_EQ(seen[1].source, Source::File);
    EXPECT_EQ(seen[1].text, "/x/y.syx");
    // Strictly less: two sightings recorded one right after the other must still get different
    // times, or the newest could not be told apart.
    EXPECT_LT(seen[0].when, seen[1].when);

    const auto entry = lib.Performance(id);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "Strings1");
    // The image holds the category as a number, 3 by default in named(); the entry gives it as the
    // abbreviation at that index.
    EXPECT_EQ(entry->category, cs1x::CategoryAbbrev[3]);
    EXPECT_EQ(entry->hash, library::ContentHash(library::DataOf(a)));
    EXPECT_EQ(entry->data, library::DataOf(a));
    // The later Sent sighting belongs to the other performance, so this entry's last source is
    // still File.
    EXPECT_EQ(entry->lastSource, Source::File);
}

// The inner scope destroys the first library before the second opens the same file, so what is
// read back must come from the disk. The two spaces inside the name must survive as well, since
// the whole data is compared.
TEST_F(LibraryTest, DataSurvivesTheRoundTripThroughAnImageAndTheFile) {
    auto p = named("Pad  Air", 7, 42);
    {
        Library lib(path());
        lib.RecordPerformance(p, Source::Received, "CS1x", 9);
        lib.RecordUtility(cs1x::TUtilityImage{}, Source::Received, "CS1x");
    }
    Library again(path());
    ASSERT_TRUE(again.IsOpen()) << again.Problem();
    EXPECT_EQ(again.UtilityCount(), 1);
    auto back = again.LastOnSynthesizer(9);
    ASSERT_TRUE(back);
    EXPECT_EQ(library::DataOf(*back), library::DataOf(p));
    // A slot with no sighting gives an empty result, not an initialised performance.
    EXPECT_FALSE(again.LastOnSynthesizer(10));
}

// All three sightings name slot 5. The one from a file is newer than "Old" but says nothing about
// the synthesizer, so it is passed over; the Sent one then replaces "Old".
TEST_F(LibraryTest, TheSynthesizerHoldsWhatWasLastReceivedOrSentNotWhatAFileHad) {
    Library lib(path());
    lib.RecordPerformance(named("Old"), Source::Received, "CS1x", 5);
    lib.RecordPerformance(named("FromFile"), Source::File, "a.syx", 5);
    EXPECT_EQ(library::PerformanceName(*lib.LastOnSynthesizer(5)), "Old");
    lib.RecordPerformance(named("Sent"), Source::Sent, "CS1x", 5);
    EXPECT_EQ(library::PerformanceName(*lib.LastOnSynthesizer(5)), "Sent");
}

TEST_F(LibraryTest, BanksKeepTheirOrderAndOverwritesAreUndoneNewestFirst) {
    Library lib(path());
    const auto a = lib.RecordPerformance(named("A"), Source::Received, "CS1x", 2);
    const auto b = lib.RecordPerformance(named("B"), Source::Received, "CS1x", 0);
    const std::pair<int, std::int64_t> entries[] = {{2, a}, {0, b}};
    const auto bank = lib.RecordBank(Source::Received, "CS1x", entries);
    EXPECT_EQ(lib.BankSlots(bank), (std::vector<std::pair<int, std::int64_t>>{{2, a}, {0, b}}));

    EXPECT_FALSE(lib.LastOverwrite());
    // Slot 7 was never seen: only the known entries are kept.
    const int sending[] = {0, 2, 7};
    ASSERT_EQ(lib.NoteSynthesizerOverwrite(sending), Library::Noted::Written);
    const BYTE old[] = {1, 2, 3};
    ASSERT_TRUE(lib.NoteFileOverwrite("/tmp/some file.syx", old));

    auto last = lib.LastOverwrite();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->target, library::Overwrite::Target::File);
    EXPECT_EQ(last->path, "/tmp/some file.syx");
    EXPECT_EQ(last->contents, (std::vector<BYTE>{1, 2, 3}));
    lib.MarkUndone(last->id);

    last = lib.LastOverwrite();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->target, library::Overwrite::Target::Synthesizer);
    ASSERT_EQ(last->entries.size(), 2u);
    EXPECT_EQ(last->entries[0].first, 0);
    EXPECT_EQ(library::PerformanceName(last->entries[0].second), "B");
    EXPECT_EQ(last->entries[1].first, 2);
    EXPECT_EQ(library::PerformanceName(last->entries[1].second), "A");
    lib.MarkUndone(last->id);
    EXPECT_FALSE(lib.LastOverwrite());

    const int unknown[] = {99};
    EXPECT_EQ(lib.NoteSynthesizerOverwrite(unknown), Library::Noted::NothingKnown);
}

// Each of the three entries can be found by something the others lack: its name, its category, its
// file path or its quote characters. A search that matches too much therefore shows up as extra
// ids.
TEST_F(LibraryTest, SearchMatchesNameCategorySourceAndTimeWithTheTextTakenLiterally) {
    Library lib(path());
    const auto strings = lib.RecordPerformance(named("Strings", 3), Source::Received, "CS1x", 0);
    const auto brass = lib.RecordPerformance(named("Brass", 4), Source::File, "/m/50%_off.syx", -1);
    const auto quote = lib.RecordPerformance(named("O'Neil\"", 5), Source::Sent, "CS1x", 1);
    using Q = Library::Query;
    EXPECT_EQ(lib.FindPerformances(Q{}).size(), 3u);
    // Newest sighting first.
    EXPECT_EQ(lib.FindPerformances(Q{}).front(), quote);
    // Lower case finds "Strings", so the case of letters does not matter.
    EXPECT_EQ(lib.FindPerformances(Q{"strin"}), std::vector<std::int64_t>{strings});
    EXPECT_EQ(lib.FindPerformances(Q{cs1x::CategoryAbbrev[4]}), std::vector<std::int64_t>{brass});
    EXPECT_EQ(lib.FindPerformances(Q{"50%_"}), std::vector<std::int64_t>{brass});
    // In an SQL LIKE pattern, _ stands for one character and % for any run of them, so an
    // unescaped "5_%" would match "50%_off.syx". Taken literally it occurs nowhere.
    EXPECT_TRUE(lib.FindPerformances(Q{"5_%"}).empty());
    EXPECT_EQ(lib.FindPerformances(Q{"O'Neil\""}), std::vector<std::int64_t>{quote});
    // The quote must stay part of the search text and not end an SQL string. The count on the next
    // line shows that the table and its three rows are still there.
    EXPECT_TRUE(lib.FindPerformances(Q{"'; DROP TABLE performances; --"}).empty());
    EXPECT_EQ(lib.PerformanceCount(), 3);
    EXPECT_EQ(lib.FindPerformances(Q{"", static_cast<int>(Source::File)}),
              std::vector<std::int64_t>{brass});
    const auto when = lib.SightingsOf(brass).at(0).when;
    // Both ends of the time range are inclusive: with both set to the time of the brass sighting,
    // that entry is still found. The other two have times of their own and fall outside.
    EXPECT_EQ(lib.FindPerformances(Q{"", 0, when, when}), std::vector<std::int64_t>{brass});
}

// The Lead pair shares a name but has programs 10 and 11, so it is listed by name only. Bass and
// Bass Two share category 2 and program 20 and differ in name alone, so they are listed by sound
// only. "Alone" has no partner and must be in neither list.
TEST_F(LibraryTest, DuplicatesAreTheSameNameWithOtherContentAndTheSameSoundUnderOtherNames) {
    Library lib(path());
    const auto a1 = lib.RecordPerformance(named("Lead", 1, 10), Source::Received, "CS1x", 0);
    const auto a2 = lib.RecordPerformance(named("Lead", 1, 11), Source::Received, "CS1x", 1);
    const auto b1 = lib.RecordPerformance(named("Bass", 2, 20), Source::Received, "CS1x", 2);
    const auto b2 = lib.RecordPerformance(named("Bass Two", 2, 20), Source::Received, "CS1x", 3);
    lib.RecordPerformance(named("Alone", 2, 30), Source::Received, "CS1x", 4);
    EXPECT_EQ(lib.SameNameDifferentContent(), (std::vector<std::vector<std::int64_t>>{{a1, a2}}));
    EXPECT_EQ(lib.SameSoundDifferentName(), (std::vector<std::vector<std::int64_t>>{{b1, b2}}));
}

TEST_F(LibraryTest, ADamagedFileIsMovedAsideUntouchedAndTheLibraryIsOff) {
    QDir().mkpath(dir.filePath(QStringLiteral("lib")));
    const QByteArray garbage(8192, 'x');
    {
        // The scope closes the file, and so writes out its buffer, before the library opens it.
        QFile f(QString::fromStdString(path()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    Library lib(path());
    EXPECT_FALSE(lib.IsOpen());
    EXPECT_FALSE(lib.Problem().empty());
    ASSERT_FALSE(lib.DamagedCopy().empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path())));
    QFile aside(QString::fromStdString(lib.DamagedCopy()));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    // The copy must equal the original byte for byte, so that whatever can be rescued from a
    // damaged file is still in it.
    EXPECT_EQ(aside.readAll(), garbage);
    // Off: every call does nothing.
    EXPECT_EQ(lib.RecordPerformance(named("X"), Source::Received, "CS1x", 0), 0);
    EXPECT_EQ(lib.PerformanceCount(), 0);
    EXPECT_FALSE(lib.LastOverwrite());
}

TEST_F(LibraryTest, AFolderThatCannotBeWrittenLeavesTheLibraryOffAndCreatesNothing) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const QString folder = dir.filePath(QStringLiteral("ro"));
    QDir().mkpath(folder);
    // 0555 removes the write permission but keeps reading and entering, so the library can look
    // into the folder but cannot create its file there.
    chmod(folder.toLocal8Bit().constData(), 0555);
    Library lib((folder + QStringLiteral("/library.db")).toStdString());
    EXPECT_FALSE(lib.IsOpen());
    EXPECT_FALSE(lib.Problem().empty());
    // Neither a database nor a moved copy may be left behind.
    EXPECT_TRUE(QDir(folder).isEmpty());
    // Deleting the contents of a folder needs write permission on it, so this is given back before
    // the temporary folder is cleaned up.
    chmod(folder.toLocal8Bit().constData(), 0755);
}

TEST_F(LibraryTest, AFileThatCannotBeOpenedLeavesTheLibraryOff) {
    // A folder where the file should be: SQLite cannot open it, and nothing is moved.
    QDir().mkpath(QString::fromStdString(path()));
    Library lib(path());
    EXPECT_FALSE(lib.IsOpen());
    EXPECT_FALSE(lib.Problem().empty());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path())).isDir());
}

// The first library creates a valid database, so the version number is the only thing that can
// make the second one refuse it.
TEST_F(LibraryTest, ADatabaseOfALaterSchemaIsLeftAlone) {
    {
        Library lib(path());
        ASSERT_TRUE(lib.IsOpen());
    }
    {
        // A connection of its own under another name, used only to change the file behind the
        // library's back. The scope ends before removeDatabase, because Qt requires that no
        // QSqlDatabase object still uses a connection when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "raise");
        db.setDatabaseName(QString::fromStdString(path()));
        ASSERT_TRUE(db.open());
        // SQLite keeps user_version in the file's header for the application and gives it no
        // meaning itself.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version = 99"));
        db.close();
    }
    QSqlDatabase::removeDatabase("raise");
    Library lib(path());
    EXPECT_FALSE(lib.IsOpen());
    EXPECT_NE(lib.Problem().find("later version"), std::string::npos);
    // A newer schema is not damage, so the file is not moved aside.
    EXPECT_TRUE(lib.DamagedCopy().empty());
}

} // namespace
