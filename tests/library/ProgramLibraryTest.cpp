// The program's library: the file it uses, the one report when it cannot be used, and the
// undo of a save over a file through the program's hook on every save.

#include "shell/ProgramLibrary.h"

#include "cs1x/files/ReplacingFile.h"
#include "library/Library.h"
#include "platform/ProfileFile.h"
#include "platform/ui/Dialogs.h"
#include "shell/SettingsRecord.h"
#include "support/LibraryReady.h"
#include "support/ProgramParts.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

using testing_support::ScopedEnv;

// A file that cannot be opened reads as an empty string.
std::string contents(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Saves through ReplacingFile, whose hook the program's library uses. The chain stops at the first
// failure, so the target is replaced only after all the bytes were written.
bool save(const std::string& path, const std::string& text) {
    cs1x::ReplacingFile file(path);
    return file.created() && file.write(text.data(), text.size()) && file.replaceTarget();
}

TEST(ProgramLibraryTest, TheFileLiesBesideANamedSettingsFileUnlessItIsNamedItself) {
    testing_support::ScratchSettings settings;
    ASSERT_TRUE(settings.valid());
    EXPECT_EQ(shell::libraryFilePath(),
              QDir(settings.folder()).filePath("Lorimbel.sqlite").toStdString());
    // The variable wins over the settings folder, which is still in force here.
    ScopedEnv named("LORIMBEL_LIBRARY", "/some/where/else.sqlite");
    EXPECT_EQ(shell::libraryFilePath(), "/some/where/else.sqlite");
}

TEST(ProgramLibraryTest, ADamagedLibraryIsReportedWithWhereItWasKeptAndSavesStillWork) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("Lorimbel.sqlite").toStdString();
    std::ofstream(path, std::ios::binary) << std::string(4096, '\x5a');
    platform::ui::DialogScript dialogs;
    shell::ProgramLibrary library(path, nullptr);
    ASSERT_TRUE(testing_support::waitForLibrary(library));
    EXPECT_FALSE(library.Library().IsOpen());
    const std::string text = library.ProblemText();
    EXPECT_NE(text.find("works on without it"), std::string::npos) << text;
    // Told once, when the opening has ended.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !dialogs.boxes.empty(); }));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, text);
    EXPECT_NE(text.find(library.Library().DamagedCopy()), std::string::npos) << text;
    EXPECT_EQ(contents(library.Library().DamagedCopy()), std::string(4096, '\x5a'));
    const std::string file = dir.filePath("a.syx").toStdString();
    ASSERT_TRUE(save(file, "one"));
    ASSERT_TRUE(save(file, "two"));
    EXPECT_EQ(contents(file), "two");
    EXPECT_FALSE(library.UndoLastOverwrite().empty());
    EXPECT_EQ(contents(file), "two");
}

TEST(ProgramLibraryTest, EverySaveOverAFileCanBeUndoneWhileTheLibraryIsOpen) {
    QTemporaryDir dir;
    const std::string file = dir.filePath("bank.syx").toStdString();
    ASSERT_TRUE(save(file, "before"));
    {
        shell::ProgramLibrary library(dir.filePath("Lorimbel.sqlite").toStdString(), nullptr);
        ASSERT_TRUE(testing_support::waitForLibrary(library));
        ASSERT_TRUE(library.ProblemText().empty()) << library.ProblemText();
        ASSERT_TRUE(save(file, "after"));
        const std::string text = library.UndoLastOverwrite();
        EXPECT_EQ(contents(file), "before") << text;
    }
    // Without the program's library the saves are not watched.
    EXPECT_FALSE(cs1x::ReplacingFile::BeforeReplace);
    EXPECT_EQ(shell::programLibrary(), nullptr);
}

TEST(LibrarySettingsTest, VerifyBankSendsIsOnByDefaultAndWrittenInItsSectionOnlyWhenOff) {
    // One case: the settings text, the value it must read as, the value then given to collect, and
    // the text expected in the new file, where no value means that the key is absent.
    struct Row {
        const char* file;
        bool read;
        bool given;
        std::optional<std::string> written;
    };
    // Any number but 0 reads as on, so 7 does, and on is not written back. In the last row the
    // lower case names are not recognised: its 0 is ignored and the default stays.
    const Row rows[] = {
        {"", true, true, std::nullopt},
        {"[Library]\nVerifyBankSends=0\n", false, false, "0"},
        {"[Library]\nVerifyBankSends=7\n", true, true, std::nullopt},
        {"[library]\nverifybanksends=0\n", false, true, std::nullopt},
    };
    for (const Row& row : rows) {
        // The name is never opened here, as the text comes from memory.
        platform::ProfileFile file("unused.ini");
        file.loadText(row.file);
        shell::SettingsRecord record;
        record.read(file);
        EXPECT_EQ(record.VerifyBankSends.value, row.read) << row.file;
        record.VerifyBankSends.collect(row.given);
        // A fresh file, so a Library section in it can only come from write() and not from the
        // text that was read.
        platform::ProfileFile out("unused.ini");
        record.write(out);
        EXPECT_EQ(out.value("Library", "VerifyBankSends"), row.written) << row.file;
        // The other sections do not change for it.
        EXPECT_EQ(out.hasSection("Library"), row.written.has_value()) << row.file;
    }
    // The fresh receive before a send is off unless asked for.
    shell::SettingsRecord record;
    EXPECT_FALSE(record.FreshSnapshots.value);
    platform::ProfileFile file("unused.ini");
    file.loadText("[Library]\nFreshSnapshots=1\n");
    record.read(file);
    EXPECT_TRUE(record.FreshSnapshots.value);
}

} // namespace
