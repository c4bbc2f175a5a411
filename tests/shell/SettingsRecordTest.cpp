// The settings record without any window: every key's value from a file, with the default for
// what is missing or unreadable and the limits for what is out of range, and the file written
// back from it, with the keys no window gave back exactly as they were read.

#include "shell/SettingsRecord.h"
#include "platform/ProfileFile.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace {

using platform::ProfileFile;
using shell::findSettingKey;
using shell::SettingsRecord;

ProfileFile fileOf(const std::string& text) {
    ProfileFile file("unused.ini");
    file.loadText(text);
    return file;
}

// The value the record holds for one key, as it would be written; nothing for a window value
// left to the window.
std::optional<std::string> valueOf(const SettingsRecord& record, const char* section,
                                   const char* key) {
    const shell::SettingKey* row = findSettingKey(section, key);
    EXPECT_NE(row, nullptr) << section << "/" << key;
    return row ? record.valueText(*row) : std::nullopt;
}

struct Row {
    const char* section;
    const char* key;
    // The line's value in the file; nothing: the key is missing.
    std::optional<std::string> text;
    // What the record holds; nothing: the window's own default.
    std::optional<std::string> expected;
};

TEST(SettingsRecordTest, EachKeyGivesItsValueLimitedOrItsDefault) {
    const Row rows[] = {
        // Booleans: any number but 0 is true.
        {"Settings", "ShowHint", "0", "0"},
        {"Settings", "ShowHint", "-7", "1"},
        {"Settings", "ShowHint", "yes", "1"},
        {"Settings", "ShowHint", std::nullopt, "1"},
        {"Settings", "AutoFindDevice", "0x0", "0"},
        {"Last", "ShowPE", "2", "1"},
        {"Last", "ShowPE", "", "0"},
        {"Bank Compiler", "LoadPFMfromCP", "0", "0"},
        // Device numbers 1..16; anything else is device 1.
        {"Settings", "DeviceNumber", "16", "16"},
        {"Settings", "DeviceNumber", "17", "1"},
        {"Settings", "DeviceNumber", "0", "1"},
        {"Settings", "DeviceNumber", "x7", "1"},
        // Send speeds as the dialog's three-character fields hold them.
        {"Settings", "SendSpeed", "80", "80"},
        {"Settings", "SendSpeed", "0x50", "80"},
        {"Settings", "SendSpeed", "70000", "999"},
        {"Settings", "SendSpeed", "-5000", "-99"},
        {"Settings", "SendSpeed", std::string(300, '9'), "100"},
        {"Settings", "MidiFileSpeed", "1.5", "100"},
        {"Settings", "SelfReceiveWait", "-1", "0"},
        {"Settings", "SelfReceiveWait", "\x01\xff", "2"},
        {"Player", "TimerAccuracy", "1", "1"},
        {"Player", "TimerAccuracy", "100", "6"},
        {"Player", "TimerAccuracy", "0", "1"},
        {"Last", "FilterIndex2", "3", "3"},
        {"Last", "FilterIndex2", "0", "1"},
        {"Last", "ShowHelp", "1", "1"},
        {"Last", "ShowHelp", "0xFFFFFFFF", "-1"},
        // Strings are cut to 255 characters.
        {"Settings", "MidiIn", std::nullopt, "(none)"},
        {"Settings", "MidiOut", "MIDI A Out 1", "MIDI A Out 1"},
        {"Last", "Randomizer", std::string(300, 'r'), std::string(255, 'r')},
        {"Player", "History1", "/songs/a.mid", "/songs/a.mid"},
        // Window places are limited before any window does arithmetic with them.
        {"Last", "CPTop", "-5000", "-5000"},
        {"Last", "CPLeft", "99999", "32767"},
        {"Last", "MKLeft", "2147483647", "32767"},
        {"Last", "MKTop", "-2147483648", "-32768"},
        {"Last", "MKTop", "top", "245"},
        {"Last", "MKLeft", std::nullopt, "10"},
        {"Last", "CPTop", std::nullopt, "0"},
        {"Last", "UTTop", "abc", "100"},
        {"Last", "CPLeft", "left", std::nullopt},
        {"Last", "PETop", std::nullopt, std::nullopt},
        {"Player", "InfoLeft", "-40000", "-32768"},
        // Sizes outside 1..9999 are the window's own.
        {"Last", "MKWidth", "700", "700"},
        {"Last", "MKWidth", "0", std::nullopt},
        {"Last", "MKWidth", "10000", std::nullopt},
        {"Bank Compiler", "Height", "-3", std::nullopt},
        // Choices on the mouse keyboard: limited to the control's items.
        {"Last", "MKChord", "99", "7"},
        {"Last", "MKChord", "-1", "0"},
        {"Last", "MKChord", "3", "3"},
        {"Last", "MKKeyWidth", "5", "2"},
        {"Last", "MKKeyWidth", "Big", std::nullopt},
        {"Last", "MKBase", "48", "48"},
        {"Last", "MKBase", "127", "100"},
    };
    for (const Row& row : rows) {
        std::string text =
            row.text ? std::string("[") + row.section + "]\n" + row.key + "=" + *row.text + "\n"
                     : std::string();
        SettingsRecord record;
        record.read(fileOf(text));
        EXPECT_EQ(valueOf(record, row.section, row.key), row.expected)
            << row.section << "/" << row.key << "=" << row.text.value_or("(missing)");
    }
}

