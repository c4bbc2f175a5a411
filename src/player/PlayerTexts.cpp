#include "player/PlayerTexts.h"

#include <cmath>
#include <cstdio>

namespace player {

std::string IntToStrZ(std::int32_t n, int width) {
    std::string s = std::to_string(n);
    if (int(s.size()) < width)
        s.insert(0, std::size_t(width) - s.size(), '0');
    return s;
}

std::string IntToStrBlank(std::int32_t n, int width) {
    std::string s = std::to_string(n);
    if (int(s.size()) < width)
        s.insert(0, std::size_t(width) - s.size(), ' ');
    return s;
}

std::string PlayedTimeText(std::int32_t ms) {
    std::string s = "      " + IntToStrBlank(ms / 60000, 4) + ":" + IntToStrZ(ms / 1000 % 60, 2) +
                    ":" + std::to_string(ms / 100 % 10);
    return s.substr(0, 15);
}

std::string BarPositionText(std::int32_t ticks, std::uint16_t division) {
    const std::int32_t d = division ? division : 1;
    std::string s = "      " + IntToStrBlank(ticks / (4 * d) + 1, 4) + ":" +
                    std::to_string(ticks / d % 4 + 1) + ":" +
                    IntToStrZ(std::int32_t(std::int64_t(ticks % d) * 120 / d), 3);
    return s.substr(0, 16);
}

std::string TotalTimeText(std::int32_t ms) {
    return std::to_string(ms / 60000) + ":" + IntToStrZ(ms / 1000 % 60, 2) + ":" +
           std::to_string(ms / 100 % 10);
}

std::string TempoText(double beatsPerMinute) {
    char text[64];
    std::snprintf(text, sizeof text, "%3.2f", beatsPerMinute);
    return text;
}

int PositionBarValue(std::int32_t ticks, std::int32_t lengthTicks, int range) {
    if (lengthTicks <= 0)
        return 0;
    return int(std::nearbyint(double(ticks) / lengthTicks * range));
}

} // namespace player
