/*
 * Turns the count and address in a dump's header into a DumpBlock, whose block() and index() then
 * number the block for other code. Current and user dumps place the layer in different address
 * bytes, so both are first reduced to the same item and layer values and then matched by one set
 * of tests.
 */
#include "cs1x/DumpClassifier.h"

#include "cs1x/SysExConstants.h"

namespace cs1x {

// Common and utility both give 00, so only the item tells them apart.
int DumpBlock::block() const {
    switch (kind) {
    case BlockKind::Effect:
        return LowEffect;
    case BlockKind::Controller:
        return LowController;
    case BlockKind::Layer:
        return layer;
    default:
        return LowCommon;
    }
}

int DumpBlock::index() const {
    switch (kind) {
    case BlockKind::Effect:
        return 1;
    case BlockKind::Controller:
        return 2;
    // Layers 1..4 follow the three other blocks as 3..6.
    case BlockKind::Layer:
        return 2 + layer;
    default:
        return 0;
    }
}

std::optional<DumpBlock> classifyBulkDump(std::span<const BYTE> m) {
    // The header runs to byte 8 (address low), so a shorter message carries no block.
    if (m.size() < BlockHeaderSize || m[1] != YamahaId || m[3] != Cs1xModelId ||
        (m[2] & 0xF0) != BulkDumpStatus)
        return std::nullopt;
    const BYTE count = m[5], high = m[6], mid = m[7], low = m[8];

    if (high == AddressUtility) {
        if (count == UtilityDataSize && mid == 0 && low == 0)
            return DumpBlock{ItemUtility, BlockKind::Utility, 0};
        return std::nullopt;
    }
    const bool current = high == AddressCurrent;
    const bool user = (high & 0xF0) == AddressUser;
    if (!current && !user)
        return std::nullopt;
    // Keeps a user item within 0..127, clear of the numbers for current and utility.
    if (user && mid > 0x7F)
        return std::nullopt;
    const int item = current ? ItemCurrent : mid;
    // Layers 1..4 only: 60 0L 00 or 7L pp 00.
    const int layer = current ? mid : high - AddressUser;
    // The common part sits at layer 0: 60 00 ll or 70 pp ll.
    const bool commonPart = current ? mid == 0 : high == AddressUser;

    // Common and layer blocks share address low 00; commonPart and the count separate them.
    if (count == CommonDataSize && low == LowCommon && commonPart)
        return DumpBlock{item, BlockKind::Common, 0};
    if ((count == CurrentEffectDataSize || count == UserEffectDataSize) && low == LowEffect &&
        commonPart)
        return DumpBlock{item, BlockKind::Effect, 0};
    if (count == ControllerDataSize && low == LowController && commonPart)
        return DumpBlock{item, BlockKind::Controller, 0};
    // Example: 73 05 00 is layer 3 of user performance 5, with block() 3 and index() 5. An address
    // such as 75 05 00 gives layer 5 and is refused.
    if (count == LayerDataSize && low == LowCommon && layer >= 1 && layer <= LayerCount)
        return DumpBlock{item, BlockKind::Layer, layer};
    return std::nullopt;
}

bool isBulkDumpAnnouncement(std::span<const BYTE> m) {
    // The length is tested first, which makes the reads up to m[8] valid.
    return m.size() == 9 && m[3] == 0x4C && m[4] == 0x08 && m[5] == 0x04 && m[6] == 0x04 &&
           m[8] == SysExEnd;
}

} // namespace cs1x