TEST(SettingsRecordTest, EveryKeyOfTheTableIsThereOnceAndKeysAreFoundRegardlessOfCase) {
    std::set<std::string> seen;
    for (const shell::SettingKey& key : shell::settingKeys()) {
        std::string name = std::string(key.section) + "/" + key.name;
        EXPECT_TRUE(seen.insert(name).second) << name << " twice";
    }
    EXPECT_EQ(findSettingKey("last", "mkchord"), findSettingKey("Last", "MKChord"));
    EXPECT_EQ(findSettingKey("Last", "NoSuchKey"), nullptr);
    SettingsRecord record;
    record.read(fileOf("[SETTINGS]\nsendspeed=90\n"));
    EXPECT_EQ(record.SendSpeed.value, 90);
}

TEST(SettingsRecordTest, TheBankCompilerShortcutsArePairsOfANameLineAndTheLineAfterIt) {
    SettingsRecord record;
    record.read(fileOf("[Bank Compiler]\nName1=Mine\nDir1=/banks\nLeft=5\nNAME2=Old\n"
                       "Whatever=/old\nName3=Lonely\n"));
    EXPECT_EQ(record.Shortcuts.value, (shell::SettingEntries{{"Mine", "/banks"}, {"Old", "/old"}}))
        << "a name on the last line has no directory";
}

// A file in which every key some window would give back has an unusual spelling.
const char* const oddFile = "[Vari Presets]\nName0=Hall\nValue0=1 2\n"
                            "[Settings]\nSendSpeed=0x50\nDeviceNumber=  3\nMidiIn=midi a in 1\n"
                            "Unknown=1\n"
                            "[Bank Compiler]\nName1=Mine\nDir1=/banks\nWidth=0x100\n"
                            "[Player]\nHistory2=/b.mid\nTimerAccuracy=099\n"
                            "[Last]\nMKChord=99\nRandomizer=abc\nCPLeft=-0\n";

TEST(SettingsRecordTest, KeysNoWindowGaveBackAreWrittenBackAsTheyWereRead) {
    ProfileFile file = fileOf(oddFile);
    SettingsRecord record;
    record.read(file);
    record.write(file);
    // [Settings] is written whole at the end; only the keys of the table come back.
    EXPECT_EQ(file.text(), "[Vari Presets]\nName0=Hall\nValue0=1 2\n\n"
                           "[Bank Compiler]\nName1=Mine\nDir1=/banks\nWidth=0x100\n\n"
                           "[Player]\nHistory2=/b.mid\nTimerAccuracy=099\n\n"
                           "[Last]\nMKChord=99\nRandomizer=abc\nCPLeft=-0\n\n"
                           "[Settings]\nSendSpeed=0x50\nDeviceNumber=3\nMidiIn=midi a in 1\n");
}

TEST(SettingsRecordTest, KeysGivenBackAreWrittenByTheirRules) {
    ProfileFile file = fileOf(oddFile);
    SettingsRecord record;
    record.read(file);
    record.SendSpeed.collect(100);   // back at its default: not written
    record.DeviceNumber.collect(3);  // always written
    record.MidiIn.collect("(none)"); // no device chosen
    record.MidiOut.collect("Synth 2");
    record.MKChord.collect(7);
    record.FilterIndex1.collect(1);
    record.InitialDir2.collect("/syx");
    record.History2.collect(""); // an empty history entry is removed
    record.ShowHelp.collect(0);
    record.Shortcuts.collect({{"New", "/new"}});
    record.write(file);
    EXPECT_EQ(file.text(), "[Vari Presets]\nName0=Hall\nValue0=1 2\n\n"
                           "[Bank Compiler]\nWidth=0x100\nName1=New\nDir1=/new\n\n"
                           "[Player]\nTimerAccuracy=099\n\n"
                           "[Last]\nMKChord=7\nRandomizer=abc\nCPLeft=-0\nInitialDir2=/syx\n"
                           "ShowHelp=0\n\n"
                           "[Settings]\nDeviceNumber=3\nMidiOut=Synth 2\n");
}

TEST(SettingsRecordTest, AFreshFileGetsItsSectionsInTheOrderOfWriting) {
    ProfileFile file = fileOf("");
    SettingsRecord record;
    record.read(file);
    record.CPTop.collect(4);
    record.ShowHint.collect(true);
    record.SendMTC.collect(false);
    record.LoadPFMfromCP.collect(true);
    record.VariPresets.collect({{"Name0", "Room"}, {"Value0", "7"}});
    record.write(file);
    EXPECT_EQ(file.text(), "[Settings]\nShowHint=1\n\n[Bank Compiler]\nLoadPFMfromCP=1\n\n"
                           "[Player]\nSendMTC=0\n\n[Last]\nCPTop=4\n\n"
                           "[Vari Presets]\nName0=Room\nValue0=7\n");
}

// The mouse keyboard's expressive options are in the file only while they are on: a file
// written with them off is the same as without them, and one that turns them off loses them.
TEST(SettingsRecordTest, TheMouseKeyboardOptionsAreWrittenOnlyWhileOn) {
    ProfileFile file = fileOf("[Last]\nMKLatch=1\nMKSourceColours=0x1\n");
    SettingsRecord record;
    record.read(file);
    EXPECT_FALSE(record.MKVelocityByHeight.value);
    EXPECT_TRUE(record.MKLatch.value);
    EXPECT_TRUE(record.MKSourceColours.value);
    record.MKVelocityByHeight.collect(true);
    record.MKLatch.collect(false);
    record.MKSourceColours.collect(true);
    record.write(file);
    EXPECT_EQ(file.text(), "[Last]\nMKSourceColours=1\nMKVelocityByHeight=1\n");

    ProfileFile fresh = fileOf("");
    SettingsRecord off;
    off.read(fresh);
    off.MKVelocityByHeight.collect(false);
    off.MKLatch.collect(false);
    off.MKSourceColours.collect(false);
    off.CPTop.collect(4);
    off.write(fresh);
    EXPECT_EQ(fresh.text(), "[Last]\nCPTop=4\n");
}

} // namespace
