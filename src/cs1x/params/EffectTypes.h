#pragma once
// The effect types of a performance: the reverb, chorus and variation types the Common page
// offers, with the MSB and LSB the synthesizer stores for each, the defaults a new variation
// type starts from, and the addresses of the effect parameters.

#include "cs1x/TPerformanceImage.h"

#include <array>
#include <span>

namespace editor {

// Common addresses of the effect types (MSB at the address, LSB behind it).
constexpr BYTE ReverbTypeAddress = 0x30;
constexpr BYTE ChorusTypeAddress = 0x32;
constexpr BYTE VariationTypeAddress = 0x34;
// The first variation parameter; P1..P5 and P10 are two-byte numbers from here to 0x41.
constexpr BYTE VariationParamsAddress = 0x36;

// A change of two consecutive common addresses: what SetCommon2 writes and sends.
struct CommonChange2 {
    BYTE Address = 0;
    BYTE Value1 = 0;
    BYTE Value2 = 0;
    // The parameter change F0 43 10 4B 60 00 address value1 value2 F7.
    std::array<BYTE, 10> message() const;
    bool operator==(const CommonChange2&) const = default;
};

// A two-byte number as a change of its two addresses (value div 128, value mod 128).
CommonChange2 twoByteChange(BYTE address, int value);

// A reverb or chorus type as the type box lists it.
struct EffectType {
    const char* Name;
    BYTE Msb;
    BYTE Lsb;
};

constexpr int ReverbTypeCount = 12;
constexpr int ChorusTypeCount = 12;
constexpr int VariationTypeCount = 44;
// The entry a stored variation type that matches no entry shows.
constexpr int ThruVariationType = 43;
// The variation parameters the editor edits, in the order of their defaults and of a preset.
constexpr int VariationParamCount = 6;
constexpr std::array<int, VariationParamCount> VariationTags{1, 2, 3, 4, 5, 10};

// A variation type with the values of P1..P5 and P10 it starts from.
struct VariationType {
    const char* Name;
    BYTE Msb;
    BYTE Lsb;
    std::array<int, VariationParamCount> Defaults;
};

extern const std::array<EffectType, ReverbTypeCount> ReverbTypes;
extern const std::array<EffectType, ChorusTypeCount> ChorusTypes;
extern const std::array<VariationType, VariationTypeCount> VariationTypes;

// The common address of variation parameter `tag` (1..5: 0x34 + 2 x tag, 10: 0x40). Throws
// std::out_of_range for another tag.
BYTE variationParamAddress(int tag);
// Position 0..5 of `tag` in VariationTags. Throws std::out_of_range for another tag.
std::size_t variationParamSlot(int tag);

// The stored bytes at common address `address` (0x30..0x45) and behind it.
int twoByteValue(const cs1x::TEffectImage& effect, BYTE address);
BYTE effectByte(const cs1x::TEffectImage& effect, BYTE address);
// Writes a change into the effect block (both addresses).
void applyChange(cs1x::TEffectImage& effect, const CommonChange2& change);

// The entry a reverb or chorus box shows for the stored MSB and LSB: the first with both
// equal, else the first with the same MSB, else entry 0 ("No Effect").
int effectTypeIndex(std::span<const EffectType> types, BYTE msb, BYTE lsb);
int reverbTypeIndex(const cs1x::TEffectImage& effect);
int chorusTypeIndex(const cs1x::TEffectImage& effect);
// The entry the variation box shows: the first with both bytes equal, else "THRU".
int variationTypeIndex(BYTE msb, BYTE lsb);
int variationTypeIndex(const cs1x::TEffectImage& effect);

// Picking entry `index` of a box. Throws std::out_of_range for an index the box does not have.
CommonChange2 reverbTypeChange(int index);
CommonChange2 chorusTypeChange(int index);
CommonChange2 variationTypeChange(int index);
// Backspace in a box: the type of the default effect block (Rev Hall1, Chorus1, Delay L,C,R).
CommonChange2 defaultReverbType();
CommonChange2 defaultChorusType();
CommonChange2 defaultVariationType();

// The 12 bytes a type change copies into addresses 0x36..0x41: high and low byte of P1..P5,
// P10. Throws std::out_of_range for an index outside 0..43.
std::array<BYTE, 2 * VariationParamCount> variationDefaultBytes(int index);
// The default of variation parameter `tag` of type `index`.
int variationDefault(int index, int tag);

} // namespace editor
