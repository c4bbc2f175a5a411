#include "cs1x/params/EffectPresets.h"

#include <cctype>
#include <stdexcept>
#include <string_view>

namespace editor {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

bool beginsWithName(const std::string& key) {
    static const std::string prefix = "name";
    if (key.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(key[i])) != prefix[i])
            return false;
    return true;
}

} // namespace

std::string encodePreset(const PresetSettings& settings) {
    std::string value;
    value.reserve(PresetValueLength);
    auto group = [&value](int n) {
        const unsigned v = static_cast<unsigned>(n) & 0xFFFFu;
        for (int shift = 12; shift >= 0; shift -= 4)
            value += HexDigits[(v >> shift) & 0xFu];
    };
    group(settings.Type);
    for (int v : settings.Values)
        group(v);
    return value;
}

int decodePresetGroup(const std::string& value, int group) {
    const std::size_t start = 4 * static_cast<std::size_t>(group);
    if (group < 0 || value.size() < start + 4)
        return 0;
    int n = 0;
    for (std::size_t i = start; i < start + 4; ++i) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(value[i])));
        const std::string_view digits(HexDigits, 16);
        const std::size_t d = digits.find(c);
        if (d == std::string_view::npos)
            return 0;
        n = n * 16 + static_cast<int>(d);
    }
    return n;
}

PresetSettings decodePreset(const std::string& value) {
    PresetSettings settings;
    settings.Type = decodePresetGroup(value, 0);
    for (std::size_t i = 0; i < settings.Values.size(); ++i)
        settings.Values[i] = decodePresetGroup(value, static_cast<int>(i) + 1);
    return settings;
}

std::vector<VariPreset> parseVariPresets(const SettingLines& lines) {
    std::vector<VariPreset> presets;
    for (std::size_t i = 0; i + 1 < lines.size();) {
        if (!beginsWithName(lines[i].first)) {
            ++i;
            continue;
        }
        if (lines[i + 1].second.size() == PresetValueLength)
            presets.push_back({lines[i].second, lines[i + 1].second});
        i += 2;
    }
    return presets;
}

SettingLines formatVariPresets(const std::vector<VariPreset>& presets) {
    SettingLines lines;
    lines.reserve(2 * presets.size());
    for (std::size_t k = 0; k < presets.size(); ++k) {
        lines.emplace_back("Name" + std::to_string(k), presets[k].Name);
        lines.emplace_back("Value" + std::to_string(k), presets[k].Value);
    }
    return lines;
}

std::vector<std::string> EffectPresets::entries() const {
    std::vector<std::string> items{NoneEntry};
    for (const VariPreset& p : m_presets)
        items.push_back(p.Name);
    return items;
}

const std::string& EffectPresets::name(int index) const {
    static const std::string none = NoneEntry;
    if (index == 0)
        return none;
    return m_presets.at(static_cast<std::size_t>(index - 1)).Name;
}

const std::string& EffectPresets::value(int index) const {
    static const std::string empty;
    if (index == 0)
        return empty;
    return m_presets.at(static_cast<std::size_t>(index - 1)).Value;
}

bool EffectPresets::add(const std::string& name, const std::string& value) {
    if (value.size() != PresetValueLength)
        return false;
    m_presets.push_back({name, value});
    return true;
}

int EffectPresets::save(const std::string& typedText, int selected, const std::string& value) {
    const bool exists = selected >= 0 && selected < count();
    if (!exists || typedText != name(selected)) {
        if (!add(typedText, value))
            return selected;
        return count() - 1;
    }
    // "None" keeps no value: saving under it changes nothing.
    if (selected > 0 && value.size() == PresetValueLength)
        m_presets[static_cast<std::size_t>(selected - 1)].Value = value;
    return selected;
}

int EffectPresets::remove(int selected) {
    if (selected <= 0 || selected >= count())
        return selected;
    m_presets.erase(m_presets.begin() + (selected - 1));
    return 0;
}

std::optional<PresetSettings> EffectPresets::choose(int index) const {
    if (index <= 0 || index >= count())
        return std::nullopt;
    return decodePreset(value(index));
}

void EffectPresets::load(const SettingLines& lines) {
    for (VariPreset& p : parseVariPresets(lines))
        m_presets.push_back(std::move(p));
}

} // namespace editor
