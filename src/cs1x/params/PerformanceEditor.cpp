#include "cs1x/params/PerformanceEditor.h"

#include "cs1x/DefaultImages.h"
#include "cs1x/PerformanceData.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace editor {

namespace {

constexpr std::size_t CommonBlockOffset = 0;
constexpr std::size_t EffectBlockOffset = 57;
constexpr std::size_t ControllerBlockOffset = 91;

constexpr int NameLength = 8;

} // namespace

std::optional<std::size_t> CommonOffset(BYTE address) {
    if (address <= 0x2D)
        return CommonBlockOffset + cs1x::BlockHeaderSize + address;
    if (address >= 0x30 && address <= 0x46)
        return EffectBlockOffset + cs1x::BlockHeaderSize + std::size_t(address - 0x30);
    if (address >= 0x50 && address <= 0x58)
        return ControllerBlockOffset + cs1x::BlockHeaderSize + std::size_t(address - 0x50);
    return std::nullopt;
}

std::optional<std::size_t> LayerOffset(int layer, BYTE address) {
    if (layer < 1 || layer > cs1x::LayerCount || address > 0x28)
        return std::nullopt;
    return std::size_t(68 + 52 * layer + address);
}

BYTE CommonDefault(BYTE address) {
    if (address < 0x2E)
        return cs1x::dataByte(cs1x::DefaultCommon, address);
    if (address < 0x47)
        return cs1x::dataByte(cs1x::DefaultEffect, std::size_t(address - 0x30));
    return cs1x::dataByte(cs1x::DefaultController, std::size_t(address - 0x50));
}

std::string DisplayText(Display display, int position) {
    if (display == Display::Plain)
        return std::to_string(position);
    const int offset = position - 64;
    return offset < 0 ? std::to_string(offset) : "+" + std::to_string(offset);
}

const std::array<CommonSlider, 12> CommonSliders{{
    {1, "SBFCFMod", "EFCFMod", 0x56, 0, 127, 10, Display::Plain},
    {2, "SBFCCutOff", "EFCCutOff", 0x54, 0, 127, 10, Display::SignedOffset},
    {3, "SBFCVari", "EFCVari", 0x43, 0, 127, 10, Display::SignedOffset},
    {4, "SBMWPitch", "EMWPitch", 0x51, 0, 127, 10, Display::Plain},
    {5, "SBMWFMod", "EMWFMod", 0x52, 0, 127, 10, Display::Plain},
    {6, "SBMWCutOff", "EMWCutOff", 0x50, 0, 127, 10, Display::SignedOffset},
    {7, "SBPitchRange", "EPitchRange", 0x53, 40, 88, 5, Display::SignedOffset},
    {8, "SBPortaTime", "EPortaTime", 0x58, 0, 127, 10, Display::Plain},
    {9, "SBAssign2Sens1", "EAssign2Sens1", 0x24, 32, 96, 10, Display::SignedOffset},
    {10, "SBAssign2Sens2", "EAssign2Sens2", 0x25, 32, 96, 10, Display::SignedOffset},
    {11, "SBAssign2Sens3", "EAssign2Sens3", 0x26, 32, 96, 10, Display::SignedOffset},
    {12, "SBAssign2Sens4", "EAssign2Sens4", 0x27, 32, 96, 10, Display::SignedOffset},
}};

const CommonSlider& CommonSliderOfTag(int tag) {
    if (tag < 1 || tag > int(CommonSliders.size()))
        throw std::out_of_range("no common slider has Tag " + std::to_string(tag));
    return CommonSliders[std::size_t(tag - 1)];
}

const std::array<const char*, 30> ArpTypeNames{
    "UpOct1",    "UpOct2",    "UpOct4",     "DwOct1",     "DwOct2",     "DwOct4",
    "UpDwAOct1", "UpDwAOct2", "UpDwAOct4",  "UpDwBOct1",  "UpDwBOct2",  "UpDwBOct4",
    "RandmOct1", "RandmOct2", "RandmOct4",  "Techno-A",   "Techno-B",   "Techno-C",
    "Techno-D",  "DAHouse",   "Syncope A",  "Syncope B",  "Echo & Pan", "TekkEcho",
    "SweepLine", "PulseLine", "BassLine A", "BassLine B", "BassLine C", "BassLine D"};

const std::array<const char*, 10> ArpSubDivNames{"3/8",  "1/4",  "3/16", "1/6",  "1/8",
                                                 "3/32", "1/12", "1/16", "1/24", "1/32"};

