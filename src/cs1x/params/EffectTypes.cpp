#include "cs1x/params/EffectTypes.h"

#include "cs1x/DefaultImages.h"
#include "cs1x/Messages.h"

#include <stdexcept>
#include <string>

namespace editor {

const std::array<EffectType, ReverbTypeCount> ReverbTypes{{
    {"No Effect", 0, 0},
    {"Rev Hall1", 1, 0},
    {"Rev Hall2", 1, 1},
    {"Rev Room1", 2, 0},
    {"Rev Room2", 2, 1},
    {"Rev Room3", 2, 2},
    {"Rev Stage1", 3, 0},
    {"Rev Stage2", 3, 1},
    {"Rev Plate", 4, 0},
    {"Rev WhiteRm", 16, 0},
    {"Rev Tunnel", 17, 0},
    {"Rev Basement", 19, 0},
}};

const std::array<EffectType, ChorusTypeCount> ChorusTypes{{
    {"No Effect", 0, 0},
    {"Chorus1", 65, 0},
    {"Chorus2", 65, 1},
    {"Chorus3", 65, 2},
    {"Chorus4", 65, 8},
    {"Celeste1", 66, 0},
    {"Celeste2", 66, 1},
    {"Celeste3", 66, 2},
    {"Celeste4", 66, 8},
    {"Flanger1", 67, 0},
    {"Flanger2", 67, 1},
    {"Flanger3", 67, 8},
}};

// P3 of "Delay L,R" is 3752, as the synthesizer's own default has it.
const std::array<VariationType, VariationTypeCount> VariationTypes{{
    {"No Effect", 0, 0, {0, 0, 0, 0, 0, 0}},
    {"Rev Hall1", 1, 0, {18, 10, 8, 13, 49, 40}},
    {"Rev Hall2", 1, 1, {25, 10, 28, 6, 46, 40}},
    {"Rev Room1", 2, 0, {5, 10, 16, 4, 49, 40}},
    {"Rev Room2", 2, 1, {12, 10, 5, 4, 38, 40}},
    {"Rev Room3", 2, 2, {9, 10, 47, 5, 36, 40}},
    {"Rev Stage1", 3, 0, {19, 10, 16, 7, 54, 40}},
    {"Rev Stage2", 3, 1, {11, 10, 16, 7, 51, 40}},
    {"Rev Plate", 4, 0, {25, 10, 6, 8, 49, 40}},
    {"Delay L,C,R", 5, 0, {3333, 1667, 5000, 5000, 74, 32}},
    {"Delay L,R", 6, 0, {2500, 3750, 3752, 3750, 87, 32}},
    {"Echo", 7, 0, {1700, 80, 1780, 80, 10, 40}},
    {"Cross Delay", 8, 0, {1700, 1750, 111, 1, 10, 32}},
    {"Early Ref1", 9, 0, {0, 19, 5, 16, 64, 32}},
    {"Early Ref2", 9, 1, {2, 7, 10, 16, 64, 32}},
    {"Gate Reverb", 10, 0, {0, 15, 6, 2, 64, 32}},
    {"Reverse Gate", 11, 0, {1, 19, 8, 3, 64, 32}},
    {"Rev Karaoke1", 20, 0, {63, 97, 0, 48, 0, 64}},
    {"Rev Karaoke2", 20, 1, {55, 105, 0, 50, 0, 64}},
    {"Rev Karaoke3", 20, 2, {43, 110, 14, 53, 0, 64}},
    {"Chorus1", 65, 0, {6, 54, 77, 106, 0, 64}},
    {"Chorus2", 65, 1, {8, 63, 64, 30, 0, 64}},
    {"Chorus3", 65, 2, {4, 44, 64, 110, 0, 64}},
    {"Chorus4", 65, 8, {9, 32, 69, 104, 0, 64}},
    {"Celeste1", 66, 0, {12, 32, 64, 0, 0, 127}},
    {"Celeste2", 66, 1, {28, 18, 90, 2, 0, 84}},
    {"Celeste3", 66, 2, {4, 63, 44, 2, 0, 127}},
    {"Celeste4", 66, 8, {8, 29, 64, 0, 0, 127}},
    {"Flanger1", 67, 0, {14, 14, 104, 2, 0, 96}},
    {"Flanger2", 67, 1, {32, 17, 26, 2, 0, 96}},
    {"Flanger3", 67, 8, {4, 109, 109, 2, 0, 127}},
    {"Symphonic", 68, 0, {12, 25, 16, 0, 0, 127}},
    {"Rotary Sp.", 69, 0, {81, 35, 0, 0, 0, 127}},
    {"Tremolo", 70, 0, {83, 56, 0, 0, 0, 127}},
    {"Auto PAN", 71, 0, {76, 80, 32, 5, 0, 127}},
    {"Phaser1", 72, 0, {8, 111, 74, 104, 0, 64}},
    {"Phaser2", 72, 8, {8, 111, 74, 108, 0, 64}},
    {"Distortion", 73, 0, {40, 20, 72, 53, 48, 127}},
    {"Overdrive", 74, 0, {29, 24, 68, 45, 55, 127}},
    {"G-Amp.Sim.", 75, 0, {39, 1, 48, 55, 0, 127}},
    {"3 Band EQ", 76, 0, {70, 34, 60, 10, 70, 127}},
    {"2 Band EQ", 77, 0, {28, 70, 46, 70, 0, 127}},
    {"Auto Wah", 78, 0, {70, 56, 39, 25, 0, 127}},
    {"THRU", 64, 0, {0, 0, 0, 0, 0, 0}},
}};

namespace {

// Position of common address `address` in the effect block's data.
std::size_t effectIndex(BYTE address) {
    if (address < cs1x::LowEffect || address >= cs1x::LowEffect + cs1x::CurrentEffectDataSize)
        throw std::out_of_range("not an effect address: " + std::to_string(address));
    return static_cast<std::size_t>(address - cs1x::LowEffect);
}

template <typename T, std::size_t N> const T& entryAt(const std::array<T, N>& list, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= N)
        throw std::out_of_range("no effect type " + std::to_string(index));
    return list[static_cast<std::size_t>(index)];
}

CommonChange2 defaultChange(BYTE address) {
    return {address, effectByte(cs1x::DefaultEffect, address),
            effectByte(cs1x::DefaultEffect, static_cast<BYTE>(address + 1))};
}

} // namespace

