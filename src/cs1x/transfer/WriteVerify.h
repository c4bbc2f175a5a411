#pragma once
// Write and verify: after user performances were sent, they are received back and compared
// block by block with what was sent; those that differ (or did not come back whole) are sent
// again, up to a number of times, and those still wrong are named.

#include "cs1x/TPerformanceImage.h"

#include <span>
#include <string>
#include <vector>

namespace cs1x {

class DumpTransfer;

// The blocks (0 common, 1 effect, 2 controller, 3..6 layers 1..4) whose data differ between
// two user performances; the headers and checksums do not count.
std::vector<int> DifferingBlocks(const TPerformanceImage& a, const TPerformanceImage& b);

struct VerifyOutcome {
    // Slots sent again, in the order of the rounds.
    std::vector<int> resent;
    // Slots that still differed after the last round.
    std::vector<int> stillWrong;
};

// Receives the user performances `slots` back from the synthesizer into a scratch bank,
// compares them with the engine's UserBank (what was sent) and sends the differing ones again,
// up to `attempts` times. The engine's stores, selection, switches and hooks are as before
// afterwards; the resends keep no overwrite of their own (they complete the send).
VerifyOutcome VerifySentPerformances(DumpTransfer& engine, std::span<const int> slots,
                                     int attempts = 3);

// The box that names the slots still wrong after a verified send.
std::string StillWrongText(std::span<const int> slots, const TBank& bank);

} // namespace cs1x
