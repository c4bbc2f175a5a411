// The profile file under the settings: sections and keys found regardless of case, order kept,
// sections erased whole, numbers as the profile services read them, damaged input survived,
// and writing through a temporary file.

#include "platform/Error.h"
#include "platform/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using platform::ProfileFile;

// Binary mode keeps the line ends exactly as the test spells them. The stream is a temporary, so
// the text is flushed and the file closed before the path is returned.
std::string writeFile(const QTemporaryDir& dir, const std::string& name, const std::string& text) {
    std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Reads the raw bytes, so a changed line end shows up in a comparison. A file that cannot be
// opened gives an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ProfileFileTest, NumbersAreReadAsTheProfileServicesDo) {
    struct Row {
        const char* text;
        std::optional<long> value;
    };
    // Apart from blanks around it, the whole text has to be a number: "12abc" and a bare "0x" give
    // nothing. Both "0x" and "$" introduce hexadecimal. The range is 32 bits: 0XFFFFFFFF wraps to
    // -1, 2147483647 still fits, and 99999999999 gives no value instead of a cut one.
    for (Row row :
         {Row{"42", 42}, Row{" -7 ", -7}, Row{"0x1F", 31}, Row{"0XFFFFFFFF", -1}, Row{"$10", 16},
          Row{"", std::nullopt}, Row{"12abc", std::nullopt}, Row{"abc", std::nullopt},
          Row{"0x", std::nullopt}, Row{"99999999999", std::nullopt}, Row{"2147483647", 2147483647L},
          Row{"1.5", std::nullopt}})
        EXPECT_EQ(platform::parseProfileInteger(row.text), row.value) << row.text;
}

TEST(ProfileFileTest, SectionsAndKeysAreFoundRegardlessOfCaseAndKeepTheirOrder) {
    QTemporaryDir dir;
    std::string path = writeFile(dir, "a.ini",
                                 "[Vari Presets]\r\nName0=Hall\r\nValue0=1 2 3\r\nName1=Room\r\n"
                                 "Value1=4 5\r\n; a remark\r\n[settings]\r\nDeviceNumber = 3\r\n");
    ProfileFile ini(path);
    ini.load();
    // The file has "DeviceNumber = 3", so the blanks around the equals sign belong to neither key
    // nor value.
    EXPECT_EQ(ini.readInteger("SETTINGS", "devicenumber", 1), 3);
    EXPECT_EQ(ini.readString("vari presets", "NAME1", ""), "Room");
    // The file spells this section "[settings]". The write has to join it; a second section
    // differing only in case would show in the list of sections at the end.
    ini.writeString("Settings", "MidiIn", "Virtual CS1x");
    ini.writeString("VARI PRESETS", "value0", "9");
    ini.save();
    ProfileFile again(path);
    again.load();
    std::vector<ProfileFile::Entry> presets = again.entries("Vari Presets");
    // Two names and two values: the remark line is not counted as an entry.
    ASSERT_EQ(presets.size(), 4u);
    EXPECT_EQ(presets[0], (ProfileFile::Entry{"Name0", "Hall"}));
    EXPECT_EQ(presets[1], (ProfileFile::Entry{"Value0", "9"})) << "written in its place";
    EXPECT_EQ(presets[3], (ProfileFile::Entry{"Value1", "4 5"}));
    EXPECT_EQ(again.entries("Settings").back(), (ProfileFile::Entry{"MidiIn", "Virtual CS1x"}));
    // Sections keep the spelling they have in the file, not the one used by the later writes.
    EXPECT_EQ(again.sections(), (std::vector<std::string>{"Vari Presets", "settings"}));
}

// Works in memory alone: nothing is loaded or saved here, and the result is taken from text().
TEST(ProfileFileTest, AnErasedSectionIsRewrittenWithOnlyItsNewKeys) {
    ProfileFile ini("unused.ini");
    ini.writeInteger("Settings", "SendSpeed", 80);
    ini.writeBool("Settings", "AutoFindDevice", false);
    ini.writeString("Last", "CPTop", "4");
    // Erasing drops the section's place as well as its keys, so the write that follows creates it
    // anew behind [Last].
    ini.eraseSection("settings");
    ini.writeBool("Settings", "AutoFindDevice", true);
    EXPECT_EQ(ini.text(), "[Last]\nCPTop=4\n\n[Settings]\nAutoFindDevice=1\n");
    EXPECT_FALSE(ini.value("Settings", "SendSpeed"));
}

