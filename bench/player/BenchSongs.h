#pragma once
// The songs the player benchmark plays, with the ideal moment of every tick by their tempo map.

#include "smf/TSMF.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace bench {

constexpr std::uint16_t kDivision = 960;

struct TempoSegment {
    std::int32_t tick;
    std::int32_t tempo;
    double startUs;
};

struct Song {
    std::unique_ptr<TSMF> smf;
    std::vector<TempoSegment> tempos;
    // Microseconds from tick 0 to `tick` by the tempo map.
    double idealUs(double tick) const;
};

// Note-on and note-off pairs on the 16 channels, one event per tick (2,000 a second); the tempo
// changes every five seconds between two values (none with `steady`).
Song makeDenseSong(int seconds, bool steady);
// What a player meets in a real piece: a chord of four notes every 50 ms, whose note-offs go at
// the same tick as the next chord's note-ons (bursts of eight), and a single note between them
// every 12.5 ms (about 320 messages a second); the tempo changes as in makeDenseSong.
Song makeChordSong(int seconds, bool steady);

} // namespace bench
