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

std::string writeFile(const QTemporaryDir& dir, const std::string& name, const std::string& text) {
    std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ProfileFileTest, NumbersAreReadAsTheProfileServicesDo) {
    struct Row {
        const char* text;
        std::optional<long> value;
    };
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
    EXPECT_EQ(ini.readInteger("SETTINGS", "devicenumber", 1), 3);
    EXPECT_EQ(ini.readString("vari presets", "NAME1", ""), "Room");
    ini.writeString("Settings", "MidiIn", "Virtual CS1x");
    ini.writeString("VARI PRESETS", "value0", "9");
    ini.save();
    ProfileFile again(path);
    again.load();
    std::vector<ProfileFile::Entry> presets = again.entries("Vari Presets");
    ASSERT_EQ(presets.size(), 4u);
    EXPECT_EQ(presets[0], (ProfileFile::Entry{"Name0", "Hall"}));
    EXPECT_EQ(presets[1], (ProfileFile::Entry{"Value0", "9"})) << "written in its place";
    EXPECT_EQ(presets[3], (ProfileFile::Entry{"Value1", "4 5"}));
    EXPECT_EQ(again.entries("Settings").back(), (ProfileFile::Entry{"MidiIn", "Virtual CS1x"}));
    EXPECT_EQ(again.sections(), (std::vector<std::string>{"Vari Presets", "settings"}));
}

TEST(ProfileFileTest, AnErasedSectionIsRewrittenWithOnlyItsNewKeys) {
    ProfileFile ini("unused.ini");
    ini.writeInteger("Settings", "SendSpeed", 80);
    ini.writeBool("Settings", "AutoFindDevice", false);
    ini.writeString("Last", "CPTop", "4");
    ini.eraseSection("settings");
    ini.writeBool("Settings", "AutoFindDevice", true);
    EXPECT_EQ(ini.text(), "[Last]\nCPTop=4\n\n[Settings]\nAutoFindDevice=1\n");
    EXPECT_FALSE(ini.value("Settings", "SendSpeed"));
}

TEST(ProfileFileTest, DamagedInputGivesDefaultsForWhatIsUnreadableAndKeepsTheRest) {
    QTemporaryDir dir;
    std::string longLine = "SendSpeed=" + std::string(10000, '7');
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
        EXPECT_EQ(std::string(e.what()).rfind("Cannot write " + blocked, 0), 0u) << e.what();
    }
    EXPECT_EQ(readFile(path), "[Last]\nCPTop=2\n");
}

TEST(ProfileFileTest, AMissingFileIsEmptyAndAnUnreadableOneRaises) {
    QTemporaryDir dir;
    ProfileFile missing(dir.filePath("none.ini").toStdString());
    EXPECT_NO_THROW(missing.load());
    EXPECT_TRUE(missing.sections().empty());
    ProfileFile folder(dir.path().toStdString());
    EXPECT_THROW(folder.load(), platform::Error);
}

} // namespace
