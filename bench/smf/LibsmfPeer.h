#pragma once
// libsmf as a peer: the same load, walk (events in time order with their seconds), write and
// free.

#include "Report.h"

#include <string>

namespace bench {

// Runs one pass; adds counts over the first maxTracks tracks. False when libsmf is absent or
// cannot read the file.
bool libsmfPass(const std::string& in, const std::string& out, int maxTracks, LibRun& run,
                Stages& pass);
bool libsmfAvailable();

} // namespace bench
