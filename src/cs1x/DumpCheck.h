#pragma once
// Checking that a received bulk dump arrived whole: the transfers store only dumps whose
// frame, byte count and checksum agree, so a message damaged on the way never reaches a bank
// slot, the current performance or the utility.

#include "cs1x/DumpClassifier.h"

#include "platform/Types.h"

#include <optional>
#include <span>

namespace cs1x {

// The block an intact CS1x bulk dump carries: F0 43 0n 4B, a byte count that matches the
// message length, an address of a known block, the right checksum and F7 at the end. Nothing
// for any other message.
std::optional<DumpBlock> intactBulkDump(std::span<const BYTE> message);

} // namespace cs1x
