// Opening the library in the background: the file is checked on a thread of its own while the
// window thread goes on; a file that another program holds locked is waited for and then
// opened, never set aside, and left where it is when the lock stays; only a damaged file is
// set aside; what comes in while the library opens is kept and written once it is ready.

#include "cs1x/PerformanceData.h"
#include "cs1x/files/ReplacingFile.h"
#include "library/Library.h"
#include "library/Recorder.h"
#include "platform/ui/Dialogs.h"
#include "shell/ProgramLibrary.h"
#include "support/LibraryReady.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

using library::Library;
using library::Source;
using testing_support::pumpUntil;
using namespace std::chrono_literals;

cs1x::TPerformanceImage performance(const char* name) {
    cs1x::TBank bank{};
    cs1x::InitBankSlot(bank, 0);
    cs1x::TPerformanceImage p = bank[0];
    const std::string text = std::string(name) + std::string(cs1x::NameLength, ' ');
    for (std::size_t i = 0; i < cs1x::NameLength; ++i)
        cs1x::dataByte(p.Common, i) = static_cast<BYTE>(text[i]);
    return p;
}

std::string contents(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Another program's connection to the library that holds it locked until released.
class Locker {
public:
    explicit Locker(const std::string& path) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name());
        db.setDatabaseName(QString::fromStdString(path));
        m_locked = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    ~Locker() {
        Release();
        QSqlDatabase::removeDatabase(name());
    }
    Locker(const Locker&) = delete;
    Locker& operator=(const Locker&) = delete;

    bool Locked() const { return m_locked; }
    void Release() {
        if (!m_locked)
            return;
        QSqlDatabase db = QSqlDatabase::database(name());
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        db.close();
        m_locked = false;
    }

private:
    static QString name() { return QStringLiteral("another program"); }
    bool m_locked = false;
};

class LibraryOpeningTest : public testing::Test {
protected:
    // A library that holds one performance, "Kept".
    void makeLibrary() {
        Library lib(path);
        ASSERT_TRUE(lib.IsOpen()) << lib.Problem();
        ASSERT_NE(lib.RecordPerformance(performance("Kept"), Source::File, "/kept.syx", 0), 0);
    }
    // The files in the library's folder besides the library.
    QStringList others() const {
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("Lorimbel.sqlite"));
        names.removeAll(QStringLiteral("Lorimbel.sqlite-journal"));
        return names;
    }

    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("Lorimbel.sqlite")).toStdString();
};

