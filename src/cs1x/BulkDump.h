#pragma once
// Completing a block image into a ready-to-send bulk dump, and its checksum.

#include "platform/Types.h"

#include <cstddef>
#include <span>

namespace cs1x {

// Fills the header (bytes 0..8), the checksum and F7 of `image` in place and returns the
// message length, or 0 when `kind`/`low` name no block (the image is then left untouched).
// `kind` is 60h (current performance), 70h (user performance) or 50h (utility); `layer` is
// clamped to 0..4 and `number` (the user performance, kind 70h only) to 0..127. The data bytes
// must already be in the image. The device byte is the program's DeviceNumber.
WORD BuildBulkDump(BYTE kind, int layer, BYTE low, int number, std::span<BYTE> image);
// The same with an explicit device number 0..15.
WORD BuildBulkDump(BYTE kind, int layer, BYTE low, int number, std::span<BYTE> image, BYTE device);

// Checksum of bytes 4 .. 8 + count of a bulk dump: the 7-bit value that makes count, address,
// data and checksum add up to a multiple of 128 (00, never 80h).
BYTE DumpChecksum(std::span<const BYTE> image, std::size_t count);

} // namespace cs1x
