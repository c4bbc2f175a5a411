#pragma once
// Writing a table file in the layout LoadConstantTables reads: what the build's table maker
// uses to produce constant.dll, and what tests use to make small files of their own.

#include "cs1x/TConstantTables.h"

#include <array>
#include <string>
#include <vector>

namespace cs1x {

// The contents of a table file, in the form they are written (names without line numbers).
struct ConstantTablesContent {
    std::array<TVariParamSet, VariParamSetCount> VariParamSets;
    // Lists 1..9 at index 0..8 with the sizes of ValueNameListSizes.
    std::array<std::vector<std::string>, ValueNameListCount> ValueNameLists;
    // Voice lists 0..16: 128 names each, list 12 six.
    std::array<std::vector<std::string>, VoiceListCount> VoiceNames;
    std::array<BYTE, ExtraBankCount> ExtraBankSizes{};
    std::array<BYTE, ExtraVoiceCount> ExtraBankPrograms{};
    std::vector<std::string> BaseVoiceNames;      // 128
    std::vector<std::string> ExtraBankVoiceNames; // 354, bank after bank
    std::vector<std::string> ControllerNames;     // 96; empty for an unnamed controller
    std::array<TPerformanceImage, PerformanceCount> PresetBank{};
};

// Where each reading step of a written file begins: step s (1..22) at StepStart[s], voice k
// (0..353) of the extra banks at ExtraVoiceStart[k]; End is the file's length.
struct ConstantTablesLayout {
    std::array<long, 23> StepStart{};
    std::vector<long> ExtraVoiceStart;
    long End = 0;
};

// Writes `content` to `fileName`. Throws ECs1xError naming the list whose size is wrong, and
// EInOutError when the file cannot be written.
ConstantTablesLayout writeConstantTables(const ConstantTablesContent& content,
                                         const std::string& fileName);

} // namespace cs1x