std::vector<RefreshStep> RefreshSteps(int code) {
    using S = RefreshStep;
    switch (code) {
    case 0:
        return {S::Arpeggiator,   S::EffectTypes, S::Variation, S::NameCategory,
                S::CommonSliders, S::Mixer,       S::Knobs,     S::Layer};
    case 1:
        return {S::Arpeggiator, S::NameCategory, S::Mixer, S::Knobs};
    case 2:
        return {S::CommonSliders, S::EffectTypes, S::Variation, S::Mixer};
    case 3:
        return {S::CommonSliders};
    case 4:
    case 5:
    case 6:
    case 7:
        return {S::Mixer, S::Layer};
    default:
        return {};
    }
}

PerformanceEditor::PerformanceEditor() {
    ParamMsg = {0xF0, 0x43, 0x10, 0x4B, 0x60, 0, 0, 0, 0xF7};
    ParamMsg2 = {0xF0, 0x43, 0x10, 0x4B, 0x60, 0, 0, 0, 0, 0xF7};
}

void PerformanceEditor::send(std::span<const BYTE> message) {
    if (Send)
        Send(message);
    if (Sent)
        Sent(message);
}

BYTE* PerformanceEditor::commonByte(BYTE address) {
    auto offset = CommonOffset(address);
    if (!offset)
        return nullptr;
    return reinterpret_cast<BYTE*>(&EditBuffer) + *offset;
}

BYTE PerformanceEditor::CommonValue(BYTE address) const {
    auto offset = CommonOffset(address);
    return offset ? reinterpret_cast<const BYTE*>(&EditBuffer)[*offset] : BYTE(0);
}

BYTE PerformanceEditor::LayerValue(int layer, BYTE address) const {
    auto offset = LayerOffset(layer, address);
    return offset ? reinterpret_cast<const BYTE*>(&EditBuffer)[*offset] : BYTE(0);
}

void PerformanceEditor::SetCommon(BYTE address, BYTE value) {
    BYTE* place = commonByte(address);
    if (!place)
        return;
    *place = value;
    ParamMsg[5] = 0;
    ParamMsg[6] = address;
    ParamMsg[7] = value;
    send(ParamMsg);
}

void PerformanceEditor::SetCommon2(BYTE address, BYTE value1, BYTE value2) {
    BYTE* first = commonByte(address);
    BYTE* second = commonByte(BYTE(address + 1));
    if (!first || !second)
        return;
    *first = value1;
    *second = value2;
    ParamMsg2[5] = 0;
    ParamMsg2[6] = address;
    ParamMsg2[7] = value1;
    ParamMsg2[8] = value2;
    send(ParamMsg2);
}

void PerformanceEditor::writeLayer(int layer, BYTE address, BYTE value) {
    if (auto offset = LayerOffset(layer, address))
        reinterpret_cast<BYTE*>(&EditBuffer)[*offset] = value;
}

void PerformanceEditor::SetLayer(BYTE address, BYTE value) {
    if (!LayerOffset(1, address))
        return;
    const int first = AllLayers ? 1 : CurrentLayer;
    const int last = AllLayers ? cs1x::LayerCount : CurrentLayer;
    for (int layer = first; layer <= last; ++layer) {
        writeLayer(layer, address, value);
        ParamMsg[5] = BYTE(layer);
        ParamMsg[6] = address;
        ParamMsg[7] = value;
        send(ParamMsg);
    }
}

void PerformanceEditor::SetLayer2(BYTE address, BYTE value1, BYTE value2) {
    if (!LayerOffset(1, BYTE(address + 1)))
        return;
    const int first = AllLayers ? 1 : CurrentLayer;
    const int last = AllLayers ? cs1x::LayerCount : CurrentLayer;
    for (int layer = first; layer <= last; ++layer) {
        writeLayer(layer, address, value1);
        writeLayer(layer, BYTE(address + 1), value2);
        ParamMsg2[5] = BYTE(layer);
        ParamMsg2[6] = address;
        ParamMsg2[7] = value1;
        ParamMsg2[8] = value2;
        send(ParamMsg2);
    }
}

// Knob set 1 (Scene 1) lies at 0A..0F, set 2 (Scene 2) at 10..15, the initial positions at
// 16..1B.
void PerformanceEditor::StoreKnob(int knob, int position) {
    if (KnobEditMode >= 1 && KnobEditMode <= 3 && knob >= 1 && knob <= 6)
        SetCommon(BYTE(6 * KnobEditMode + 3 + knob), BYTE(std::clamp(position, 0, 127)));
}

void PerformanceEditor::LoadDefaults() {
    EditBuffer.Common = cs1x::DefaultCommon;
    EditBuffer.Effect = cs1x::DefaultEffect;
    EditBuffer.Controller = cs1x::DefaultController;
    for (int layer = 1; layer <= cs1x::LayerCount; ++layer) {
        cs1x::TLayerImage& image = EditBuffer.layer(layer);
        image = cs1x::DefaultLayer;
    }
}

bool PerformanceEditor::SendsScrollStep(bool endOfScroll) const {
    return endOfScroll || !SendWhileScrollingRef || *SendWhileScrollingRef;
}

