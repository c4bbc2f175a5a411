#pragma once
// libsmf as a peer: the same load, walk (events in time order with their seconds), write and
// free. It runs in a child process, because libsmf stops the program with an assertion on some
// input (SysEx continuation packets, long meta events), and its save and free search and remove
// events one by one in arrays, which grows with the square of a track's events.

#include "Report.h"

#include <string>
#include <vector>

namespace bench {

bool libsmfAvailable();

// Measures libsmf on the files (best pass per file, summed) with counts over the first
// maxTracks tracks. A stage that has not finished after stageLimit seconds ends the
// measurement; the stages that did not finish are NaN.
void measureLibsmf(const std::vector<std::string>& paths, const std::string& out, int maxTracks,
                   double budget, int maxReps, double stageLimit, LibRun& total);

} // namespace bench
