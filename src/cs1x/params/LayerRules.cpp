#include "cs1x/params/LayerRules.h"

#include "cs1x/params/MixerRules.h"

#include "cs1x/DefaultImages.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace editor {

namespace {

constexpr std::size_t VoiceBytes = 12; // block bytes before address 0x03: header and voice

BYTE layerDefault(BYTE address) {
    return cs1x::dataByte(cs1x::DefaultLayer, address);
}

} // namespace

const std::array<LayerHoriSlider, 13> LayerHoriSliders{{
    {1, "SBTuneNote", "ETuneNote", "Note Shift", 0x04, 40, 88, LayerDisplay::SignedOffset},
    {2, "SBNoteHigh", "ENoteHigh", "Limit High", 0x0C, 0, 127, LayerDisplay::NoteName},
    {3, "SBNoteLow", "ENoteLow", "Limit Low", 0x0B, 0, 127, LayerDisplay::NoteName},
    {4, "SBFilterCutoff", "EFilterCutoff", "Cut Off", 0x11, 0, 127, LayerDisplay::SignedOffset},
    {5, "SBFilterResonance", "EFilterResonance", "Resonance", 0x12, 0, 127,
     LayerDisplay::SignedOffset},
    {6, "SBVelHigh", "EVelHigh", "Limit High", 0x1C, 1, 127, LayerDisplay::Plain},
    {7, "SBVelLow", "EVelLow", "Limit Low", 0x1B, 1, 127, LayerDisplay::Plain},
    {8, "SBVelOffset", "EVelOffset", "Offset", 0x09, 0, 127, LayerDisplay::SignedOffset},
    {9, "SBVelDepth", "EVelDepth", "Depth", 0x08, 0, 127, LayerDisplay::Plain},
    {10, "SBLFOAMod", "ELFOAMod", "Amp Mod", 0x20, 33, 95, LayerDisplay::SignedOffset},
    {11, "SBLFOFMod", "ELFOFMod", "Filter Mod", 0x22, 49, 79, LayerDisplay::SignedOffset},
    {12, "SBLFOPMod", "ELFOPMod", "Pitch Mod", 0x21, 1, 127, LayerDisplay::SignedOffset},
    {13, "SBLFOSpeed", "ELFOSpeed", "Speed", 0x1E, 1, 127, LayerDisplay::SignedOffset},
}};

const std::array<LayerVertSlider, 14> LayerVertSliders{{
    {1, "SBAEGAT", "EAEGAT", "AT", "Attack Time", 0x13, 126},
    {2, "SBAEGDT", "EAEGDT", "DT", "Decay Time", 0x14, 126},
    {3, "SBAEGSL", "EAEGSL", "SL", "Sustain Level", 0x1D, 127},
    {4, "SBAEGRT", "EAEGRT", "RT", "Release Time", 0x15, 126},
    {5, "SBFEGAT", "EFEGAT", "AT", "Attack Time", 0x23, 126},
    {6, "SBFEGDT", "EFEGDT", "DT", "Decay Time", 0x24, 126},
    {7, "SBFEGSL", "EFEGSL", "SL", "Sustain Level", 0x25, 127},
    {8, "SBFEGRT", "EFEGRT", "RT", "Release Time", 0x26, 126},
    {9, "SBPEGIL", "EPEGIL", "IL", "Initial Level", 0x17, 127},
    {10, "SBPEGAT", "EPEGAT", "AT", "Attack Time", 0x18, 126},
    {11, "SBPEGAL", "EPEGAL", "AL", "Attack Level", 0x27, 127},
    {12, "SBPEGDT", "EPEGDT", "DT", "Decay Time", 0x28, 126},
    {13, "SBPEGRT", "EPEGRT", "RT", "Release Time", 0x19, 126},
    {14, "SBPEGRL", "EPEGRL", "RL", "Release Level", 0x1A, 127},
}};

const LayerHoriSlider& LayerHoriSliderOfTag(int tag) {
    if (tag < 1 || tag > int(LayerHoriSliders.size()))
        throw std::out_of_range("no layer slider has Tag " + std::to_string(tag));
    return LayerHoriSliders[std::size_t(tag - 1)];
}

const LayerVertSlider& LayerVertSliderOfTag(int tag) {
    if (tag < 1 || tag > int(LayerVertSliders.size()))
        throw std::out_of_range("no envelope slider has Tag " + std::to_string(tag));
    return LayerVertSliders[std::size_t(tag - 1)];
}

std::string NoteName(int note) {
    static constexpr std::array<const char*, 12> pitch{"C",  "C#", "D",  "D#", "E",  "F",
                                                       "F#", "G",  "G#", "A",  "A#", "B"};
    note = std::clamp(note, 0, 127);
    return std::string(pitch[std::size_t(note % 12)]) + std::to_string(note / 12 - 2);
}

