#pragma once
// One play of the dense song through the recording loopback device at one timer accuracy:
// the lateness of each event as it reaches the device, the timer's jitter and drift, the
// timing clock, and the timer thread's share of a core. Prints its details as it goes.

#include <cstddef>

namespace bench {

struct LoopbackFigures {
    std::size_t events = 0, lost = 0, reordered = 0;
    // Lateness against the ideal moment, in ms; drift of the last second against the first.
    double p50 = 0, p99 = 0, max = 0, driftMs = 0;
};

LoopbackFigures runPlayerOnLoopback(int periodMs, int seconds, bool steady, bool notify);

} // namespace bench
