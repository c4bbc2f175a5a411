#include "cs1x/params/PerformanceCompare.h"

#include "cs1x/PerformanceData.h"
#include "cs1x/params/EffectTypes.h"
#include "cs1x/params/EffectVariation.h"
#include "cs1x/params/KnobRules.h"
#include "cs1x/params/LayerRules.h"
#include "cs1x/params/MixerRules.h"
#include "cs1x/params/PerformanceEditor.h"

#include <algorithm>

namespace editor {

namespace {

std::string onOff(bool on) {
    return on ? "On" : "Off";
}

template <std::size_t N> std::string entry(const std::array<const char*, N>& names, int index) {
    return index >= 0 && index < int(N) ? names[std::size_t(index)] : "";
}

// The groups of the common sliders, as the Common and Knobs pages show them.
const char* commonSliderName(int tag) {
    static const char* const names[] = {
        "",
        "Foot Control LFO Filter Mod",
        "Foot Control Cut Off",
        "Foot Control Vari Control",
        "Mod. Wheel LFO Pitch Mod",
        "Mod. Wheel LFO Filter Mod",
        "Mod. Wheel Cut Off",
        "Pitch Range",
        "Porta Time",
        "Assign 2 Sensitivity 1",
        "Assign 2 Sensitivity 2",
        "Assign 2 Sensitivity 3",
        "Assign 2 Sensitivity 4",
    };
    return names[tag];
}

// The group a Layer page slider sits in, before its label.
const char* layerHoriGroup(int tag) {
    if (tag == 1)
        return "Tune";
    if (tag <= 3)
        return "Note";
    if (tag <= 5)
        return "Filter";
    if (tag <= 9)
        return "Velocity";
    return "LFO";
}

const char* layerVertGroup(int tag) {
    if (tag <= 4)
        return "Amplitude EG";
    if (tag <= 8)
        return "Filter EG";
    return "Pitch EG";
}

class Collector {
public:
    explicit Collector(std::vector<ShownParameter>& out) : m_out(out) {}
    void page(std::string name) { m_page = std::move(name); }
    void add(std::string name, std::string value) {
        m_out.push_back({m_page, std::move(name), std::move(value)});
    }

private:
    std::vector<ShownParameter>& m_out;
    std::string m_page;
};

} // namespace

std::vector<ShownParameter> ShownParameters(const cs1x::TPerformanceImage& image,
                                            const cs1x::TConstantTables& tables,
                                            const std::string& decimalPoint) {
    // The editor's own reading rules, on a copy that sends nothing.
    PerformanceEditor shown;
    shown.Send = nullptr;
    shown.EditBuffer = image;
    std::vector<ShownParameter> out;
    Collector c(out);

    c.page("Common");
    c.add("Name", shown.ShownName());
    c.add("Category", cs1x::CategoryAbbrev[std::size_t(shown.ShownCategory())]);
    const ArpMode arp = shown.ArpSwitchMode();
    c.add("Arpeggiator", arp == ArpMode::Off ? "Off" : arp == ArpMode::Hold ? "Hold" : "On");
    c.add("Arpeggiator Split", onOff(shown.ArpSplit()));
    c.add("Arpeggiator Type", entry(ArpTypeNames, shown.ShownArpType()));
    c.add("Arpeggiator Sub Divide", entry(ArpSubDivNames, shown.ShownArpSubDiv()));
    const int tempo = shown.ArpTempoNumber();
    // The slider shows 240 - position with position 201 - number, limited to its range.
    c.add("Arpeggiator Tempo",
          tempo == 0 ? "Midi"
                     : std::to_string(ArpTempoOfPosition(std::clamp(201 - tempo, 0, 200))));
    for (int tag = 1; tag <= 8; ++tag)
        c.add(commonSliderName(tag),
              DisplayText(CommonSliderOfTag(tag).display, shown.CommonSliderValue(tag)));
    c.add("Portamento", onOff(shown.PortamentoShownOn()));
    const int reverb = reverbTypeIndex(image.Effect);
    const int chorus = chorusTypeIndex(image.Effect);
    c.add("Reverb Type", reverb >= 0 ? ReverbTypes[std::size_t(reverb)].Name : "");
    c.add("Chorus Type", chorus >= 0 ? ChorusTypes[std::size_t(chorus)].Name : "");
    EffectVariation variation(tables, decimalPoint);
    variation.refresh(image.Effect);
    c.add("Variation Type", VariationTypes[std::size_t(variation.selectedType())].Name);
    for (const VariationSlider& s : variation.sliders()) {
        std::string label = s.Label;
        label.erase(label.find_last_not_of(' ') + 1);
        // Named "Variation P1" alone when the type has no such parameter.
        c.add("Variation P" + std::to_string(s.Tag) + (label.empty() ? "" : " " + label),
              s.Enabled ? s.Text : "");
    }

    c.page("Mixer");
    for (int layer = 1; layer <= cs1x::LayerCount; ++layer) {
        const std::string L = "Layer " + std::to_string(layer) + " ";
        c.add(L + "Reverb", std::to_string(shown.LayerValue(layer, mixer::ReverbSendAddress)));
        c.add(L + "Chorus", std::to_string(shown.LayerValue(layer, mixer::ChorusSendAddress)));
        c.add(L + "Vari", onOff(mixer::IsVari(shown, layer)));
        const BYTE pan = shown.LayerValue(layer, mixer::PanAddress);
        c.add(L + "Pan", pan == mixer::PanRandom ? "Rand" : mixer::PanText(pan));
        // Mute is listed once, on the Layer page.
        c.add(L + "Volume", std::to_string(shown.LayerValue(layer, mixer::VolumeAddress)));
    }
    c.add("Common Volume", std::to_string(shown.CommonValue(mixer::PerformanceVolumeAddress)));
    c.add("Cho to Rev", std::to_string(shown.CommonValue(mixer::ChorusToReverbAddress)));

    c.page("Knobs");
    KnobRules knobs(shown);
    knobs.ControlChange = nullptr;
    c.add("Assign 1 Type", entry(Assign1TypeNames, knobs.ShownAssign1Type()));
    for (int p = 1; p <= Assign2Parameters; ++p) {
        const std::string A = "Assign 2 Parameter " + std::to_string(p) + " ";
        c.add(A + "Type", entry(Assign2TypeNames, knobs.ShownAssign2Type(p)));
        c.add(A + "Layer", std::to_string(knobs.ShownAssign2Layer(p)));
    }
    for (int tag = 9; tag <= 12; ++tag)
        c.add(commonSliderName(tag),
              DisplayText(CommonSliderOfTag(tag).display, shown.CommonSliderValue(tag)));
    static const char* const sets[] = {"", "Scene 1", "Scene 2", "Initial Positions"};
    for (int set = KnobSetScene1; set <= KnobSetInitial; ++set) {
        const std::array<BYTE, 6> positions = knobs.Positions(set);
        // The control panel's knob boxes show the position as an offset from the centre.
        for (int k = 1; k <= 6; ++k)
            c.add(std::string(sets[set]) + " Knob " + std::to_string(k),
                  std::to_string(int(positions[std::size_t(k - 1)]) - 64));
    }

    LayerRules rules(shown);
    for (int layer = 1; layer <= cs1x::LayerCount; ++layer) {
        c.page("Layer " + std::to_string(layer));
        shown.CurrentLayer = BYTE(layer);
        const int bank = rules.ShownBankEntry();
        c.add("Voice Bank", BankEntries()[std::size_t(bank)].name);
        const ProgramList programs = ProgramListOf(tables, bank);
        c.add("Voice Program",
              programs.lines[std::size_t(std::clamp(rules.StoredProgram(), 0, programs.highest))]);
        c.add("Mute", onOff(rules.MuteShownDown()));
        c.add("Mono", onOff(rules.MonoShownDown()));
        c.add("Tune Detune", DetuneText(rules.DetunePosition(), decimalPoint));
        for (const LayerHoriSlider& s : LayerHoriSliders)
            c.add(std::string(layerHoriGroup(s.Tag)) + " " + s.label,
                  LayerHoriText(s.Tag, rules.HoriPosition(s.Tag)));
        c.add("LFO Wave", entry(LFOWaveNames, rules.ShownLFOWave()));
        c.add("LFO Key Sync", entry(LFOSyncNames, rules.ShownLFOSync()));
        // The envelope sliders' short labels (AT, DT) are spelt out in their hints.
        for (const LayerVertSlider& s : LayerVertSliders)
            c.add(std::string(layerVertGroup(s.Tag)) + " " + (*s.hint ? s.hint : s.label),
                  LayerVertText(rules.VertPosition(s.Tag)));
    }
    return out;
}

std::vector<ParameterDifference> CompareParameters(const cs1x::TPerformanceImage& edited,
                                                   const cs1x::TPerformanceImage& stored,
                                                   const cs1x::TConstantTables& tables,
                                                   const std::string& decimalPoint) {
    const std::vector<ShownParameter> a = ShownParameters(edited, tables, decimalPoint);
    const std::vector<ShownParameter> b = ShownParameters(stored, tables, decimalPoint);
    std::vector<ParameterDifference> differences;
    // Both lists hold the same parameters in the same order; only variation names follow the
    // type.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i].value == b[i].value)
            continue;
        // "Variation P1" alone: the edited type has no such parameter.
        const bool unnamed =
            a[i].name.starts_with("Variation P") && a[i].name.find(' ', 10) == std::string::npos;
        differences.push_back({a[i].page, unnamed ? b[i].name : a[i].name, a[i].value, b[i].value});
    }
    return differences;
}

} // namespace editor
