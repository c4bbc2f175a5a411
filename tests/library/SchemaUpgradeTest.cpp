// A library written by the previous schema (a fixture file, copied to a scratch folder first) is
// brought to this program's schema when it is opened: every performance, sighting, bank,
// utility and overwrite is there as before, and once the program's reader is set the search by
// sound finds its performances as it did; in the program that reading runs in the background
// while the library is in use. A file of a later schema is left as it is.

#include "library/search/SoundSearch.h"

#include "cs1x/LoadConstantTables.h"
#include "cs1x/PerformanceData.h"
#include "library/Library.h"
#include "library/LibraryModel.h"
#include "support/MidiTestSupport.h"
#include "windows/library/TLibraryWindow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using library::Library;
using library::Source;
using testing_support::pumpUntil;

constexpr std::int64_t T = 1700000000000; // the fixture's times are T plus a few seconds

class SchemaUpgradeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::int32_t code = 0;
        cs1x::LoadConstantTables(cs1x::ConstantTables, LORIMBEL_CONSTANT_DLL, code);
        ASSERT_FALSE(cs1x::ConstantTables.BaseVoiceList.empty()) << "the table file";
    }
    void SetUp() override {
        ASSERT_TRUE(QFile::copy(LORIMBEL_LIBRARY_FIXTURES "/schema2.sqlite", path()));
        QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
    }
    QString path() const { return dir.filePath("Lorimbel.sqlite"); }
    int fileVersion() {
        int version = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "version");
            db.setDatabaseName(path());
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("PRAGMA user_version")) && q.next())
                    version = q.value(0).toInt();
            }
        }
        QSqlDatabase::removeDatabase("version");
        return version;
    }
    static std::vector<std::string> names(Library& lib, const std::vector<std::int64_t>& ids) {
        std::vector<std::string> found;
        for (std::int64_t id : ids)
            found.push_back(lib.Performance(id)->name);
        return found;
    }
    QTemporaryDir dir;
};

TEST_F(SchemaUpgradeTest, EveryPerformanceSightingBankAndOverwriteIsKept) {
    Library lib(path().toStdString());
    ASSERT_TRUE(lib.IsOpen()) << lib.Problem();
    EXPECT_EQ(fileVersion(), Library::SchemaVersion);
    EXPECT_EQ(lib.PerformanceCount(), 5);
    EXPECT_EQ(lib.UtilityCount(), 1);
    EXPECT_EQ(lib.BankCount(), 2);

    // Newest sighting first.
    EXPECT_EQ(names(lib, lib.FindPerformances({})),
              (std::vector<std::string>{"Unread", "Flanger", "Hall", "Delay1", "Delay2"}));
    for (std::int64_t id = 1; id <= 5; ++id) {
        const auto entry = lib.Performance(id);
        ASSERT_TRUE(entry) << id;
        EXPECT_EQ(entry->hash, library::ContentHash(entry->data)) << entry->name;
        EXPECT_EQ(entry->category, "--");
    }

    struct Seen {
        std::int64_t performance;
        std::vector<library::Sighting> sightings;
    };
    const Seen seen[] = {
        {1,
         {{T, Source::Received, "CS1x", 0},
          {T + 10000, Source::File, "/home/user/banks/Pads.syx", -1}}},
        {2, {{T + 1000, Source::Received, "CS1x", 1}}},
        {3,
         {{T + 2000, Source::Received, "CS1x", 2},
          {T + 11000, Source::File, "/home/user/banks/Pads.syx", -1}}},
        {4, {{T + 3000, Source::Received, "CS1x", 3}, {T + 21000, Source::Sent, "CS1x", 0}}},
        {5,
         {{T + 12000, Source::BankCompiler, "Bank Compiler", 7},
          {T + 22000, Source::Sent, "CS1x", 1}}},
    };
    for (const Seen& s : seen) {
        const auto got = lib.SightingsOf(s.performance);
        ASSERT_EQ(got.size(), s.sightings.size()) << s.performance;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].when, s.sightings[i].when) << s.performance << " " << i;
            EXPECT_EQ(got[i].source, s.sightings[i].source) << s.performance << " " << i;
            EXPECT_EQ(got[i].text, s.sightings[i].text) << s.performance << " " << i;
            EXPECT_EQ(got[i].slot, s.sightings[i].slot) << s.performance << " " << i;
        }
    }
    using Slots = std::vector<std::pair<int, std::int64_t>>;
    EXPECT_EQ(lib.BankSlots(1), (Slots{{0, 1}, {1, 2}, {2, 3}, {3, 4}}));
    EXPECT_EQ(lib.BankSlots(2), (Slots{{0, 1}, {1, 2}}));
    EXPECT_EQ(library::PerformanceName(*lib.LastOnSynthesizer(0)), "Flanger");
    EXPECT_EQ(library::PerformanceName(*lib.LastOnSynthesizer(1)), "Unread");
    EXPECT_EQ(library::PerformanceName(*lib.LastOnSynthesizer(2)), "Hall");

    // The overwrites, latest first: the save over Leads.syx, then (the one over Pads.syx was
    // undone) what slots 1 and 2 held before the send.
    auto last = lib.LastOverwrite();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->target, library::Overwrite::Target::File);
    EXPECT_EQ(last->path, "/home/user/banks/Leads.syx");
    EXPECT_EQ(last->when, T + 31000);
    EXPECT_EQ(last->contents, (std::vector<BYTE>{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    lib.MarkUndone(last->id);
    last = lib.LastOverwrite();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->target, library::Overwrite::Target::Synthesizer);
    ASSERT_EQ(last->entries.size(), 2u);
    EXPECT_EQ(last->entries[0].first, 0);
    EXPECT_EQ(library::PerformanceName(last->entries[0].second), "Delay1");
    EXPECT_EQ(last->entries[1].first, 1);
    EXPECT_EQ(library::PerformanceName(last->entries[1].second), "Delay2");
    lib.MarkUndone(last->id);
    EXPECT_FALSE(lib.LastOverwrite()) << "the save over Pads.syx stays undone";
}

TEST_F(SchemaUpgradeTest, TheSearchBySoundFindsWhatItFoundBefore) {
    Library lib(path().toStdString());
    ASSERT_TRUE(lib.IsOpen()) << lib.Problem();
    lib.SetParameterReader(library::SoundParameterReader(cs1x::ConstantTables));
    const library::SoundQuery query(cs1x::ConstantTables);
    struct Row {
        const char* sound;
        std::vector<std::string> hits; // newest sighting first
    };
    const Row rows[] = {
        {"variation type = Delay L,C,R", {"Delay1", "Delay2"}},
        {"variation type = Flanger1", {"Unread", "Flanger"}},
        {"arpeggiator off", {"Unread", "Delay1"}},
        {"layer 1 cutoff < 40", {"Unread", "Flanger", "Hall", "Delay1"}},
        {"layer 1 cutoff = -34 and arpeggiator off", {"Unread"}},
        {"arpeggiator = hold", {"Hall"}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(names(lib, lib.FindPerformances({}, query.Parse(r.sound))), r.hits) << r.sound;
    // Opened again, nothing is read twice and the answers stay.
    Library again(path().toStdString());
    again.SetParameterReader(library::SoundParameterReader(cs1x::ConstantTables));
    for (const Row& r : rows)
        EXPECT_EQ(names(again, again.FindPerformances({}, query.Parse(r.sound))), r.hits)
            << r.sound;
}

TEST_F(SchemaUpgradeTest, AFileOfALaterSchemaIsLeftAsItIs) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "later");
        db.setDatabaseName(path());
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(QSqlQuery(db).exec(
            QStringLiteral("PRAGMA user_version = %1").arg(Library::SchemaVersion + 1)));
    }
    QSqlDatabase::removeDatabase("later");
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    {
        Library lib(path().toStdString());
        EXPECT_FALSE(lib.IsOpen());
        EXPECT_NE(lib.Problem().find("later version"), std::string::npos) << lib.Problem();
        EXPECT_TRUE(lib.DamagedCopy().empty());
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before) << "not a byte changed";
    EXPECT_EQ(fileVersion(), Library::SchemaVersion + 1);
}

} // namespace

