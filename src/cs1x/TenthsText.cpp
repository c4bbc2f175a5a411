#include "cs1x/TenthsText.h"

#include <cstdlib>

namespace cs1x {

std::string formatTenths(int v, const std::string& decimalSeparator, int width) {
    // Integer arithmetic: the tenths are exact, and the text does not follow the C locale.
    const int magnitude = std::abs(v);
    std::string text = (v < 0 ? "-" : "") + std::to_string(magnitude / 10) + decimalSeparator +
                       std::to_string(magnitude % 10);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

} // namespace cs1x
