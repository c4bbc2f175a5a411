#pragma once
// The seven blocks of a performance by kind number, as the bank tools and the editor's
// sections take them: 1 common, 2 effect, 3 controller, 4..7 layers 1..4.

#include "cs1x/TPerformanceImage.h"

#include <array>
#include <cstddef>
#include <span>

namespace cs1x {

constexpr int BlockKinds = 7;
// Data bytes each kind keeps in a user performance.
std::size_t BlockDataSize(int kind);

// The seven blocks of a source performance, each from its first byte (header, then data).
using PerformanceBlocks = std::array<std::span<const BYTE>, BlockKinds>;
// The image of block `kind` (1..7) of a performance.
std::span<BYTE> BlockImage(TPerformanceImage& performance, int kind);
// The blocks of a performance image.
PerformanceBlocks BlocksOf(const TPerformanceImage& performance);

} // namespace cs1x
