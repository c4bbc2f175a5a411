#pragma once
// The settings file as data: every key of "Lorimbel.ini" in the order it is read, with its
// default and limits, held in one plain record from reading at start-up to writing at exit.
// Reading takes each value from the file, limited, or the default; the windows take what is
// theirs from the record and give it back at close. A key that no window gave back is written
// back as it was read, so a key whose window is not there is never lost. No windows here.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace platform {
class ProfileFile;
}

namespace shell {

// A window's place or size, or a choice on it: nothing means the window's own default (its
// design value, or a place worked out from the screen), which only the window knows.
using WindowValue = std::optional<long>;
// Lines of a section as key and value pairs, in file order.
using SettingEntries = std::vector<std::pair<std::string, std::string>>;

// One key (or list of keys) of the settings file.
template <typename T> struct Setting {
    // As read and limited, or the default.
    T value{};
    // The key's text in the file; nothing when it is missing.
    std::optional<std::string> text;
    // Given back by its window at close; a key not given back is written back as read.
    bool collected = false;

    void collect(T v) {
        value = std::move(v);
        collected = true;
    }
};

struct SettingsRecord;

// Which member of the record holds a key.
using SettingField =
    std::variant<Setting<bool> SettingsRecord::*, Setting<long> SettingsRecord::*,
                 Setting<WindowValue> SettingsRecord::*, Setting<std::string> SettingsRecord::*,
                 Setting<SettingEntries> SettingsRecord::*>;

// How a number outside its key's limits is taken.
enum class OutOfRange { Clamp, UseDefault };
// When a value given back by its window is written; otherwise the key is removed.
enum class Written { Always, UnlessDefault };
// What a list field holds: the name and directory pairs of the bank compiler's shortcuts (a
// key beginning with "Name" and the line after it), or every line of its section.
enum class ListOf { None, NamePairs, WholeSection };

// One row of the settings table.
struct SettingKey {
    const char* section;
    const char* name;
    SettingField field;
    // The default: a number (Booleans 0 or 1), a text, or none for the window's own.
    std::optional<long> number{};
    const char* text = "";
    // The limits of a number.
    long min = INT32_MIN;
    long max = INT32_MAX;
    OutOfRange outOfRange = OutOfRange::Clamp;
    Written written = Written::Always;
    ListOf list = ListOf::None;
};

// Every key of the settings file, in the order it is read.
std::span<const SettingKey> settingKeys();
// The row of `section`/`name` (found regardless of case), or nullptr.
const SettingKey* findSettingKey(const std::string& section, const std::string& name);
// Sections that writing erases before it writes their keys.
bool settingSectionIsRewritten(const std::string& section);

struct SettingsRecord {
    // Every key at its default.
    SettingsRecord();

    // Takes every key from `file`: unreadable values give the default, numbers are limited.
    void read(const platform::ProfileFile& file);
    // Writes every key into `file` as the program writes it at exit: the keys given back by
    // their windows by their rules, the others as they were read.
    void write(platform::ProfileFile& file) const;

    // The text `key` is written with when its value is given back; nothing for a window
    // value that is left to the window.
    std::optional<std::string> valueText(const SettingKey& key) const;

    // [Settings] and [Last], first block.
    Setting<bool> ShowHint;
    Setting<long> FilterIndex1, FilterIndex2, FilterIndex3;
    Setting<std::string> InitialDir1, InitialDir2, InitialDir3;
    // [Bank Compiler].
    Setting<std::string> BankCompilerInitialDir;
    Setting<bool> ShowMouseKeybWhenListen, LoadPFMfromCP;
    Setting<SettingEntries> Shortcuts;
    Setting<WindowValue> BankCompilerLeft, BankCompilerWidth, BankCompilerTop, BankCompilerHeight;
    // [Player].
    Setting<bool> SendMTC;
    Setting<long> TimerAccuracy;
    Setting<bool> ShowInfo, ReplaceDevNum;
    // The player's controller chase; the key is there only while it is on.
    Setting<bool> ControllerChase;
    Setting<std::string> PlayerInitialDir, History4, History3, History2, History1;
    // A take the player was recording when the program was ended by a signal, kept there.
    Setting<std::string> RecoveredTake;
    Setting<WindowValue> PlayerLeft, PlayerTop, InfoLeft, InfoTop, InfoWidth, InfoHeight;
    // [Settings].
    Setting<long> SendSpeed, MidiFileSpeed, DeviceNumber;
    Setting<bool> AutoFindDevice, SendWhileScrolling;
    // The performance editor's undo history: always on now; the key stays, written as on, for
    // the copies of the program that still switch it.
    Setting<bool> UndoHistory;
    Setting<long> SelfReceiveWait;
    Setting<std::string> MidiIn, MidiOut;
    Setting<std::string> MidiSystem;
    // The old spacing of short messages on the system's MIDI ports; written only while on.
    Setting<bool> PaceShortMessages;
    Setting<bool> AskBeforeResend;
    // [Last].
    Setting<WindowValue> CPTop, CPLeft, MKTop, MKLeft, MKWidth, UTTop, UTLeft, PETop, PELeft, RATop,
        RALeft, MKBase, MKChord, MKKeyWidth;
    Setting<bool> ShowMK, ShowPE, ShowUT, ShowRA, ShowBC, ShowPL;
    // The mouse keyboard's expressive options; written only while on.
    Setting<bool> MKVelocityByHeight, MKLatch, MKSourceColours;
    Setting<long> ShowHelp;
    Setting<std::string> Randomizer;
    // [Vari Presets].
    Setting<SettingEntries> VariPresets;
    // [Library].
    Setting<bool> VerifyBankSends, FreshSnapshots;
};

} // namespace shell
