#include "monitor/ParameterText.h"

#include "cs1x/PerformanceData.h"
#include "cs1x/params/EffectTypes.h"
#include "cs1x/params/EffectVariation.h"
#include "cs1x/params/KnobRules.h"
#include "cs1x/params/LayerRules.h"
#include "cs1x/params/MixerRules.h"
#include "cs1x/params/PerformanceEditor.h"

#include <array>
#include <span>

namespace monitor {
namespace {

using editor::Display;

std::string plain(int v) {
    return editor::DisplayText(Display::Plain, v);
}
// A value outside the list shows as a number: with three names, 2 gives the last name and 3 goes
// to plain().
template <std::size_t N> std::string entry(const std::array<const char*, N>& names, int v) {
    return v >= 0 && std::size_t(v) < N ? names[std::size_t(v)] : plain(v);
}
std::string onOff(int v) {
    return v ? "On" : "Off";
}
// The value of one or two data bytes (high 7 bits first).
int valueOf(std::span<const BYTE> data) {
    // Bytes 1 and 20 give 1 * 128 + 20 = 148. A single byte stands for itself, no data gives 0,
    // and bytes after the second are ignored.
    return data.size() >= 2 ? data[0] * 128 + data[1] : data.empty() ? 0 : data[0];
}

// The labels of the Common page's sliders by Tag 1..8 (Tags 9..12 are on the Knobs page).
constexpr std::array<const char*, 9> kCommonSliderNames{
    "",
    "Foot Control LFO Filter Mod",
    "Foot Control Cut Off",
    "Foot Control Vari Control",
    "Mod. Wheel LFO Pitch Mod",
    "Mod. Wheel LFO Filter Mod",
    "Mod. Wheel Cut Off",
    "Pitch / Porta Pitch Range",
    "Pitch / Porta Porta Time",
};

// The groups of the Layer page's horizontal sliders by Tag 1..13.
constexpr std::array<const char*, 14> kLayerSliderGroups{
    "",         "Tune",     "Note",     "Note", "Filter", "Filter", "Velocity",
    "Velocity", "Velocity", "Velocity", "LFO",  "LFO",    "LFO",    "LFO"};

// A variation parameter as the Common page's variation group shows it for the type.
std::optional<ParameterText> variationParameter(int tag, BYTE low, std::span<const BYTE> data,
                                                const cs1x::TConstantTables& tables,
                                                const std::array<BYTE, 2>& type) {
    // Both bytes are read below; for a shorter change the caller shows the number instead.
    if (data.size() < 2)
        return std::nullopt;
    // A scratch effect block, zero but for the type and this one parameter, goes through the
    // editor's EffectVariation, which then supplies the label and value text for that type.
    cs1x::TEffectImage effect{};
    editor::applyChange(effect, {editor::VariationTypeAddress, type[0], type[1]});
    editor::applyChange(effect, {low, data[0], data[1]});
    editor::EffectVariation variation(tables);
    variation.refresh(effect);
    const editor::VariationSlider& slider = variation.slider(tag);
    std::string label = slider.Label;
    // Cuts trailing spaces: "Depth  " has its last other character at 4, so erasing starts at 5. A
    // label of spaces only gives npos, and npos + 1 wraps to 0, which empties it.
    label.erase(label.find_last_not_of(' ') + 1);
    if (label.empty()) // the type has no such parameter
        return std::nullopt;
    const std::string typeName =
        editor::VariationTypes[std::size_t(editor::variationTypeIndex(type[0], type[1]))].Name;
    return ParameterText{"Common", "Effects " + typeName + " " + label,
                         variation.valueText(tag, valueOf(data))};
}

std::optional<ParameterText> common(BYTE low, std::span<const BYTE> data,
                                    const cs1x::TConstantTables* tables,
                                    const std::optional<std::array<BYTE, 2>>& variationType) {
    const int v = valueOf(data);
    const int byte = data.empty() ? 0 : data[0];
    auto at = [](std::string page, std::string name, std::string value) {
        return ParameterText{std::move(page), std::move(name), std::move(value)};
    };
    if (low <= 0x07) {
        std::string shown;
        // Bytes outside printable ASCII become dots. The position is shown from 1, so address 0x03
        // is "Name 4".
        for (BYTE b : data)
            shown += b >= 0x20 && b < 0x7F ? char(b) : '.';
        return at("Common", "Name " + std::to_string(low + 1), "\"" + shown + "\"");
    }
    if (low == editor::CategoryAddress)
        return at("Common", "Category", entry(cs1x::CategoryAbbrev, byte));
    if (low == editor::mixer::PerformanceVolumeAddress)
        return at("Mixer", "Performance Volume", plain(byte));
    // Tries the 18 pairs of set and knob against low; the empty first name lets set index the list
    // directly.
    for (int set = 1; set <= 3; ++set)
        for (int knob = 1; knob <= 6; ++knob)
            if (low == editor::KnobPositionAddress(set, knob)) {
                static constexpr std::array<const char*, 4> sets{"", "Scene 1", "Scene 2",
                                                                 "Initial"};
                return at("Knobs",
                          std::string(sets[std::size_t(set)]) + " Knob " + std::to_string(knob),
                          plain(byte));
            }
    // Each parameter has two neighbouring addresses, the layer and then the type. The layer counts
    // from 0 in the data, so a byte of 2 shows as 3.
    for (int p = 1; p <= editor::Assign2Parameters; ++p) {
        const std::string name = "Assign 2 Parameter " + std::to_string(p);
        if (low == editor::Assign2Address(p))
            return at("Knobs", name + " Layer", plain(byte + 1));
        if (low == editor::Assign2Address(p) + 1)
            return at("Knobs", name + " Type", entry(editor::Assign2TypeNames, byte));
    }
    for (const editor::CommonSlider& slider : editor::CommonSliders)
        if (low == slider.address) {
            // Tags from 9 are numbered from 1 again, so Tag 11 is Sensitivity 3. Returning here
            // also keeps the index into kCommonSliderNames within its nine entries.
            if (slider.Tag >= 9)
                return at("Knobs", "Assign 2 Sensitivity " + std::to_string(slider.Tag - 8),
                          editor::DisplayText(slider.display, byte));
            return at("Common", kCommonSliderNames[std::size_t(slider.Tag)],
                      editor::DisplayText(slider.display, byte));
        }
    switch (low) {
    case editor::Assign1TypeAddress:
        return at("Knobs", "Assign 1 Type", entry(editor::Assign1TypeNames, byte));
    case editor::ArpTempoAddress:
        // Uses v rather than byte, as the tempo may come in two bytes: 1 and 12 show as 140.
        return at("Common", "Arpeggiator Tempo", plain(v));
    case editor::ArpTypeAddress:
        return at("Common", "Arpeggiator Type", entry(editor::ArpTypeNames, byte));
    case editor::ArpSubDivAddress:
        return at("Common", "Arpeggiator Sub Divide", entry(editor::ArpSubDivNames, byte));
    case editor::ArpSwitchAddress: {
        // The mask keeps the index within the four names: 2 and 3 both read Hold, and 5 would read
        // On.
        static constexpr std::array<const char*, 4> modes{"Off", "On", "Hold", "Hold"};
        return at("Common", "Arpeggiator", modes[std::size_t(byte & 3)]);
    }
    case editor::PortamentoAddress:
        return at("Common", "Pitch / Porta Portamento", onOff(byte));
    case editor::mixer::ChorusToReverbAddress:
        return at("Mixer", "Chorus to Reverb", plain(byte));
    case editor::ReverbTypeAddress:
        // The type is looked up by MSB and LSB together; a change with one byte can't pick an
        // entry and shows that byte as a number. Chorus and variation types below follow the same
        // rule.
        if (data.size() >= 2)
            return at("Common", "Effects Reverb Type",
                      editor::ReverbTypes[std::size_t(editor::effectTypeIndex(editor::ReverbTypes,
                                                                              data[0], data[1]))]
                          .Name);
        return at("Common", "Effects Reverb Type MSB", plain(byte));
    case editor::ChorusTypeAddress:
        if (data.size() >= 2)
            return at("Common", "Effects Chorus Type",
                      editor::ChorusTypes[std::size_t(editor::effectTypeIndex(editor::ChorusTypes,
                                                                              data[0], data[1]))]
                          .Name);
        return at("Common", "Effects Chorus Type MSB", plain(byte));
    case editor::VariationTypeAddress:
        if (data.size() >= 2)
            return at(
                "Common", "Effects Variation Type",
                editor::VariationTypes[std::size_t(editor::variationTypeIndex(data[0], data[1]))]
                    .Name);
        return at("Common", "Effects Variation Type MSB", plain(byte));
    default:
        break;
    }
    for (int tag : editor::VariationTags)
        if (low == editor::variationParamAddress(tag)) {
            // Without tables or a type, or when the type has no such parameter, control falls
            // through to the numbered name and the plain value.
            if (tables && variationType)
                if (auto named = variationParameter(tag, low, data, *tables, *variationType))
                    return named;
            return at("Common", "Effects Variation P" + std::to_string(tag), plain(v));
        }
    return std::nullopt;
}

std::optional<ParameterText> layer(int layerNumber, BYTE low, std::span<const BYTE> data) {
    const int v = valueOf(data);
    const int byte = data.empty() ? 0 : data[0];
    const std::string page = "Layer " + std::to_string(layerNumber);
    auto at = [&](std::string name, std::string value) {
        return ParameterText{page, std::move(name), std::move(value)};
    };
    // The slider's Tag picks the group name and also tells LayerHoriText how to show the byte.
    for (const editor::LayerHoriSlider& slider : editor::LayerHoriSliders)
        if (low == slider.address)
            return at(std::string(kLayerSliderGroups[std::size_t(slider.Tag)]) + " " + slider.label,
                      editor::LayerHoriText(slider.Tag, byte));
    for (const editor::LayerVertSlider& slider : editor::LayerVertSliders) {
        if (low != slider.address)
            continue;
        // Tags up to 4 are amplitude, 5 to 8 filter, and higher ones pitch.
        const char* group = slider.Tag <= 4   ? "Amplitude EG"
                            : slider.Tag <= 8 ? "Filter EG"
                                              : "Pitch EG";
        // LayerVertText takes 127 - byte, not the byte itself: 100 goes in as 27 and 0 as 127.
        return at(std::string(group) + " " + slider.hint, editor::LayerVertText(127 - byte));
    }
    switch (low) {
    case editor::VoiceMsbAddress:
        return at("Voice Bank MSB", plain(byte));
    case editor::VoiceLsbAddress:
        return at("Voice Bank LSB", plain(byte));
    case editor::ProgramAddress:
        // The data counts programs from 0 and the text from 1, so byte 0 shows as 1.
        return at("Voice Program", plain(byte + 1));
    case editor::MonoAddress:
        return at("Voice Mono", onOff(byte));
    case editor::DetuneAddress:
        // Detune takes the combined value v; the other entries of this switch use the first byte
        // alone.
        return at("Tune Detune", editor::DetuneText(v, "."));
    case editor::mixer::VolumeAddress:
        return at("Volume", plain(byte));
    case editor::mixer::PanAddress:
        // PanRandom is tested first, so that value never reaches PanText as a position.
        return at("Panorama",
                  byte == editor::mixer::PanRandom ? "Random" : editor::mixer::PanText(byte));
    case editor::mixer::ChorusSendAddress:
        return at("Chorus Send", plain(byte));
    case editor::mixer::ReverbSendAddress:
        return at("Reverb Send", plain(byte));
    case editor::mixer::VariSendAddress:
        return at("Vari Send", plain(byte));
    case editor::mixer::LayerSwitchAddress:
        return at("Layer Switch", onOff(byte));
    case editor::LFOSyncAddress:
        return at("LFO Sync", entry(editor::LFOSyncNames, byte));
    case editor::LFOWaveAddress:
        return at("LFO Wave", entry(editor::LFOWaveNames, byte));
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<ParameterText>
DescribeParameter(BYTE mid, BYTE low, std::span<const BYTE> data,
                  const cs1x::TConstantTables* tables,
                  const std::optional<std::array<BYTE, 2>>& variationType) {
    if (mid == 0)
        return common(low, data, tables, variationType);
    // mid is itself the layer number, so 3 gives the page "Layer 3".
    if (mid >= 1 && mid <= 4)
        return layer(mid, low, data);
    return std::nullopt;
}

} // namespace monitor
