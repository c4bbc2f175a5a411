#pragma once
// The tempo table of delay times offered on a delay-time slider: the length of a 1/2 .. 1/32
// note at the arpeggiator tempo, in tenths of a millisecond, as the slider takes it.

#include <array>
#include <string>

namespace editor {

// The note values of the table, as divisors of a whole note.
constexpr std::array<int, 9> DelayDivisors{2, 3, 4, 6, 8, 12, 16, 24, 32};
// The tempo range of the arpeggiator (beats per minute).
constexpr int MinTempo = 40;
constexpr int MaxTempo = 240;

// The length of a 1/divisor note at `tempo` in tenths of a millisecond: 2400000 / (tempo x
// divisor) to the nearest whole number, a half going to the even neighbour. The tempo is
// limited to 40..240.
int delayTime(int tempo, int divisor);

// One note item of the menu.
struct DelayItem {
    int Divisor = 0;
    int Value = 0;        // the delay time in tenths of a millisecond
    std::string Caption;  // "1/4: 500.0 ms"
    bool Enabled = false; // the value lies within the slider's range
};

// The menu as it opens on a slider with range min..max.
struct DelayTable {
    std::string Title; // "Delay-Time (Tempo 120)"
    std::array<DelayItem, DelayDivisors.size()> Items;
};

// The texts of the menu's last item.
inline constexpr const char* DelayCancelCaption = "Cancel";

DelayTable delayTable(int tempo, int min, int max, const std::string& decimalSeparator);

} // namespace editor