std::string LayerHoriText(int tag, int position) {
    switch (LayerHoriSliderOfTag(tag).display) {
    case LayerDisplay::NoteName:
        return NoteName(position);
    case LayerDisplay::Plain:
        return DisplayText(Display::Plain, position);
    case LayerDisplay::SignedOffset:
        break;
    }
    return DisplayText(Display::SignedOffset, position);
}

std::string LayerVertText(int position) {
    return DisplayText(Display::SignedOffset, 127 - position);
}

std::string DetuneText(int position, const std::string& decimalPoint) {
    const int tenths = position - 128;
    const int whole = (tenths < 0 ? -tenths : tenths) / 10;
    const int fraction = (tenths < 0 ? -tenths : tenths) % 10;
    std::string text =
        (tenths < 0 ? "-" : "") + std::to_string(whole) + decimalPoint + std::to_string(fraction);
    if (text.size() < 2)
        text.insert(0, 2 - text.size(), ' ');
    return text;
}

const std::array<const char*, 4> LFOWaveNames{"Sawtooth", "Triangle", "S & H rand", "Element"};
const std::array<const char*, 3> LFOSyncNames{"Free Run", "Retrigger", "Element"};

const std::array<BankEntry, BankEntryCount>& BankEntries() {
    static const std::array<BankEntry, BankEntryCount> entries = [] {
        std::array<BankEntry, BankEntryCount> list{};
        std::size_t e = 0;
        for (int lsb = 0; lsb <= 12; ++lsb)
            list[e++] = {"PRE " + std::to_string(lsb), 63, BYTE(lsb)};
        for (int lsb = 123; lsb <= 126; ++lsb)
            list[e++] = {"PRE " + std::to_string(lsb), 63, BYTE(lsb)};
        for (int lsb : {0,  1,  3,  6,  8,  12, 14, 16, 17, 18, 19, 20, 24,  25, 27,
                        28, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,  45, 64,
                        65, 66, 67, 68, 69, 70, 71, 72, 96, 97, 98, 99, 100, 101})
            list[e++] = {"XG" + cs1x::threeDigits(lsb), 0, BYTE(lsb)};
        list[e++] = {"SFX", 64, 0};
        return list;
    }();
    return entries;
}

int BankEntryOf(BYTE msb, BYTE lsb) {
    if (msb == 63) {
        if (lsb <= 12)
            return lsb;
        if (lsb >= 123 && lsb <= 126)
            return lsb - 110;
        return 0;
    }
    if (msb == 64)
        return SFXEntry;
    const int number = std::min<int>(lsb, 101);
    int entry = FirstXGEntry;
    for (int e = FirstXGEntry; e < SFXEntry; ++e)
        if (BankEntries()[std::size_t(e)].lsb <= number)
            entry = e;
    return entry;
}

ProgramList ProgramListOf(const cs1x::TConstantTables& tables, int entry) {
    if (entry < 0 || entry >= BankEntryCount)
        throw std::out_of_range("no bank entry " + std::to_string(entry));
    ProgramList list;
    if (entry < FirstXGEntry) {
        list.lines = tables.VoiceLists.at(std::size_t(entry));
        if (entry == cs1x::DrumVoiceList)
            list.highest = cs1x::DrumVoiceCount - 1;
    } else if (entry == FirstXGEntry) {
        list.lines = tables.BaseVoiceList;
    } else if (entry < SFXEntry) {
        const int bank = entry - FirstXGEntry;
        list.lines = tables.BaseVoiceList;
        const auto& voices = tables.ExtraBanks.at(std::size_t(bank - 1));
        for (std::size_t i = 0; i < voices.size(); ++i) {
            const int p = tables.GetExtraBankNr(bank, int(i));
            if (std::size_t(p) <= list.lines.size())
                list.lines[std::size_t(p - 1)] = cs1x::threeDigits(p) + ":" + voices[i].Name + "*";
        }
    } else {
        list.lines = tables.Bank44Overlay;
    }
    list.highest = std::min(list.highest, int(list.lines.size()) - 1);
    return list;
}

BYTE LayerRules::value(BYTE address) const {
    return m_editor.LayerValue(m_editor.CurrentLayer, address);
}

int LayerRules::HoriPosition(int tag) const {
    const LayerHoriSlider& row = LayerHoriSliderOfTag(tag);
    return std::clamp(int(value(row.address)), row.min, row.max);
}

int LayerRules::VertPosition(int tag) const {
    const LayerVertSlider& row = LayerVertSliderOfTag(tag);
    return std::clamp(127 - int(value(row.address)), 0, row.maxPosition);
}

int LayerRules::DetunePosition() const {
    return std::min(16 * value(DetuneAddress) + value(DetuneAddress + 1), DetuneMax);
}

int LayerRules::ShownLFOWave() const {
    return std::min<int>(value(LFOWaveAddress), int(LFOWaveNames.size()) - 1);
}

int LayerRules::ShownLFOSync() const {
    return std::min<int>(value(LFOSyncAddress), int(LFOSyncNames.size()) - 1);
}

