#pragma once
// Recognising received bulk dumps by their header bytes (their checksums are not verified),
// and the synthesizer's announcement of a bulk dump started at its panel.

#include "platform/Types.h"

#include <optional>
#include <span>

namespace cs1x {

enum class BlockKind { Common, Effect, Controller, Layer, Utility };

// Which block a bulk dump carries.
struct DumpBlock {
    int item = 0; // 0..127 user performance, 128 current, 129 utility
    BlockKind kind = BlockKind::Common;
    int layer = 0; // 1..4 for a layer block, else 0

    // The block as the transfers count it: 00, 30h, 50h, or the layer number 1..4; the
    // utility is 00.
    int block() const;
    // 0..6: common, effect, controller, layers 1..4 (the utility gives 0).
    int index() const;
    bool operator==(const DumpBlock&) const = default;
};

// The block a received message carries, or nothing when it is not a CS1x bulk dump of a known
// block: it must have the Yamaha id, the CS1x model id, a bulk-dump status (any device nibble)
// and a count and address of the address map. Either effect size (23 or 21 bytes) is taken for
// either kind. The received count is not compared with the message length.
std::optional<DumpBlock> classifyBulkDump(std::span<const BYTE> message);

// The 9-byte message by which the synthesizer announces a dump started at its panel: bytes
// 3..6 are 4C 08 04 04 and byte 8 is F7.
bool isBulkDumpAnnouncement(std::span<const BYTE> message);

} // namespace cs1x