void PerformanceEditor::CommonSliderScroll(int tag, int position, bool endOfScroll) {
    const CommonSlider& row = CommonSliderOfTag(tag);
    position = std::clamp(position, row.min, row.max);
    if (SendsScrollStep(endOfScroll))
        SetCommon(row.address, BYTE(position));
}

int PerformanceEditor::CommonSliderReset(int tag) {
    const CommonSlider& row = CommonSliderOfTag(tag);
    const BYTE value = CommonDefault(row.address);
    SetCommon(row.address, value);
    return value;
}

int PerformanceEditor::CommonSliderValue(int tag) const {
    const CommonSlider& row = CommonSliderOfTag(tag);
    return std::clamp(int(CommonValue(row.address)), row.min, row.max);
}

std::string PerformanceEditor::CleanName(const std::string& text) {
    std::string name = text.substr(0, NameLength);
    for (char& c : name)
        c = char(BYTE(c) & 0x7F);
    return name;
}

void PerformanceEditor::SendName(const std::string& text) {
    std::string name = CleanName(text);
    name.resize(NameLength, ' ');
    for (int i = 0; i < NameLength; ++i)
        SetCommon(BYTE(i), BYTE(name[std::size_t(i)]));
}

std::string PerformanceEditor::ShownName() const {
    std::string name;
    for (int i = 0; i < NameLength; ++i)
        name += char(CommonValue(BYTE(i)));
    const auto end = name.find_last_not_of(' ');
    name.erase(end == std::string::npos ? 1 : end + 1);
    return name == " " ? std::string() : name;
}

int PerformanceEditor::ShownCategory() const {
    return std::min<int>(CommonValue(CategoryAddress), int(cs1x::CategoryAbbrev.size()) - 1);
}

ArpMode PerformanceEditor::ArpSwitchMode() const {
    switch (CommonValue(ArpSwitchAddress) & 3) {
    case 0:
        return ArpMode::Off;
    case 2:
        return ArpMode::Hold;
    default:
        return ArpMode::On;
    }
}

bool PerformanceEditor::ArpSplit() const {
    return (CommonValue(ArpSwitchAddress) & 4) == 0;
}

void PerformanceEditor::ArpClick() {
    const BYTE byte = CommonValue(ArpSwitchAddress);
    SetCommon(ArpSwitchAddress, (byte & 3) != 0 ? BYTE(byte & 4) : BYTE(byte | 1));
}

void PerformanceEditor::HoldClick() {
    if (ArpSwitchMode() == ArpMode::Off)
        return;
    SetCommon(ArpSwitchAddress, BYTE(CommonValue(ArpSwitchAddress) ^ 3));
}

void PerformanceEditor::SplitClick() {
    SetCommon(ArpSwitchAddress, BYTE(CommonValue(ArpSwitchAddress) ^ 4));
}

int PerformanceEditor::ArpTempoNumber() const {
    return CommonValue(ArpTempoAddress) * 128 + CommonValue(ArpTempoAddress + 1);
}

void PerformanceEditor::SendArpTempoPosition(int position) {
    const int number = 201 - std::clamp(position, 0, 200);
    SetCommon2(ArpTempoAddress, BYTE(number / 128), BYTE(number % 128));
}

std::optional<int> PerformanceEditor::ParseArpTempo(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::nullopt;
    const auto last = text.find_last_not_of(' ');
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    if (*begin == '+')
        ++begin;
    long long number = 0;
    auto [ptr, error] = std::from_chars(begin, end, number);
    if (error == std::errc::result_out_of_range && ptr == end)
        return *begin == '-' ? 40 : 240;
    if (error != std::errc() || ptr != end)
        return std::nullopt;
    return int(std::clamp<long long>(number, 40, 240));
}

void PerformanceEditor::ArpMidiClick(int sliderPosition) {
    if (ArpTempoNumber() != 0)
        SetCommon2(ArpTempoAddress, 0, 0);
    else
        SendArpTempoPosition(sliderPosition);
}

int PerformanceEditor::ShownArpType() const {
    return std::min<int>(CommonValue(ArpTypeAddress), int(ArpTypeNames.size()) - 1);
}

int PerformanceEditor::ShownArpSubDiv() const {
    return std::min<int>(CommonValue(ArpSubDivAddress), int(ArpSubDivNames.size()) - 1);
}

bool PerformanceEditor::PortamentoShownOn() const {
    const BYTE value = CommonValue(PortamentoAddress);
    return value >= 16 || (value & 1) != 0;
}

void PerformanceEditor::PortaClick() {
    const BYTE e = CommonValue(PortamentoAddress) & 1;
    SetCommon(PortamentoAddress, BYTE(1 - e));
}

} // namespace editor
