#pragma once
// The variation presets: named settings of the variation effect (its type and the six
// parameter values), kept in the preset box and in the settings file's "Vari Presets" section.

#include "cs1x/params/EffectTypes.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace editor {

// A preset's value: seven groups of four upper-case hexadecimal digits, the variation type's
// list index, then P1..P5 and P10.
constexpr std::size_t PresetValueLength = 28;
constexpr int PresetGroupCount = 1 + VariationParamCount;

// What a preset holds.
struct PresetSettings {
    int Type = 0;
    std::array<int, VariationParamCount> Values{}; // P1..P5, P10
    bool operator==(const PresetSettings&) const = default;
};

// The 28-character value of `settings` (each number as 16 bits).
std::string encodePreset(const PresetSettings& settings);
// Group g (0..6) of a preset value: its four characters as a hexadecimal number, in either
// case; 0 when the value is too short or a character is not a hexadecimal digit.
int decodePresetGroup(const std::string& value, int group);
PresetSettings decodePreset(const std::string& value);

// Lines of a settings section as key and value pairs, in file order: the form in which the
// settings record holds the whole section "Vari Presets".
using SettingLines = std::vector<std::pair<std::string, std::string>>;

struct VariPreset {
    std::string Name;
    std::string Value;
    bool operator==(const VariPreset&) const = default;
};

// The presets of the section "Vari Presets", in file order: a key beginning with "Name" gives
// a name and the line after it that preset's value; both lines are used up. A value that is
// not 28 characters long is not taken.
std::vector<VariPreset> parseVariPresets(const SettingLines& lines);
// The section's lines for `presets`: Name0, Value0, Name1, Value1, ... in list order.
SettingLines formatVariPresets(const std::vector<VariPreset>& presets);

// The preset box: the entry "None" followed by the presets, and the values at the same
// indexes (an empty value at index 0).
class EffectPresets {
public:
    static constexpr const char* NoneEntry = "None";
    // The box's text before the user chooses anything.
    static constexpr const char* InitialText = "none";

    // Entries of the box, "None" included.
    int count() const { return static_cast<int>(m_presets.size()) + 1; }
    // The box's items: "None" and the names.
    std::vector<std::string> entries() const;
    // Name and value of entry i (0 gives "None" and an empty value). Throws std::out_of_range.
    const std::string& name(int index) const;
    const std::string& value(int index) const;
    const std::vector<VariPreset>& presets() const { return m_presets; }

    // Adds a preset behind the others; a value that is not 28 characters long is ignored.
    bool add(const std::string& name, const std::string& value);
    // "Save": when `typedText` differs from the name of entry `selected`, a new preset under
    // that text, else the selected preset gets `value`. Returns the entry to select.
    int save(const std::string& typedText, int selected, const std::string& value);
    // "Delete": removes entry `selected` (> 0). Returns the entry to select: "None" after a
    // removal, else `selected`.
    int remove(int selected);
    // What choosing entry i applies; nothing for "None" or an entry that does not exist.
    std::optional<PresetSettings> choose(int index) const;

    // Adds the presets of the section's lines (LoadVariPresets).
    void load(const SettingLines& lines);
    // The section's lines (SaveVariPresets; the section is erased before they are written).
    SettingLines settingLines() const { return formatVariPresets(m_presets); }

private:
    std::vector<VariPreset> m_presets;
};

} // namespace editor
