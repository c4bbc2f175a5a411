#pragma once
// One play of a song through the program's real path on JACK: the player's timer, the output
// driver, the program's JACK client and its port, into a client of the benchmark's own that
// notes the frame of every message that arrives.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct JackPlayerFigures {
    std::size_t events = 0, lost = 0, reordered = 0;
    int xruns = 0;
    // |arrival - ideal moment - latency| in ms, the latency being the median of arrival - ideal.
    double p50 = 0, p99 = 0, max = 0, latencyMs = 0;
    // The mean error of the last second against that of the first, in ms.
    double driftMs = 0;
    // The first events off by more than 0.5 ms: when they were due (s into the song) and by
    // how much (ms).
    std::vector<std::pair<double, double>> outliers;
};

struct JackPlayerRun {
    int seconds = 20;
    int accuracyMs = 3;  // the player's timer period
    bool stamped = true; // frame-stamped writing, or the old writing at the period's first frame
    bool load = false;   // busy loops on every core while it plays
    bool steady = false; // one tempo throughout
};

// On the JACK server the environment names (a JackDummyServer of the caller's). Throws
// std::runtime_error when the path cannot be set up.
JackPlayerFigures runPlayerOnJack(const JackPlayerRun& run);

} // namespace bench
