#include "shell/SettingsRecord.h"

#include "platform/ProfileFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>

namespace shell {
namespace {

using R = SettingsRecord;

// Places and sizes are 16-bit numbers, as the windows keep them; a place is limited before the
// window does any arithmetic with it, a size outside these limits is the window's own.
constexpr long placeMin = -32768, placeMax = 32767;
constexpr long sizeMin = 1, sizeMax = 9999;

// The limits stay at the full 32-bit range, so "2" and "-1" in the file both read as true; once
// given back, such a key is written as "1".
SettingKey boolean(const char* section, const char* name, Setting<bool> R::*field, bool fallback,
                   Written written = Written::Always) {
    // Any number but 0 is true: no limits.
    SettingKey key{section, name, field};
    // Held as 1 or 0 so that defaultText gives the same "1" or "0" as valueText, which the
    // UnlessDefault comparison in write depends on.
    key.number = fallback ? 1 : 0;
    key.written = written;
    return key;
}

// A switch of an option that is off by default: the key is in the file only while it is on.
SettingKey optionSwitch(const char* section, const char* name, Setting<bool> R::*field) {
    SettingKey key = boolean(section, name, field, false);
    key.written = Written::UnlessDefault;
    return key;
}

// The fallback must lie within min and max itself, because it is stored and later handed out
// without a check.
SettingKey number(const char* section, const char* name, Setting<long> R::*field, long fallback,
                  long min, long max, OutOfRange outOfRange, Written written = Written::Always) {
    SettingKey key{section, name, field};
    key.number = fallback;
    key.min = min;
    key.max = max;
    key.outOfRange = outOfRange;
    key.written = written;
    return key;
}

// Without a fallback `number` stays empty, and the record then holds nothing until the file gives
// a place. Numbers beyond the limits are clamped, so 40000 becomes 32767.
SettingKey place(const char* section, const char* name, Setting<WindowValue> R::*field,
                 WindowValue fallback = std::nullopt) {
    SettingKey key{section, name, field};
    key.number = fallback;
    key.min = placeMin;
    key.max = placeMax;
    return key;
}

// No default number is set, so UseDefault turns a bad size into nothing: a width of 0 or 10000
// leaves the choice to the window instead of being clamped to 1 or 9999.
SettingKey size(const char* section, const char* name, Setting<WindowValue> R::*field) {
    SettingKey key{section, name, field};
    key.min = sizeMin;
    key.max = sizeMax;
    key.outOfRange = OutOfRange::UseDefault;
    return key;
}

// An item of a list or a scroll-bar position on a window: limited to the control's range.
SettingKey choice(const char* section, const char* name, Setting<WindowValue> R::*field,
                  long last) {
    // `last` is the highest index, not the number of items: with 7 for the eight chords, a stored
    // 9 is clamped to 7. No default is set, so a missing key leaves the choice to the window.
    SettingKey key{section, name, field};
    key.min = 0;
    key.max = last;
    return key;
}

// Only the pointer to the fallback is kept, so it must live as long as the table; string literals
// do.
SettingKey text(const char* section, const char* name, Setting<std::string> R::*field,
                const char* fallback, Written written) {
    SettingKey key{section, name, field};
    key.text = fallback;
    key.written = written;
    return key;
}

// The name serves only to find the row through findSettingKey. Reading and writing a list go by
// its section and `kind`.
SettingKey list(const char* section, const char* name, Setting<SettingEntries> R::*field,
                ListOf kind) {
    SettingKey key{section, name, field};
    key.list = kind;
    return key;
}

constexpr auto Clamp = OutOfRange::Clamp;
constexpr auto UseDefault = OutOfRange::UseDefault;
constexpr auto UnlessDefault = Written::UnlessDefault;
constexpr auto Always = Written::Always;

// The settings table, in the order the keys are read.
const std::array keys{
    boolean("Settings", "ShowHint", &R::ShowHint, true),
    number("Last", "FilterIndex1", &R::FilterIndex1, 1, 1, placeMax, UseDefault, UnlessDefault),
    number("Last", "FilterIndex2", &R::FilterIndex2, 1, 1, placeMax, UseDefault, UnlessDefault),
    number("Last", "FilterIndex3", &R::FilterIndex3, 1, 1, placeMax, UseDefault, UnlessDefault),
    text("Last", "InitialDir1", &R::InitialDir1, "", UnlessDefault),
    text("Last", "InitialDir2", &R::InitialDir2, "", UnlessDefault),
    text("Last", "InitialDir3", &R::InitialDir3, "", UnlessDefault),
    text("Bank Compiler", "InitialDir", &R::BankCompilerInitialDir, "", UnlessDefault),
    boolean("Bank Compiler", "ShowMouseKeybWhenListen", &R::ShowMouseKeybWhenListen, true),
    boolean("Bank Compiler", "LoadPFMfromCP", &R::LoadPFMfromCP, true),
    list("Bank Compiler", "Name1", &R::Shortcuts, ListOf::NamePairs),
    place("Bank Compiler", "Left", &R::BankCompilerLeft),
    size("Bank Compiler", "Width", &R::BankCompilerWidth),
    place("Bank Compiler", "Top", &R::BankCompilerTop),
    size("Bank Compiler", "Height", &R::BankCompilerHeight),
    boolean("Player", "SendMTC", &R::SendMTC, true),
    number("Player", "TimerAccuracy", &R::TimerAccuracy, 3, 1, 6, Clamp),
    boolean("Player", "ShowInfo", &R::ShowInfo, false),
    boolean("Player", "ReplaceDevNum", &R::ReplaceDevNum, false),
    [] {
        SettingKey key = boolean("Player", "ControllerChase", &R::ControllerChase, false);
        key.written = UnlessDefault;
        return key;
    }(),
    text("Player", "InitialDir", &R::PlayerInitialDir, "", UnlessDefault),
    text("Player", "History4", &R::History4, "", UnlessDefault),
    text("Player", "History3", &R::History3, "", UnlessDefault),
    text("Player", "History2", &R::History2, "", UnlessDefault),
    text("Player", "History1", &R::History1, "", UnlessDefault),
    text("Player", "RecoveredTake", &R::RecoveredTake, "", UnlessDefault),
    place("Player", "Left", &R::PlayerLeft),
    place("Player", "Top", &R::PlayerTop),
    place("Player", "InfoLeft", &R::InfoLeft),
    place("Player", "InfoTop", &R::InfoTop),
    size("Player", "InfoWidth", &R::InfoWidth),
    size("Player", "InfoHeight", &R::InfoHeight),
    // The send speeds as the settings dialog's three-character fields can hold them.
    number("Settings", "SendSpeed", &R::SendSpeed, 100, -99, 999, Clamp, UnlessDefault),
    number("Settings", "MidiFileSpeed", &R::MidiFileSpeed, 100, -99, 999, Clamp, UnlessDefault),
    // A device number outside 1..16 would put a foreign nibble into every message.
    number("Settings", "DeviceNumber", &R::DeviceNumber, 1, 1, 16, UseDefault),
    boolean("Settings", "AutoFindDevice", &R::AutoFindDevice, true),
    boolean("Settings", "SendWhileScrolling", &R::SendWhileScrolling, true),
    boolean("Settings", "UndoHistory", &R::UndoHistory, true),
    number("Settings", "SelfReceiveWait", &R::SelfReceiveWait, 2, 0, placeMax, Clamp),
    text("Settings", "MidiIn", &R::MidiIn, "(none)", UnlessDefault),
    text("Settings", "MidiOut", &R::MidiOut, "(none)", UnlessDefault),
    // The MIDI system when both the ALSA sequencer and JACK are there: "ALSA" or "JACK";
    // empty, the ALSA sequencer.
    text("Settings", "MidiSystem", &R::MidiSystem, "", UnlessDefault),
    // 1: short messages to the system's ports are spaced to a MIDI wire's 3125 bytes per second
    // by the program, as it once did, for a device that overflows otherwise.
    optionSwitch("Settings", "PaceShortMessages", &R::PaceShortMessages),
    // 1: after a port came back, the user is asked before the edit buffer is sent again.
    optionSwitch("Settings", "AskBeforeResend", &R::AskBeforeResend),
    place("Last", "CPTop", &R::CPTop, 0),
    place("Last", "CPLeft", &R::CPLeft),
    place("Last", "MKTop", &R::MKTop, 245),
    place("Last", "MKLeft", &R::MKLeft, 10),
    size("Last", "MKWidth", &R::MKWidth),
    place("Last", "UTTop", &R::UTTop, 100),
    place("Last", "UTLeft", &R::UTLeft),
    place("Last", "PETop", &R::PETop),
    place("Last", "PELeft", &R::PELeft),
    place("Last", "RATop", &R::RATop),
    place("Last", "RALeft", &R::RALeft),
    // The base-note bar's range, the eight chords and the three key widths.
    choice("Last", "MKBase", &R::MKBase, 100),
    choice("Last", "MKChord", &R::MKChord, 7),
    choice("Last", "MKKeyWidth", &R::MKKeyWidth, 2),
    optionSwitch("Last", "MKVelocityByHeight", &R::MKVelocityByHeight),
    optionSwitch("Last", "MKLatch", &R::MKLatch),
    optionSwitch("Last", "MKSourceColours", &R::MKSourceColours),
    boolean("Last", "ShowMK", &R::ShowMK, false),
    boolean("Last", "ShowPE", &R::ShowPE, false),
    boolean("Last", "ShowUT", &R::ShowUT, false),
    boolean("Last", "ShowRA", &R::ShowRA, false),
    boolean("Last", "ShowBC", &R::ShowBC, false),
    boolean("Last", "ShowPL", &R::ShowPL, false),
    number("Last", "ShowHelp", &R::ShowHelp, 1, INT32_MIN, INT32_MAX, Clamp),
    text("Last", "Randomizer", &R::Randomizer, "", Always),
    list("Vari Presets", "Name0", &R::VariPresets, ListOf::WholeSection),
    // A whole-bank send is received back and checked; written only when switched off.
    boolean("Library", "VerifyBankSends", &R::VerifyBankSends, true, UnlessDefault),
    // Before a send the slots about to change are received afresh for the undo.
    boolean("Library", "FreshSnapshots", &R::FreshSnapshots, false, UnlessDefault),
};

// The order in which writing goes through the sections.
constexpr std::array<const char*, 6> writeOrder{"Settings", "Bank Compiler", "Player",
                                                "Last",     "Vari Presets",  "Library"};

// The sizes are compared first because std::equal would otherwise run past the end of a shorter
// `b`. The casts are needed since std::tolower is undefined for negative values, which a plain
// char above 127 can be.
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The size test keeps a short key from matching; "NAME12" begins with "Name", "Na" does not.
bool beginsWith(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && sameName(s.substr(0, prefix.size()), prefix);
}

// The number a key's text gives, limited; nothing when it is unreadable.
std::optional<long> readNumber(const SettingKey& key, const std::string& text) {
    // Only the first 255 characters are parsed, the same length at which read cuts text values.
    std::optional<long> v = platform::parseProfileInteger(text.substr(0, 255));
    // Nothing here makes read leave the default that the constructor put in place.
    if (!v)
        return std::nullopt;
    // With UseDefault a DeviceNumber of 17 gives 1; with Clamp a TimerAccuracy of 9 gives 6. For a
    // size the default is itself empty, so the result is nothing, just as for unreadable text.
    if (*v < key.min || *v > key.max) {
        if (key.outOfRange == OutOfRange::UseDefault)
            return key.number;
        return std::clamp(*v, key.min, key.max);
    }
    return v;
}

// Must give the same text form as valueText for an equal value, or write would keep keys that are
// at their default. It is not meant for list rows, which write handles earlier.
std::string defaultText(const SettingKey& key) {
    if (std::holds_alternative<Setting<std::string> R::*>(key.field))
        return key.text;
    return key.number ? std::to_string(*key.number) : std::string();
}

// The bank compiler's shortcuts: a key beginning with "Name" gives a name, the line after it
// its directory; both lines are used up.
SettingEntries namePairs(const SettingEntries& lines) {
    SettingEntries pairs;
    // Testing i + 1 rather than size() - 1 avoids unsigned wrap-around on an empty list, and a
    // "Name" line at the very end, with no line after it, is dropped.
    for (std::size_t i = 0; i + 1 < lines.size();) {
        if (beginsWith(lines[i].first, "Name")) {
            // Position alone makes the next line the directory. Name1=A, Dir1=/a, Left=5, Name2=B,
            // Dir2=/b gives (A, /a) and (B, /b), with Left stepped over by itself.
            pairs.emplace_back(lines[i].second, lines[i + 1].second);
            i += 2;
        } else {
            ++i;
        }
    }
    return pairs;
}

void writeList(const SettingKey& key, const Setting<SettingEntries>& setting,
               platform::ProfileFile& file) {
    // Lines not given back stay where they are in the file.
    if (!setting.collected)
        return;
    // The old section goes first, so entries that are no longer in the list do not survive in the
    // file.
    if (key.list == ListOf::WholeSection) {
        file.eraseSection(key.section);
        for (const auto& [name, value] : setting.value)
            file.writeString(key.section, name, value);
        return;
    }
    // Old pairs are removed before the new ones are written, so going from five shortcuts to three
    // leaves no Name4 or Dir5 behind. Only the start of a key counts: InitialDir, Left and the
    // section's other keys stay.
    for (const auto& [name, value] : file.entries(key.section))
        if (beginsWith(name, "Name") || beginsWith(name, "Dir"))
            file.eraseKey(key.section, name);
    // Pairs are numbered afresh from 1 without gaps, and each Dir is written straight after its
    // Name because namePairs expects them in that order.
    int n = 0;
    for (const auto& [name, directory] : setting.value) {
        ++n;
        file.writeString(key.section, "Name" + std::to_string(n), name);
        file.writeString(key.section, "Dir" + std::to_string(n), directory);
    }
}

} // namespace

// The span looks into the constant table and owns nothing; it stays valid while the program runs.
std::span<const SettingKey> settingKeys() {
    return keys;
}

// A list is found only by the name in its row: "Name1" of the bank compiler gives a row, "Name2"
// gives nullptr.
const SettingKey* findSettingKey(const std::string& section, const std::string& name) {
    for (const SettingKey& key : keys)
        if (sameName(key.section, section) && sameName(key.name, name))
            return &key;
    return nullptr;
}

// Lines in such a section that have no row in the table are gone after writing, so a new key there
// needs a row to survive.
bool settingSectionIsRewritten(const std::string& section) {
    // [Settings] is erased and written whole. The bank compiler's and the player's sections
    // keep their lines in place: most of their keys are written back as they were read.
    return sameName(section, "Settings");
}

// `text` and `collected` are left as declared, empty and false, so a fresh record counts as
// neither read nor given back.
SettingsRecord::SettingsRecord() {
    for (const SettingKey& key : keys)
        std::visit(
            [&](auto member) {
                auto& setting = this->*member;
                using T = std::decay_t<decltype(setting.value)>;
                // The lambda is compiled once for each field type; if constexpr drops the branches
                // whose assignment would not fit that type.
                if constexpr (std::is_same_v<T, bool>)
                    setting.value = key.number.value_or(0) != 0;
                else if constexpr (std::is_same_v<T, long>)
                    setting.value = key.number.value_or(0);
                else if constexpr (std::is_same_v<T, WindowValue>)
                    setting.value = key.number;
                else if constexpr (std::is_same_v<T, std::string>)
                    setting.value = key.text;
                else
                    setting.value.clear();
            },
            key.field);
}

// Assigning a fresh record also clears the texts and collected flags of an earlier read, and a
// missing or unreadable key simply keeps its default.
void SettingsRecord::read(const platform::ProfileFile& file) {
    *this = SettingsRecord();
    for (const SettingKey& key : keys)
        std::visit(
            [&](auto member) {
                auto& setting = this->*member;
                using T = std::decay_t<decltype(setting.value)>;
                if constexpr (std::is_same_v<T, SettingEntries>) {
                    // Lists keep no raw text: writeList leaves the file's lines alone when the
                    // list was not given back.
                    SettingEntries lines = file.entries(key.section);
                    setting.value =
                        key.list == ListOf::NamePairs ? namePairs(lines) : std::move(lines);
                } else {
                    // The text is stored before any limiting. DeviceNumber=17 thus reads as 1, yet
                    // goes back as 17 if no window collects it.
                    setting.text = file.value(key.section, key.name);
                    if (!setting.text)
                        return;
                    if constexpr (std::is_same_v<T, std::string>) {
                        // The cut applies to the value only; the raw text keeps its full length.
                        setting.value = setting.text->substr(0, 255);
                    } else if (std::optional<long> v = readNumber(key, *setting.text)) {
                        if constexpr (std::is_same_v<T, bool>)
                            setting.value = *v != 0;
                        else if constexpr (std::is_same_v<T, long>)
                            setting.value = *v;
                        else
                            setting.value = v;
                    }
                }
            },
            key.field);
}

// Lists give nothing as well, since they have no single text; writeList handles them.
std::optional<std::string> SettingsRecord::valueText(const SettingKey& key) const {
    return std::visit(
        [&](auto member) -> std::optional<std::string> {
            // `value` is a const reference, so decay_t is needed for the type comparisons below to
            // match.
            const auto& value = (this->*member).value;
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>)
                return value ? "1" : "0";
            else if constexpr (std::is_same_v<T, long>)
                return std::to_string(value);
            else if constexpr (std::is_same_v<T, WindowValue>)
                return value ? std::optional(std::to_string(*value)) : std::nullopt;
            else if constexpr (std::is_same_v<T, std::string>)
                return value;
            else
                return std::nullopt;
        },
        key.field);
}