// What the opening in the background comes to for each kind of file: only damage sets a file
// aside; a lock that stays leaves it where it is, as it is.
TEST_F(LibraryOpeningTest, OnlyADamagedFileIsSetAsideAndALockThatStaysIsNoDamage) {
    struct Row {
        const char* what;
        std::optional<std::string> replaced; // the file's contents instead of the library
        bool locked;
        Library::State state;
        const char* problem;
        bool setAside;
    };
    const Row rows[] = {
        {"an intact library", std::nullopt, false, Library::State::Open, "", false},
        {"a library another program keeps locked", std::nullopt, true, Library::State::Off,
         "Another program holds the library file locked, and it stayed locked for 0 seconds. The "
         "file is left as it is; the next start opens it again.",
         false},
        {"a file that is no database", std::string(8192, 'x'), false, Library::State::Off,
         "The library file is damaged: file is not a database Unable to execute statement", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        makeLibrary();
        if (row.replaced)
            std::ofstream(path, std::ios::binary | std::ios::trunc) << *row.replaced;
        const std::string before = contents(path);
        Locker other(path);
        if (row.locked)
            ASSERT_TRUE(other.Locked());
        else
            other.Release();
        bool ready = false;
        Library lib(path, Library::InBackground{}, {.lockWait = 0ms}, nullptr,
                    [&ready] { ready = true; });
        ASSERT_TRUE(pumpUntil([&ready] { return ready; }, 20000));
        EXPECT_EQ(lib.CurrentState(), row.state);
        EXPECT_EQ(lib.Problem(), row.problem);
        EXPECT_EQ(lib.Locked(), row.locked);
        EXPECT_EQ(!lib.DamagedCopy().empty(), row.setAside);
        if (row.setAside) {
            EXPECT_TRUE(contents(lib.DamagedCopy()) == before) << "the damaged file is kept whole";
            EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
        } else {
            EXPECT_EQ(others().join(", ").toStdString(), "") << "nothing set aside";
            EXPECT_TRUE(contents(path) == before) << "the file was changed";
        }
        other.Release();
        if (row.state == Library::State::Open) {
            EXPECT_EQ(lib.PerformanceCount(), 1);
        } else if (!row.setAside) {
            // The next start opens it, with all it held.
            Library again(path);
            ASSERT_TRUE(again.IsOpen()) << again.Problem();
            EXPECT_EQ(again.PerformanceCount(), 1);
        }
        QFile::remove(QString::fromStdString(path));
        for (const QString& name : others())
            QFile::remove(dir.filePath(name));
    }
}

// The program's library while another program holds the file locked: the program goes on
// (the constructor returns with the lock still held), what is received and saved meanwhile is
// kept, and once the lock goes the library opens with what it had and what came meanwhile.
TEST_F(LibraryOpeningTest, WhileTheLibraryIsLockedTheProgramGoesOnAndKeepsWhatComes) {
    makeLibrary();
    platform::ui::DialogScript dialogs;
    Locker other(path);
    ASSERT_TRUE(other.Locked());
    QTemporaryDir files;
    const std::string file = files.filePath(QStringLiteral("bank.syx")).toStdString();
    std::ofstream(file, std::ios::binary) << "before";

    // A wait far longer than the test: only the release ends it.
    shell::ProgramLibrary library(path, nullptr, {.lockWait = 24h});
    EXPECT_FALSE(library.Ready()) << "the file was opened on the window thread";
    const auto received = performance("Received");
    const cs1x::CarriedItem items[] = {{3, &received, nullptr}};
    const std::int64_t cameAt = QDateTime::currentMSecsSinceEpoch();
    library.Recorder().Received(items);
    {
        cs1x::ReplacingFile save(file);
        ASSERT_TRUE(save.created() && save.write("after", 5) && save.replaceTarget());
    }
    EXPECT_EQ(library.Recorder().Kept(), 2u);
    EXPECT_EQ(library.UndoLastOverwrite(),
              "The library is still being opened; try again in a moment.");
    EXPECT_EQ(contents(file), "after");

    ASSERT_TRUE(pumpUntil([&] { return library.Library().WaitingForLock(); }, 20000));
    EXPECT_FALSE(library.Ready());
    // The clock moves on before the lock goes, so a time of writing tells from the time it came.
    ASSERT_TRUE(pumpUntil([&] { return QDateTime::currentMSecsSinceEpoch() > cameAt + 5; }));
    const std::int64_t releasedAt = QDateTime::currentMSecsSinceEpoch();
    other.Release();
    ASSERT_TRUE(testing_support::waitForLibrary(library));
    library::Library& lib = library.Library();
    ASSERT_TRUE(lib.IsOpen()) << lib.Problem();
    EXPECT_EQ(others().join(", ").toStdString(), "") << "nothing set aside";
    EXPECT_EQ(library.Recorder().Kept(), 0u);
    EXPECT_EQ(lib.PerformanceCount(), 2) << "what it had and what came meanwhile";
    const auto entry = lib.PerformanceByHash(library::ContentHash(library::DataOf(received)));
    ASSERT_TRUE(entry);
    const auto seen = lib.SightingsOf(entry->id);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].slot, 3);
    EXPECT_GE(seen[0].when, cameAt);
    EXPECT_LT(seen[0].when, releasedAt) << "kept with the time it came, not a later one";
    // The save made meanwhile can be undone.
    library.UndoLastOverwrite();
    EXPECT_EQ(contents(file), "before");
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

} // namespace
