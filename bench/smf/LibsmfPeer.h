#pragma once
// libsmf as a peer: the same load, walk (events in time order with their seconds), write and
// free. It runs in a child process, because libsmf stops the program with an assertion on some
// input (SysEx continuation packets, long meta events) and its free removes events one by one
// from an array, which grows with the square of a track's events.

#include "Report.h"

#include <string>
#include <vector>

namespace bench {

bool libsmfAvailable();

// Measures libsmf on the files (best pass per file, summed) with counts over the first
// maxTracks tracks. A free that has not finished after freeLimit seconds ends the measurement
// (time.free is then NaN).
void measureLibsmf(const std::vector<std::string>& paths, const std::string& out, int maxTracks,
                   double budget, int maxReps, double freeLimit, LibRun& total);

} // namespace bench
