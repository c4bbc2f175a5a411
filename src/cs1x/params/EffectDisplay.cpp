#include "cs1x/params/EffectDisplay.h"

#include <cstdlib>

namespace editor {

namespace {

std::string signedOffset(int v) {
    return (v >= 64 ? "+" : "") + std::to_string(v - 64);
}

// "<low>n>" below 64, "<low>=<high>" at 64, "<low><<high>n" above: the balance of two parts.
std::string balance(int v, char low, char high) {
    if (v < 64)
        return std::string(1, low) + std::to_string(64 - v) + ">" + high;
    if (v == 64)
        return std::string(1, low) + "=" + high;
    return std::string(1, low) + "<" + high + std::to_string(v - 64);
}

} // namespace

std::string variationValueText(int kind, int v, const cs1x::TConstantTables& tables,
                               const std::string& decimalSeparator) {
    switch (kind) {
    case DisplaySignedOffset:
        return signedOffset(v);
    case DisplayDryWet:
        return balance(v, 'D', 'W');
    case DisplayErBalance:
        return balance(v, 'E', 'R');
    case DisplayDelayTime:
        return formatTenths(v, decimalSeparator) + " ms";
    case DisplayDecibel:
        return signedOffset(v) + " dB";
    case DisplayTenths:
        return formatTenths(v, decimalSeparator);
    case DisplayPhase:
        return (v >= 64 ? "+" : "") + std::to_string(3 * v - 192) + " deg";
    default:
        break;
    }
    if (kind >= FirstValueListKind && kind <= LastValueListKind) {
        const auto& list = tables.ValueLists[static_cast<std::size_t>(kind)];
        if (v >= 0 && static_cast<std::size_t>(v) < list.size())
            return list[static_cast<std::size_t>(v)];
    }
    return std::to_string(v);
}

} // namespace editor
