#include "cs1x/params/PerformanceSections.h"

#include "cs1x/DefaultImages.h"
#include "cs1x/PerformanceBlocks.h"
#include "cs1x/files/SysExFiles.h"

#include <algorithm>

namespace editor {

namespace {

// One parameter as a control sends it: its first address and one or two bytes.
struct Unit {
    BYTE address;
    BYTE width;
};

// The common block's parameters in address order, two-byte numbers as one unit.
void addRange(std::vector<Unit>& units, int first, int last) {
    for (int address = first; address <= last; ++address)
        units.push_back({BYTE(address), 1});
}
void addPairs(std::vector<Unit>& units, int first, int last) {
    for (int address = first; address < last; address += 2)
        units.push_back({BYTE(address), 2});
}

// Addresses of the section's parameters; mid 0 for common ones, else the layer.
std::vector<Unit> unitsOf(Section section) {
    std::vector<Unit> units;
    switch (section) {
    case Section::Effects:
        // Reverb, chorus and variation types, variation parameters 1-5 and 10, then the single
        // bytes up to chorus to reverb. 45h and 46h are fixed by every send.
        addPairs(units, 0x30, 0x41);
        addRange(units, 0x42, 0x44);
        break;
    case Section::Arpeggiator:
        units.push_back({ArpTempoAddress, 2});
        addRange(units, ArpTypeAddress, ArpSwitchAddress);
        break;
    case Section::Common:
        // Name, category, volume and the knob positions; the Assign 2 layer and type pairs; the
        // sensitivities and Assign 1; the controllers.
        addRange(units, 0x00, 0x1B);
        addPairs(units, 0x1C, 0x23);
        addRange(units, 0x24, 0x28);
        addRange(units, 0x50, 0x58);
        break;
    default:
        // Bank and program, mono and note shift, the detune in one message, the rest alone.
        addRange(units, 0x00, 0x04);
        units.push_back({0x05, 2});
        addRange(units, 0x07, 0x28);
        break;
    }
    return units;
}

int layerOf(Section section) {
    switch (section) {
    case Section::Layer1:
        return 1;
    case Section::Layer2:
        return 2;
    case Section::Layer3:
        return 3;
    case Section::Layer4:
        return 4;
    default:
        return 0;
    }
}

std::size_t offsetOf(Section section, BYTE address) {
    const int layer = layerOf(section);
    // Every address of the tables above exists.
    return layer == 0 ? *CommonOffset(address) : *LayerOffset(layer, address);
}

BYTE byteAt(const cs1x::TPerformanceImage& image, std::size_t offset) {
    return reinterpret_cast<const BYTE*>(&image)[offset];
}

bool unitDiffers(const cs1x::TPerformanceImage& a, const cs1x::TPerformanceImage& b,
                 Section section, const Unit& unit) {
    for (int byte = 0; byte < unit.width; ++byte) {
        const std::size_t offset = offsetOf(section, BYTE(unit.address + byte));
        if (byteAt(a, offset) != byteAt(b, offset))
            return true;
    }
    return false;
}

constexpr BYTE VariationTypeAddress = 0x34;
constexpr BYTE FirstVariationParameter = 0x36;
constexpr BYTE LastVariationParameter = 0x41;
constexpr BYTE ProgramAddress = 0x02;

// Keeps the editor's layer choice while a section writes one layer.
struct LayerChoice {
    PerformanceEditor& editor;
    BYTE current = editor.CurrentLayer;
    bool all = editor.AllLayers;
    ~LayerChoice() {
        editor.CurrentLayer = current;
        editor.AllLayers = all;
    }
};

} // namespace

const char* SectionName(Section section) {
    switch (section) {
    case Section::Effects:
        return "Effects";
    case Section::Arpeggiator:
        return "Arpeggiator";
    case Section::Common:
        return "Common";
    case Section::Layer1:
        return "Layer 1";
    case Section::Layer2:
        return "Layer 2";
    case Section::Layer3:
        return "Layer 3";
    case Section::Layer4:
        return "Layer 4";
    }
    return "";
}

std::vector<std::size_t> SectionPositions(Section section) {
    std::vector<std::size_t> positions;
    for (const Unit& unit : unitsOf(section))
        for (int byte = 0; byte < unit.width; ++byte)
            positions.push_back(offsetOf(section, BYTE(unit.address + byte)));
    return positions;
}

bool SectionDiffers(const cs1x::TPerformanceImage& a, const cs1x::TPerformanceImage& b,
                    Section section) {
    const std::vector<std::size_t> positions = SectionPositions(section);
    return std::any_of(positions.begin(), positions.end(),
                       [&](std::size_t offset) { return byteAt(a, offset) != byteAt(b, offset); });
}

int TakeSection(PerformanceEditor& editor, const cs1x::TPerformanceImage& source, Section section) {
    const int layer = layerOf(section);
    LayerChoice kept{editor};
    editor.AllLayers = false;
    if (layer != 0)
        editor.CurrentLayer = BYTE(layer);
    // What the edit buffer held before: the rules below look at the differences to it.
    const cs1x::TPerformanceImage before = editor.EditBuffer;
    const std::vector<Unit> units = unitsOf(section);
    const bool typeChanged = section == Section::Effects &&
                             unitDiffers(before, source, section, Unit{VariationTypeAddress, 2});
    // The voice bank is picked with its program: the three go together, as the Layer page
    // sends them.
    const bool bankChanged = layer != 0 && unitDiffers(before, source, section, Unit{0x00, 2});
    int sent = 0;
    for (const Unit& unit : units) {
        bool send = unitDiffers(before, source, section, unit);
        if (typeChanged && unit.address >= FirstVariationParameter &&
            unit.address <= LastVariationParameter)
            send = true;
        if (bankChanged && unit.address <= ProgramAddress)
            send = true;
        if (!send)
            continue;
        const BYTE first = byteAt(source, offsetOf(section, unit.address));
        if (unit.width == 2) {
            const BYTE second = byteAt(source, offsetOf(section, BYTE(unit.address + 1)));
            if (layer == 0)
                editor.SetCommon2(unit.address, first, second);
            else
                editor.SetLayer2(unit.address, first, second);
        } else if (layer == 0) {
            editor.SetCommon(unit.address, first);
        } else {
            editor.SetLayer(unit.address, first);
        }
        ++sent;
    }
    return sent;
}

cs1x::TPerformanceImage PerformanceOfFile(const TTrackEvent* common) {
    cs1x::TPerformanceImage image{};
    image.Common = cs1x::DefaultCommon;
    image.Effect = cs1x::DefaultEffect;
    image.Controller = cs1x::DefaultController;
    for (cs1x::TLayerImage& layer : image.Layer)
        layer = cs1x::DefaultLayer;
    for (int kind = 1; kind <= 3 + cs1x::LayerCount; ++kind)
        cs1x::CopyBlockFromSMF(common, kind, cs1x::BlockImage(image, kind));
    return image;
}

} // namespace editor