TEST(ProfileFileTest, DamagedInputGivesDefaultsForWhatIsUnreadableAndKeepsTheRest) {
    QTemporaryDir dir;
    // Ten thousand digits overflow any integer, so reading the number falls back to the default
    // 100, while reading the string gives its first 255 characters.
    std::string longLine = "SendSpeed=" + std::string(10000, '7');
    // The length 8 covers "Odd=" and four bytes that are not plain text. The zero byte is appended
    // on its own, because a C string would end at it.
    std::string binary = std::string("Odd=\x01\x02\xff\xfe", 8) + std::string(1, '\0') + "x";
    std::string path = writeFile(dir, "bad.ini",
                                 "[Settings]\n" + longLine + "\nDeviceNumber=banana\n" + binary +
                                     "\nMidiIn=Virtual CS1x\n[Broken\nno equals sign\n"
                                     "AutoFindDevice=0\n");
    ProfileFile ini(path);
    ini.load();
    EXPECT_EQ(ini.readInteger("Settings", "SendSpeed", 100), 100);
    EXPECT_EQ(ini.readString("Settings", "SendSpeed", "").size(), 255u) << "strings are cut";
    EXPECT_EQ(ini.readInteger("Settings", "DeviceNumber", 1), 1);
    EXPECT_EQ(ini.readString("Settings", "MidiIn", "(none)"), "Virtual CS1x");
    // "[Broken" lacks its closing bracket and opens no section, so the key below it still belongs
    // to [Settings]. The default is true, so only the 0 from the file can give false.
    EXPECT_FALSE(ini.readBool("Settings", "AutoFindDevice", true)) << "a broken header is skipped";
}

TEST(ProfileFileTest, SavingGoesThroughATemporaryFileAndAFailureSaysWhere) {
    QTemporaryDir dir;
    std::string path = writeFile(dir, "Lorimbel.ini", "[Last]\nCPTop=1\n");
    ProfileFile ini(path);
    ini.load();
    ini.writeString("Last", "CPTop", "2");
    ini.save();
    EXPECT_EQ(readFile(path), "[Last]\nCPTop=2\n");
    // The listing covers the whole folder, so a second file beside the saved one would fail the
    // comparison.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Lorimbel.ini"})
        << "no temporary file is left behind";

    // A folder that cannot exist: the parent is a file.
    std::string blocked = writeFile(dir, "plain", "x") + "/Lorimbel.ini";
    ProfileFile elsewhere(blocked);
    elsewhere.writeString("Last", "CPTop", "3");
    try {
        elsewhere.save();
        FAIL() << "saving into a file's 'folder' must fail";
    } catch (const platform::Error& e) {
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // test of the message's beginning. The reason that follows depends on the system and is
        // left open.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot write " + blocked, 0), 0u) << e.what();
    }
    EXPECT_EQ(readFile(path), "[Last]\nCPTop=2\n");
}

// A file that does not exist loads as an empty profile. A folder under the given name does exist
// but cannot be read as a file, and that must be reported, not taken for empty settings.
TEST(ProfileFileTest, AMissingFileIsEmptyAndAnUnreadableOneRaises) {
    QTemporaryDir dir;
    ProfileFile missing(dir.filePath("none.ini").toStdString());
    EXPECT_NO_THROW(missing.load());
    EXPECT_TRUE(missing.sections().empty());
    ProfileFile folder(dir.path().toStdString());
    EXPECT_THROW(folder.load(), platform::Error);
}

// Makes the saves of one test fail as the seam says, and no others.
struct ScopedSaveFailure {
    // The setting is made through a free function and is not tied to one ProfileFile, so it has to
    // be taken back before another test saves.
    explicit ScopedSaveFailure(platform::ProfileSaveFailure failure) {
        platform::failProfileSaves(failure);
    }
    // Runs also when a failed assertion or an exception leaves the test early.
    ~ScopedSaveFailure() { platform::failProfileSaves({}); }
};

TEST(ProfileFileTest, WithoutATemporaryFileTheFileIsRewrittenInPlace) {
    QTemporaryDir dir;
    // The old file is longer than the new text: what is left of it is cut off.
    std::string path = writeFile(dir, "Lorimbel.ini",
                                 "[Last]\nCPTop=1\nRandomizer=" + std::string(500, 'r') + "\n");
    ProfileFile ini(path);
    ini.load();
    ini.eraseKey("Last", "Randomizer");
    ini.writeString("Last", "CPTop", "2");
    {
        // Only the temporary file is refused, which leaves writing into the existing file as the
        // remaining way.
        ScopedSaveFailure noTemporary({.temporaryFile = true});
        ini.save();
    }
    // The 15 bytes of the new text replace 527 old ones. Without the cut, the tail of the long
    // Randomizer line would still follow.
    EXPECT_EQ(readFile(path), "[Last]\nCPTop=2\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Lorimbel.ini"});
}

