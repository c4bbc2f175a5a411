#pragma once
// The fixed knowledge about the synthesizer that ships in the table file constant.dll: the
// variation-effect parameters and their value names, the voice names of every voice bank, the
// controller names and the preset performances; and the tables assembled from them.

#include "cs1x/TPerformanceImage.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cs1x {

constexpr int VariParamSetCount = 22;
constexpr int VariParamCount = 16;
constexpr int ValueNameListCount = 9;
constexpr std::array<int, ValueNameListCount> ValueNameListSizes{128, 128, 61,  70, 128,
                                                                 45,  128, 105, 128};
constexpr int ValueListCount = 15; // lists 1..9 from the file, 10..15 built in
constexpr int VoiceListCount = 17;
constexpr int DrumVoiceList = 12;
constexpr int DrumVoiceCount = 6;
constexpr int ExtraBankCount = 44;
constexpr int ExtraVoiceCount = 354;
constexpr int ControllerNameCount = 96;
constexpr int VariationTypeCount = 44;
constexpr std::size_t VariNameLength = 22;
constexpr std::size_t ValueNameLength = 7;

// One parameter of a variation effect type. A Name of 20 blanks marks a parameter the type does
// not have; Display 1..15 picks a value list, 20..27 a computed display.
struct TVariParam {
    std::string Name;
    std::int16_t Min = 0;
    std::int16_t Max = 0;
    BYTE Display = 0;
    bool operator==(const TVariParam&) const = default;
};
using TVariParamSet = std::array<TVariParam, VariParamCount>;

// A voice of an extra bank: its name and its program number 1..127.
struct ExtraBankVoice {
    std::string Name;
    int Program = 0;
    bool operator==(const ExtraBankVoice&) const = default;
};

struct TConstantTables {
    // Set s (1..22) at index s - 1; parameter k (1..16) at index k - 1.
    std::array<TVariParamSet, VariParamSetCount> VariParamSets;
    // Value list k (1..15) at index k; index 0 is unused.
    std::array<std::vector<std::string>, ValueListCount + 1> ValueLists;
    // Voice lists 0..16: "001:name" .. "128:name" (list 12: six lines).
    std::array<std::vector<std::string>, VoiceListCount> VoiceLists;
    std::array<BYTE, ExtraBankCount> ExtraBankSizes{};
    std::array<BYTE, ExtraVoiceCount> ExtraBankPrograms{};
    // The 128 voices of bank MSB 0 LSB 0, numbered like the voice lists.
    std::vector<std::string> BaseVoiceList;
    // Extra bank b (1..44) at index b - 1.
    std::array<std::vector<ExtraBankVoice>, ExtraBankCount> ExtraBanks;
    // 128 lines "001: --" .. with the voices of extra bank 44 at their programs.
    std::vector<std::string> Bank44Overlay;
    // "000: name" .. "095: --": the items of the utility window's controller boxes.
    std::vector<std::string> ControllerNames;
    // The preset performances; their effect images use 32 bytes.
    std::array<TPerformanceImage, PerformanceCount> PresetBank{};
    // Variation type 0..43 -> its parameter set 1..22.
    std::array<BYTE, VariationTypeCount> VariationTypeMap{};

    // The program number 1..127 of the index-th voice (from 0) of extra bank 1..44. Throws
    // ECs1xError "Wrong call to GetExtraBankNr (b:.. i:..)" for a bank or index that does not
    // exist, and with " r:.." added for a program number outside 1..127.
    int GetExtraBankNr(int bank, int index) const;
    // Parameter set 1..22.
    const TVariParamSet& variParamSet(int set) const {
        return VariParamSets.at(static_cast<std::size_t>(set - 1));
    }
};

// n (0..999) in three digits with leading zeros.
std::string threeDigits(int n);

} // namespace cs1x