bool LayerRules::MuteShownDown() const {
    return value(mixer::LayerSwitchAddress) == 0;
}

bool LayerRules::MonoShownDown() const {
    return value(MonoAddress) == 0;
}

bool LayerRules::SoloShownDown() const {
    return m_editor.SoloLayer != 0 && m_editor.SoloLayer == m_editor.CurrentLayer;
}

int LayerRules::ShownBankEntry() const {
    return BankEntryOf(value(VoiceMsbAddress), value(VoiceLsbAddress));
}

int LayerRules::StoredProgram() const {
    return value(ProgramAddress);
}

int LayerRules::LimitNoteHigh(int position, int lowPosition) {
    return std::max(position, lowPosition);
}

int LayerRules::LimitNoteLow(int position, int highPosition) {
    return std::min(position, highPosition);
}

int LayerRules::HoriScroll(int tag, int position, int otherLimitPosition, bool endOfScroll) {
    const LayerHoriSlider& row = LayerHoriSliderOfTag(tag);
    position = std::clamp(position, row.min, row.max);
    if (tag == NoteHighTag)
        position = LimitNoteHigh(position, otherLimitPosition);
    else if (tag == NoteLowTag)
        position = LimitNoteLow(position, otherLimitPosition);
    if (m_editor.SendsScrollStep(endOfScroll))
        m_editor.SetLayer(row.address, BYTE(position));
    return position;
}

void LayerRules::VertScroll(int tag, int position, bool endOfScroll) {
    const LayerVertSlider& row = LayerVertSliderOfTag(tag);
    position = std::clamp(position, 0, row.maxPosition);
    if (m_editor.SendsScrollStep(endOfScroll))
        m_editor.SetLayer(row.address, BYTE(127 - position));
}

int LayerRules::HoriReset(int tag) {
    const LayerHoriSlider& row = LayerHoriSliderOfTag(tag);
    const BYTE fallback = layerDefault(row.address);
    m_editor.SetLayer(row.address, fallback);
    return fallback;
}

int LayerRules::VertReset(int tag) {
    const LayerVertSlider& row = LayerVertSliderOfTag(tag);
    const BYTE fallback = layerDefault(row.address);
    m_editor.SetLayer(row.address, fallback);
    return 127 - fallback;
}

void LayerRules::DetuneScroll(int position, bool endOfScroll) {
    position = std::clamp(position, 0, DetuneMax);
    if (m_editor.SendsScrollStep(endOfScroll))
        m_editor.SetLayer2(DetuneAddress, BYTE(position / 16), BYTE(position % 16));
}

int LayerRules::DetuneReset() {
    m_editor.SetLayer2(DetuneAddress, layerDefault(DetuneAddress), layerDefault(DetuneAddress + 1));
    return DetunePosition();
}

void LayerRules::MuteClick() {
    m_editor.SetLayer(mixer::LayerSwitchAddress, value(mixer::LayerSwitchAddress) == 0 ? 1 : 0);
}

void LayerRules::MonoClick() {
    m_editor.SetLayer(MonoAddress, value(MonoAddress) == 0 ? 1 : 0);
}

void LayerRules::LFOWavePick(int entry) {
    if (entry >= 0)
        m_editor.SetLayer(LFOWaveAddress, BYTE(entry));
}

void LayerRules::LFOSyncPick(int entry) {
    if (entry >= 0)
        m_editor.SetLayer(LFOSyncAddress, BYTE(entry));
}

void LayerRules::BankPick(int entry, int programEntry) {
    const BankEntry& bank = BankEntries().at(std::size_t(entry));
    m_editor.SetLayer(VoiceMsbAddress, bank.msb);
    m_editor.SetLayer(VoiceLsbAddress, bank.lsb);
    m_editor.SetLayer(ProgramAddress, BYTE(std::clamp(programEntry, 0, 127)));
}

void LayerRules::ProgramPick(int entry) {
    if (entry >= 0)
        m_editor.SetLayer(ProgramAddress, BYTE(std::min(entry, 127)));
}

void LayerRules::CopyLayer() {
    m_editor.LayerClipboard = m_editor.EditBuffer.layer(m_editor.CurrentLayer);
    m_editor.ClipboardValid = true;
}

void LayerRules::PasteLayer() {
    cs1x::TLayerImage& target = m_editor.EditBuffer.layer(m_editor.CurrentLayer);
    std::copy(m_editor.LayerClipboard.begin() + VoiceBytes, m_editor.LayerClipboard.end(),
              target.begin() + VoiceBytes);
}

void LayerRules::ResetLayer() {
    cs1x::TLayerImage& target = m_editor.EditBuffer.layer(m_editor.CurrentLayer);
    std::copy(cs1x::DefaultLayer.begin() + VoiceBytes, cs1x::DefaultLayer.end(),
              target.begin() + VoiceBytes);
}

} // namespace editor
