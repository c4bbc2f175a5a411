#pragma once
// Tenths shown as a real number with one decimal: the editor's effect values and the utility
// window's master tune.

#include <string>

namespace cs1x {

// v / 10 with one decimal, the separator between the whole and the tenths, blanks put in front
// up to `width` characters.
std::string formatTenths(int v, const std::string& decimalSeparator, int width = 0);

} // namespace cs1x
