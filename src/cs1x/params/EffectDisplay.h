#pragma once
// How a variation parameter's value is shown: the display kind of its description record picks
// a value-name list (1..15) or one of the computed displays (20..27).

#include "cs1x/TConstantTables.h"
#include "cs1x/TenthsText.h"

#include <string>

namespace editor {

// Computed display kinds of the variation parameter records.
enum DisplayKind : int {
    DisplayDecimal = 20,      // v
    DisplaySignedOffset = 21, // v - 64, "+" from 64 on
    DisplayDryWet = 22,       // "D63>W" .. "D=W" .. "D<W63"
    DisplayErBalance = 23,    // "E63>R" .. "E=R" .. "E<R63"
    DisplayDelayTime = 24,    // tenths of a millisecond: "500.0 ms"
    DisplayDecibel = 25,      // signed offset with " dB"
    DisplayTenths = 26,       // v / 10 with one decimal
    DisplayPhase = 27,        // 3v - 192 degrees, "+" from 64 on
};

// The value lists a display kind can pick.
constexpr int FirstValueListKind = 1;
constexpr int LastValueListKind = cs1x::ValueListCount;

// v / 10 with one decimal (the utility window shows its master tune the same way).
using cs1x::formatTenths;

// The text of value `v` in display kind `kind`. A value-name list shows entry v; a value the
// list has no entry for, and a kind that is neither a list nor a computed display, show v in
// decimal, so the box never hides what the synthesizer holds.
std::string variationValueText(int kind, int v, const cs1x::TConstantTables& tables,
                               const std::string& decimalSeparator);

} // namespace editor
