#pragma once
// Write and verify: after user performances were sent, they are received back and compared
// block by block with what was sent; those that differ (or did not come back whole) are sent
// again, up to a number of times, and those still wrong are named.

#include "cs1x/TPerformanceImage.h"

#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace cs1x {

class DumpTransfer;

// The blocks (0 common, 1 effect, 2 controller, 3..6 layers 1..4) whose data differ between
// two user performances; the headers and checksums do not count.
std::vector<int> DifferingBlocks(const TPerformanceImage& a, const TPerformanceImage& b);

// Receives the user performances `slots` from the synthesizer into `into` (which keeps its
// contents where nothing whole arrived); `complete` tells which arrived whole. The engine's
// stores, selection, switches and panel hooks are as before afterwards; its observers see the
// receive. False when the receive did not run (offline, cancelled at once).
bool ReceiveSlotsAside(DumpTransfer& engine, std::span<const int> slots, TBank& into,
                       std::array<bool, ItemCount>& complete);

// A SendStarting hook that first receives the user slots about to change (aside, into a
// scratch bank) and then calls `then`: so what is kept before an overwrite is what the
// synthesizer holds now, not what was last received from it.
std::function<void(std::span<const int>)>
ReceiveFirst(DumpTransfer& engine, std::function<void(std::span<const int>)> then);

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