namespace {

// The program opens the library in the background; the parameters of an upgraded one are read
// on a thread of their own after it is open, while it is in use and the Library window shows
// how far that is. Here the reading waits at its first performance until the test lets it go.
TEST_F(SchemaUpgradeTest, TheParametersAreReadInTheBackgroundWhileTheLibraryIsInUse) {
    std::mutex mutex;
    std::condition_variable cv;
    bool go = false;
    const auto windowThread = std::this_thread::get_id();
    const library::ParameterReader sound = library::SoundParameterReader(cs1x::ConstantTables);
    const library::ParameterReader reader = [&](const cs1x::TPerformanceImage& image) {
        if (std::this_thread::get_id() != windowThread) {
            std::unique_lock lock(mutex);
            cv.wait(lock, [&] { return go; });
        }
        return sound(image);
    };
    const auto release = [&] {
        {
            std::lock_guard lock(mutex);
            go = true;
        }
        cv.notify_all();
    };
    bool ready = false;
    Library lib(path().toStdString(), Library::InBackground{}, {}, reader, [&] { ready = true; });
    ASSERT_TRUE(pumpUntil([&] { return ready; }));
    ASSERT_TRUE(lib.IsOpen()) << lib.Problem();
    EXPECT_EQ(fileVersion(), Library::SchemaVersion);
    EXPECT_TRUE(lib.ParameterReading().running);
    // Counted on the reading's own thread.
    ASSERT_TRUE(pumpUntil([&] { return lib.ParameterReading().total == 5; }));
    EXPECT_EQ(lib.ParameterReading().done, 0);

    // In use meanwhile: what comes in is written (its parameters read at once), and found.
    const library::SoundQuery query(cs1x::ConstantTables);
    cs1x::TPerformanceImage image = library::ImageOf(lib.Performance(4)->data);
    cs1x::dataByte(image.Common, 0) = 'N';
    const std::int64_t added = lib.RecordPerformance(image, Source::Received, "CS1x", 9);
    ASSERT_NE(added, 0) << lib.WriteProblem();
    EXPECT_EQ(names(lib, lib.FindPerformances({}, query.Parse("variation type = Flanger1"))),
              std::vector<std::string>{"Nlanger"});
    TLibraryWindow window(lib);
    window.show();
    EXPECT_FALSE(window.LReading->isHidden());
    EXPECT_TRUE(window.LReading->text().contains("0 of 5"))
        << window.LReading->text().toStdString();
    window.ESound->setText("variation type = Flanger1");
    window.ApplyFilter();
    EXPECT_EQ(window.Model().MatchCount(), 1);

    release();
    ASSERT_TRUE(pumpUntil([&] { return !lib.ParameterReading().running; }));
    EXPECT_EQ(lib.ParameterReading().done, 5);
    EXPECT_EQ(lib.ParametersToRead(), 0);
    // The window sees the end and searches again.
    ASSERT_TRUE(pumpUntil([&] { return window.LReading->isHidden(); }));
    EXPECT_EQ(window.Model().MatchCount(), 3);
    EXPECT_EQ(names(lib, lib.FindPerformances({}, query.Parse("variation type = Flanger1"))),
              (std::vector<std::string>{"Nlanger", "Unread", "Flanger"}));
}

} // namespace
