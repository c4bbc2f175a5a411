#pragma once
// The texts the player window shows for the played time, the bar position, the song length and
// the tempo, and the value of its position bar.

#include <cstdint>
#include <string>

namespace player {

// Decimal text of n with zeros put in front up to `width` (a minus sign stays behind them).
std::string IntToStrZ(std::int32_t n, int width);
// The same with blanks in front.
std::string IntToStrBlank(std::int32_t n, int width);

// Six blanks, minutes (blank-padded to 4), seconds (2 digits), tenths: "      3:05:3".
// At most 15 characters.
std::string PlayedTimeText(std::int32_t ms);
// Six blanks, bar (from 1, blank-padded to 4), beat (1..4), 120ths of a beat (3 digits), four
// beats to the bar: "      2:1:060". At most 16 characters.
std::string BarPositionText(std::int32_t ticks, std::uint16_t division);
// Minutes, seconds (2 digits) and tenths of the song's length: "3:05:3".
std::string TotalTimeText(std::int32_t ms);
// The tempo with two decimals, at least three characters.
std::string TempoText(double beatsPerMinute);
// Position bar value 0..range for a tick of the song.
int PositionBarValue(std::int32_t ticks, std::int32_t lengthTicks, int range = 400);

} // namespace player
