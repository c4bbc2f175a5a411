#pragma once
// The operations on the program's stores of performances and the utility: fresh bank slots,
// the default utility, the text a performance is shown by, and taking a performance over into
// the current performance.

#include "cs1x/TPerformanceImage.h"

#include <array>
#include <span>
#include <string>

namespace cs1x {

// The category abbreviations, index 0..22 (0: no category).
extern const std::array<const char*, 23> CategoryAbbrev;

// Bank slot p (0..127) becomes the default performance with layer 1 switched on.
void InitBankSlot(TBank& bank, int p);
// The utility image becomes DefaultUtility.
void InitUtility(TUtilityImage& utility);

// The label of a common block's data: category abbreviation (above 22 shown as the last),
// ":" and the 8 name characters as they are.
std::string BlockLabel(std::span<const BYTE> commonData);
// The label of user performance `item` (0..127) of `bank`, of `current` for item 128, and the
// empty text for any other item.
std::string PerformanceLabel(int item, const TBank& bank, const TPerformanceImage& current);

// The current performance takes over `source` (a user or preset performance): every block
// image except its last byte (57 -> 56, 32 -> 31, 20 -> 19, 52 -> 51 bytes). The headers are
// rewritten when the current performance is next sent.
void CopyToCurrent(const TPerformanceImage& source, TPerformanceImage& current);

} // namespace cs1x