void SettingsRecord::write(platform::ProfileFile& file) const {
    // A section missing from writeOrder would never be written, so a table row in a new section
    // needs an entry there too.
    for (const char* section : writeOrder) {
        // Erasing must come before the rows are written, and uncollected keys are then restored
        // from their raw text.
        if (settingSectionIsRewritten(section))
            file.eraseSection(section);
        for (const SettingKey& key : keys) {
            if (!sameName(key.section, section))
                continue;
            if (key.list != ListOf::None) {
                // std::get throws std::bad_variant_access unless the field is a list, so `list`
                // may be set only on rows with a SettingEntries member.
                writeList(key, this->*std::get<Setting<SettingEntries> R::*>(key.field), file);
                continue;
            }
            // A visitor must return one type for all alternatives, so only the two members that
            // every Setting shares are taken out here.
            const auto [text, collected] = std::visit(
                [&](auto member) {
                    const auto& setting = this->*member;
                    return std::pair(setting.text, setting.collected);
                },
                key.field);
            // A key that was missing when read has no text and is not added to the file.
            if (!collected) {
                // Not given back: as it was read, in its place.
                if (text)
                    file.writeString(key.section, key.name, *text);
                continue;
            }
            // A window value given back as nothing is skipped, which leaves a line already in the
            // file as it is.
            std::optional<std::string> value = valueText(key);
            if (!value)
                continue;
            // SendSpeed given back as 100 equals its default and the key is removed; 120 is
            // written.
            if (key.written == Written::UnlessDefault && *value == defaultText(key))
                file.eraseKey(key.section, key.name);
            else
                file.writeString(key.section, key.name, *value);
        }
    }
}

} // namespace shell
