/*
 * Checks the fixed bytes, the length and the checksum in turn, and leaves the address to
 * classifyBulkDump.
 */
#include "cs1x/DumpCheck.h"

#include "cs1x/BulkDump.h"
#include "cs1x/SysExConstants.h"

namespace cs1x {

std::optional<DumpBlock> intactBulkDump(std::span<const BYTE> message) {
    if (message.size() < BlockFrameSize || message[0] != SysExStart || message[1] != YamahaId ||
        (message[2] & 0xF0) != BulkDumpStatus || message[3] != Cs1xModelId)
        return std::nullopt;
    // Two 7-bit halves, high first: 00 17h gives 23 data bytes, so the message must be 34 bytes
    // long.
    const std::size_t count = (std::size_t(message[4]) << 7) | message[5];
    if (message.size() != count + BlockFrameSize || message.back() != SysExEnd)
        return std::nullopt;
    if (DumpChecksum(message, count) != message[BlockHeaderSize + count])
        return std::nullopt;
    return classifyBulkDump(message);
}

} // namespace cs1x
