#include "cs1x/params/KnobRules.h"

#include "cs1x/params/PerformanceEditor.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace editor {

const std::array<const char*, 30> Assign1TypeNames{
    "off",          "Perf Level",     "Arpg Tempo",      "Arpg Type",
    "Arpg Subdiv",  "MW Cutoff",      "MW Pitch Mod",    "MW Filter Mod",
    "Pitch Range",  "FC Cutoff",      "FC Filter Mod",   "FC Vari Depth",
    "Porta Time",   "FEG Decay Time", "AEG Decay Time",  "Cho To Rev",
    "Vari Control", "Rev Cho Send",   "Chorus Send",     "Reverb Send",
    "Pan",          "LFO Speed",      "LFO Pitch Mod",   "Vib Delay",
    "LFO Ampl Mod", "LFO Filter Mod", "FEG Attack Time", "FEG Sustain Lvl",
    "FEG Vel sens", "Pitch"};

// The texts as the program has always shown them, the capital I in place of l included.
const std::array<const char*, 30> Assign2TypeNames{
    "off",          "Volume",       "NoteShift",     "Detune",         "Pan",
    "ChorusSend",   "ReverbSend",   "Pitch",         "Vel Sens Depth", "Vel SensOffset",
    "Cutoff",       "Resonance",    "AEG Atk Time",  "AEG Dcy Time",   "AEG Sus Level",
    "AEG Rel Time", "LFO Speed",    "LFO Ampl. Mod", "LFO Pitch Mod",  "LFO Filter Mod",
    "FEG Atk Time", "FEG Dcy Time", "FEG Sus Level", "FEG ReI Time",   "PEG lnit Level",
    "PEG Atk Time", "PEG AtkLeveI", "PEG DcyTime",   "PEG Rel Time",   "PEG ReI LeveI"};

namespace {

constexpr BYTE KnobCentre = 64;
constexpr int Assign2SensMin = 32;
constexpr int Assign2SensMax = 96;

} // namespace

KnobRules::KnobRules(PerformanceEditor& editor) : m_editor(editor) {}

std::array<BYTE, 6> KnobRules::Positions(int set) const {
    std::array<BYTE, 6> positions{};
    for (int k = 1; k <= 6; ++k)
        positions[std::size_t(k - 1)] = m_editor.CommonValue(KnobPositionAddress(set, k));
    return positions;
}

void KnobRules::Assign1TypeChange(int index) {
    if (index >= 0)
        m_editor.SetCommon(Assign1TypeAddress, BYTE(index));
}

void KnobRules::Assign2LayerRelease(int parameter, int layer) {
    if (parameter < 1 || parameter > Assign2Parameters || layer < 1 || layer > Assign2Layers)
        return;
    const BYTE address = Assign2Address(parameter);
    m_editor.SetCommon2(address, BYTE(layer - 1), m_editor.CommonValue(BYTE(address + 1)));
}

void KnobRules::Assign2TypeChange(int parameter, int index) {
    if (parameter < 1 || parameter > Assign2Parameters || index < 0)
        return;
    const BYTE address = Assign2Address(parameter);
    m_editor.SetCommon2(address, m_editor.CommonValue(address), BYTE(index));
}

void KnobRules::sendPositions(const std::array<BYTE, 6>& positions) {
    if (!ControlChange)
        return;
    for (std::size_t k = 0; k < positions.size(); ++k)
        ControlChange(KnobControllers[k], positions[k]);
}

std::array<BYTE, 6> KnobRules::SelectKnobSet(int set) {
    if (set < KnobSetScene1 || set > KnobSetInitial)
        throw std::out_of_range("no knob set has Tag " + std::to_string(set));
    // Selecting another set switches directly: the initial positions are not sent between.
    m_editor.KnobEditMode = set == m_editor.KnobEditMode ? KnobSetNone : set;
    const std::array<BYTE, 6> shown =
        Positions(m_editor.KnobEditMode == KnobSetNone ? KnobSetInitial : set);
    sendPositions(shown);
    return shown;
}

bool KnobRules::EndKnobEditMode(std::array<BYTE, 6>& shown) {
    if (m_editor.KnobEditMode == KnobSetNone)
        return false;
    shown = SelectKnobSet(m_editor.KnobEditMode);
    return true;
}

void KnobRules::ResetKnobs(const std::function<void(int knob)>& showCentre) {
    sendPositions({KnobCentre, KnobCentre, KnobCentre, KnobCentre, KnobCentre, KnobCentre});
    for (int k = 1; k <= 6; ++k) {
        if (showCentre)
            showCentre(k);
        m_editor.StoreKnob(k, KnobCentre);
    }
}

int KnobRules::ShownAssign1Type() const {
    return std::min<int>(m_editor.CommonValue(Assign1TypeAddress),
                         int(Assign1TypeNames.size()) - 1);
}

int KnobRules::ShownAssign2Layer(int parameter) const {
    return std::min<int>(m_editor.CommonValue(Assign2Address(parameter)), Assign2Layers - 1) + 1;
}

int KnobRules::ShownAssign2Type(int parameter) const {
    return std::min<int>(m_editor.CommonValue(BYTE(Assign2Address(parameter) + 1)),
                         int(Assign2TypeNames.size()) - 1);
}

int KnobRules::ShownAssign2Sens(int parameter) const {
    return std::clamp<int>(m_editor.CommonValue(BYTE(0x24 + parameter - 1)), Assign2SensMin,
                           Assign2SensMax);
}

} // namespace editor
