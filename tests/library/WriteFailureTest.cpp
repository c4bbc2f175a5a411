// Writes to the library that fail (a full disk: a file-size limit in a child process): nothing
// is dropped. What could not be written is kept in order with the time it came, the first
// failure of the run is told once, and everything is written once the disk has room again.

#include "library/Library.h"
#include "library/Recorder.h"

#include "cs1x/PerformanceData.h"
#include "support/FullDisk.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

using library::Library;
using library::Source;

cs1x::TPerformanceImage performance(const char* name) {
    cs1x::TBank bank{};
    cs1x::InitBankSlot(bank, 0);
    cs1x::TPerformanceImage p = bank[0];
    const std::string text = std::string(name) + std::string(cs1x::NameLength, ' ');
    for (std::size_t i = 0; i < cs1x::NameLength; ++i)
        cs1x::dataByte(p.Common, i) = static_cast<BYTE>(text[i]);
    return p;
}

TEST(WriteFailureTest, WhatCannotBeWrittenIsKeptToldOnceAndWrittenWhenThereIsRoomAgain) {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("Lorimbel.sqlite")).toStdString();
    {
        Library made(path);
        ASSERT_TRUE(made.IsOpen()) << made.Problem();
    }
    const cs1x::TPerformanceImage one = performance("One"), two = performance("Two"),
                                  three = performance("Three"), opened = performance("Opened");
    const cs1x::CarriedItem bank[] = {{0, &one, nullptr}, {1, &two, nullptr}, {2, &three, nullptr}};
    const cs1x::CarriedItem file[] = {{5, &opened, nullptr}};
    const cs1x::CarriedItem again[] = {{0, &one, nullptr}};

    // The disk is full from the start: the library opens and reads, but takes nothing.
    const std::string said = testing_support::onAFullDisk(0, [&] {
        Library lib(path);
        library::Recorder recorder(lib);
        std::vector<std::string> told;
        recorder.WriteFailed = [&told](const std::string& problem) { told.push_back(problem); };
        std::string log = lib.IsOpen() ? "open" : "off: " + lib.Problem();
        const auto state = [&] {
            return " | kept " + std::to_string(recorder.Kept()) + ", stored " +
                   std::to_string(lib.PerformanceCount()) + ", banks " +
                   std::to_string(lib.BankCount()) + ", told " + std::to_string(told.size());
        };
        recorder.Received(bank);
        recorder.Opened("/songs/opened.syx", file);
        const int sending[] = {0};
        recorder.SendStarting(sending);
        log += state();
        recorder.Flush(); // a retry while the disk is still full
        log += state();
        // The disk has room again.
        testing_support::setFileSizeLimit(RLIM_INFINITY);
        recorder.Flush();
        log += state();
        // A failure later in the run is not told again, and is written all the same.
        testing_support::setFileSizeLimit(0);
        recorder.Received(again);
        log += state();
        testing_support::setFileSizeLimit(RLIM_INFINITY);
        recorder.Flush();
        log += state();
        // The sightings in the order they came.
        const auto first = lib.PerformanceByHash(library::ContentHash(library::DataOf(one)));
        const auto seenOne = first ? lib.SightingsOf(first->id) : std::vector<library::Sighting>{};
        log += " | one seen " + std::to_string(seenOne.size()) + " times" +
               (seenOne.size() == 2 && seenOne[0].when < seenOne[1].when ? ", in order" : "");
        const auto overwrite = lib.LastOverwrite();
        log += overwrite && overwrite->entries.size() == 1 && overwrite->entries[0].first == 0
                   ? " | the send's snapshot kept"
                   : " | no snapshot";
        log += " | " + (told.empty() ? std::string("nothing told") : told.front());
        return log;
    });
    EXPECT_EQ(said, "open"
                    " | kept 3, stored 0, banks 0, told 1"
                    " | kept 3, stored 0, banks 0, told 1"
                    " | kept 0, stored 4, banks 2, told 1"
                    " | kept 1, stored 4, banks 2, told 1"
                    " | kept 0, stored 4, banks 2, told 1"
                    " | one seen 2 times, in order"
                    " | the send's snapshot kept"
                    " | disk I/O error Unable to fetch row");
    // Written for good: the next start finds it all.
    Library next(path);
    ASSERT_TRUE(next.IsOpen()) << next.Problem();
    EXPECT_EQ(next.PerformanceCount(), 4);
    EXPECT_EQ(next.BankCount(), 2) << "the bank received, and the synthesizer's snapshot";
}

// A connection that can only read (the file was read-only when it was opened; here the
// connection is made so) fails every write: before the next try the file is opened again, and a
// file that can be written now takes what was kept.
TEST(WriteFailureTest, ALibraryThatCouldOnlyBeReadIsOpenedAgainBeforeTheNextWrite) {
    QTemporaryDir dir;
    Library lib(dir.filePath(QStringLiteral("Lorimbel.sqlite")).toStdString());
    ASSERT_TRUE(lib.IsOpen()) << lib.Problem();
    const QStringList names = QSqlDatabase::connectionNames();
    ASSERT_EQ(names.size(), 1) << names.join(", ").toStdString();
    ASSERT_TRUE(QSqlQuery(QSqlDatabase::database(names.front()))
                    .exec(QStringLiteral("PRAGMA query_only = ON")));
    library::Recorder recorder(lib);
    std::vector<std::string> told;
    recorder.WriteFailed = [&told](const std::string& problem) { told.push_back(problem); };
    const cs1x::TPerformanceImage one = performance("One");
    const cs1x::CarriedItem items[] = {{0, &one, nullptr}};
    recorder.Received(items);
    EXPECT_EQ(recorder.Kept(), 1u);
    EXPECT_EQ(lib.PerformanceCount(), 0);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told.front(), "attempt to write a readonly database Unable to fetch row");
    recorder.Flush();
    EXPECT_EQ(recorder.Kept(), 0u);
    EXPECT_FALSE(recorder.Failing());
    EXPECT_EQ(lib.PerformanceCount(), 1);
}

} // namespace