std::array<BYTE, 10> CommonChange2::message() const {
    return cs1x::parameterChange2(0, Address, Value1, Value2);
}

CommonChange2 twoByteChange(BYTE address, int value) {
    const auto [high, low] = cs1x::splitTwoByteValue(value);
    return {address, high, low};
}

BYTE variationParamAddress(int tag) {
    if (tag >= 1 && tag <= 5)
        return static_cast<BYTE>(VariationTypeAddress + 2 * tag);
    if (tag == 10)
        return 0x40;
    throw std::out_of_range("no variation parameter " + std::to_string(tag));
}

std::size_t variationParamSlot(int tag) {
    for (std::size_t i = 0; i < VariationTags.size(); ++i)
        if (VariationTags[i] == tag)
            return i;
    throw std::out_of_range("no variation parameter " + std::to_string(tag));
}

BYTE effectByte(const cs1x::TEffectImage& effect, BYTE address) {
    return cs1x::dataByte(effect, effectIndex(address));
}

int twoByteValue(const cs1x::TEffectImage& effect, BYTE address) {
    return effectByte(effect, address) * 128 + effectByte(effect, static_cast<BYTE>(address + 1));
}

void applyChange(cs1x::TEffectImage& effect, const CommonChange2& change) {
    // Both addresses are checked before either is written.
    const std::size_t first = effectIndex(change.Address);
    const std::size_t second = effectIndex(static_cast<BYTE>(change.Address + 1));
    cs1x::dataByte(effect, first) = change.Value1;
    cs1x::dataByte(effect, second) = change.Value2;
}

int effectTypeIndex(std::span<const EffectType> types, BYTE msb, BYTE lsb) {
    for (std::size_t i = 0; i < types.size(); ++i)
        if (types[i].Msb == msb && types[i].Lsb == lsb)
            return static_cast<int>(i);
    for (std::size_t i = 0; i < types.size(); ++i)
        if (types[i].Msb == msb)
            return static_cast<int>(i);
    return 0;
}

int reverbTypeIndex(const cs1x::TEffectImage& effect) {
    return effectTypeIndex(ReverbTypes, effectByte(effect, ReverbTypeAddress),
                           effectByte(effect, ReverbTypeAddress + 1));
}

int chorusTypeIndex(const cs1x::TEffectImage& effect) {
    return effectTypeIndex(ChorusTypes, effectByte(effect, ChorusTypeAddress),
                           effectByte(effect, ChorusTypeAddress + 1));
}

int variationTypeIndex(BYTE msb, BYTE lsb) {
    for (std::size_t i = 0; i < VariationTypes.size(); ++i)
        if (VariationTypes[i].Msb == msb && VariationTypes[i].Lsb == lsb)
            return static_cast<int>(i);
    return ThruVariationType;
}

int variationTypeIndex(const cs1x::TEffectImage& effect) {
    return variationTypeIndex(effectByte(effect, VariationTypeAddress),
                              effectByte(effect, VariationTypeAddress + 1));
}

CommonChange2 reverbTypeChange(int index) {
    const EffectType& type = entryAt(ReverbTypes, index);
    return {ReverbTypeAddress, type.Msb, type.Lsb};
}

CommonChange2 chorusTypeChange(int index) {
    const EffectType& type = entryAt(ChorusTypes, index);
    return {ChorusTypeAddress, type.Msb, type.Lsb};
}

CommonChange2 variationTypeChange(int index) {
    const VariationType& type = entryAt(VariationTypes, index);
    return {VariationTypeAddress, type.Msb, type.Lsb};
}

CommonChange2 defaultReverbType() {
    return defaultChange(ReverbTypeAddress);
}

CommonChange2 defaultChorusType() {
    return defaultChange(ChorusTypeAddress);
}

CommonChange2 defaultVariationType() {
    return defaultChange(VariationTypeAddress);
}

std::array<BYTE, 2 * VariationParamCount> variationDefaultBytes(int index) {
    const VariationType& type = entryAt(VariationTypes, index);
    std::array<BYTE, 2 * VariationParamCount> bytes{};
    for (std::size_t i = 0; i < type.Defaults.size(); ++i) {
        const auto [high, low] = cs1x::splitTwoByteValue(type.Defaults[i]);
        bytes[2 * i] = high;
        bytes[2 * i + 1] = low;
    }
    return bytes;
}

int variationDefault(int index, int tag) {
    return entryAt(VariationTypes, index).Defaults[variationParamSlot(tag)];
}

} // namespace editor