TEST(ProfileFileTest, WhenNeitherWaySavesTheMessageSaysWhereAndTheOldFileStays) {
    QTemporaryDir dir;
    std::string path = writeFile(dir, "Lorimbel.ini", "[Last]\nCPTop=1\n");
    ProfileFile ini(path);
    ini.load();
    ini.writeString("Last", "CPTop", "2");
    // Stays in force to the end of the test, so the save below finds both ways closed.
    ScopedSaveFailure neither({.temporaryFile = true, .inPlace = true});
    try {
        ini.save();
        FAIL() << "the save must fail";
    } catch (const platform::Error& e) {
        // The whole message is compared, with the path, the folder in native notation and one
        // reason for each way, so a change of wording has to be made here too.
        EXPECT_EQ(std::string(e.what()),
                  "Cannot write " + path + ": no new file can be made in the folder " +
                      QDir::toNativeSeparators(dir.path()).toStdString() +
                      " (Permission denied), and the file itself cannot be written (Permission "
                      "denied).");
    }
    // The refused save must not have emptied the file before giving up.
    EXPECT_EQ(readFile(path), "[Last]\nCPTop=1\n");
}

// The same with a folder that really cannot be written, where the system refuses it (not to
// the superuser).
TEST(ProfileFileTest, AFileInAFolderThatCannotBeWrittenIsSavedInPlace) {
    QTemporaryDir dir;
    std::string path = writeFile(dir, "Lorimbel.ini", "[Last]\nCPTop=1\n");
    QFile::Permissions before = QFile::permissions(dir.path());
    // Without write permission on the folder no entry can be added or renamed in it, but the
    // existing file keeps its own permissions and can still be opened for writing.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    // Declared after the temporary folder and therefore destroyed before it: the folder is
    // writable again by the time its contents are removed, also after a skip or a failed
    // assertion.
    struct Restore {
        QString folder;
        QFile::Permissions permissions;
        ~Restore() { QFile::setPermissions(folder, permissions); }
    } restore{dir.path(), before};
    // Tries the permission out instead of asking who the user is. If the probe can be created, the
    // condition under test does not exist here.
    if (QFile probe(dir.filePath("probe")); probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        GTEST_SKIP() << "this user may write into any folder";
    }
    ProfileFile ini(path);
    ini.load();
    ini.writeString("Last", "CPTop", "2");
    ini.save();
    EXPECT_EQ(readFile(path), "[Last]\nCPTop=2\n");
    // This file does not exist yet, so there is nothing to rewrite in place and creating it needs
    // the folder's write permission.
    ProfileFile missing(dir.filePath("other.ini").toStdString());
    missing.writeString("Last", "CPTop", "3");
    EXPECT_THROW(missing.save(), platform::Error);
}

// Many keys: each key found, the order of the file kept, the first of repeated keys read.
TEST(ProfileFileTest, AFileOfManyKeysKeepsItsOrderAndFindsEachKey) {
    std::string text = "[Settings]\n";
    constexpr int count = 100000;
    for (int i = 0; i < count; ++i)
        text += "Key" + std::to_string(i) + "=" + std::to_string(i * 7) + "\n";
    // Repeats Key5 in other case, then opens the same section again with a repeated Key6 and one
    // new key.
    text += "KEY5=repeated\n[settings]\nkey6=merged\nExtra=1\n";
    ProfileFile ini("unused.ini");
    ini.loadText(text);
    std::vector<ProfileFile::Entry> entries = ini.entries("Settings");
    // The 100000 numbered keys and Extra: the two repeated keys add no entries.
    ASSERT_EQ(entries.size(), std::size_t(count + 1));
    for (int i = 0; i < count; i += 997)
        ASSERT_EQ(entries[std::size_t(i)].first, "Key" + std::to_string(i));
    EXPECT_EQ(entries.back(), (ProfileFile::Entry{"Extra", "1"}));
    EXPECT_EQ(ini.readInteger("settings", "key99999", 0), 99999 * 7);
    EXPECT_EQ(ini.readString("Settings", "Key5", ""), "35") << "the first of repeated keys";
    // The value is 6 * 7 from the first section; "merged" from the second one does not replace it.
    EXPECT_EQ(ini.readString("Settings", "Key6", ""), "42");
    // Removing the first entry moves all later ones up, so the lookups below fail if positions
    // remembered from before are still used.
    ini.eraseKey("SETTINGS", "key0");
    ini.writeString("Settings", "Key1", "changed");
    EXPECT_EQ(ini.entries("Settings").front(), (ProfileFile::Entry{"Key1", "changed"}));
    EXPECT_FALSE(ini.value("Settings", "Key0"));
    EXPECT_EQ(ini.readString("Settings", "Extra", ""), "1") << "found after an erase";
    ini.eraseSection("settings");
    // One erase removes what came from both headers.
    EXPECT_FALSE(ini.hasSection("Settings"));
}

} // namespace
