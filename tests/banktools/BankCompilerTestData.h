#pragma once
// Performances for the bank compiler's tests: named, in a category, and with data bytes marked
// so that every block of one can be told apart from those of another.

#include "cs1x/PerformanceData.h"
#include "cs1x/TPerformanceImage.h"

#include <string>

namespace testing_support {

// A performance named `name` (padded to 8) in category `category`, its other data bytes
// marked with `seed`.
inline cs1x::TPerformanceImage markedPerformance(const std::string& name, BYTE category,
                                                 BYTE seed) {
    cs1x::TBank bank{};
    cs1x::InitBankSlot(bank, 0);
    cs1x::TPerformanceImage p = bank[0];
    for (std::size_t k = 0; k < cs1x::NameLength; ++k)
        cs1x::dataByte(p.Common, k) = BYTE(k < name.size() ? name[k] : ' ');
    cs1x::dataByte(p.Common, cs1x::CommonCategory) = category;
    cs1x::dataByte(p.Common, 20) = BYTE(seed & 0x7F);
    cs1x::dataByte(p.Effect, 3) = BYTE(seed & 0x7F);
    cs1x::dataByte(p.Controller, 2) = BYTE(seed & 0x7F);
    for (int l = 1; l <= 4; ++l)
        cs1x::dataByte(p.layer(l), 5) = BYTE((seed + l) & 0x7F);
    return p;
}

} // namespace testing_support
