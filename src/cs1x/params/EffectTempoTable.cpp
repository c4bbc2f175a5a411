#include "cs1x/params/EffectTempoTable.h"

#include "cs1x/params/EffectDisplay.h"

#include <algorithm>

namespace editor {

int delayTime(int tempo, int divisor) {
    constexpr int TenthsPerWholeNoteMinute = 2400000; // 4 beats x 60000 ms x 10
    const int t = std::clamp(tempo, MinTempo, MaxTempo);
    const int denominator = t * std::max(divisor, 1);
    const int quotient = TenthsPerWholeNoteMinute / denominator;
    const int twiceRemainder = 2 * (TenthsPerWholeNoteMinute % denominator);
    if (twiceRemainder > denominator || (twiceRemainder == denominator && quotient % 2 == 1))
        return quotient + 1;
    return quotient;
}

DelayTable delayTable(int tempo, int min, int max, const std::string& decimalSeparator) {
    DelayTable table;
    table.Title =
        "Delay-Time (Tempo " + std::to_string(std::clamp(tempo, MinTempo, MaxTempo)) + ")";
    for (std::size_t i = 0; i < DelayDivisors.size(); ++i) {
        DelayItem& item = table.Items[i];
        item.Divisor = DelayDivisors[i];
        item.Value = delayTime(tempo, item.Divisor);
        item.Caption = "1/" + std::to_string(item.Divisor) + ": " +
                       formatTenths(item.Value, decimalSeparator, 3) + " ms";
        item.Enabled = item.Value >= min && item.Value <= max;
    }
    return table;
}

} // namespace editor
