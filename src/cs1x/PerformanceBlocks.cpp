#include "cs1x/PerformanceBlocks.h"

#include "cs1x/SysExConstants.h"

#include <algorithm>

namespace cs1x {

namespace {

constexpr std::array<std::size_t, BlockKinds> dataSizes{
    CommonDataSize, UserEffectDataSize, ControllerDataSize, LayerDataSize,
    LayerDataSize,  LayerDataSize,      LayerDataSize};

} // namespace

std::size_t BlockDataSize(int kind) {
    return dataSizes.at(std::size_t(kind - 1));
}

std::span<BYTE> BlockImage(TPerformanceImage& performance, int kind) {
    switch (kind) {
    case 1:
        return performance.Common;
    case 2:
        return performance.Effect;
    case 3:
        return performance.Controller;
    default:
        return performance.layer(std::clamp(kind, 4, 7) - 3);
    }
}

PerformanceBlocks BlocksOf(const TPerformanceImage& performance) {
    return {
        std::span<const BYTE>(performance.Common),     std::span<const BYTE>(performance.Effect),
        std::span<const BYTE>(performance.Controller), std::span<const BYTE>(performance.Layer[0]),
        std::span<const BYTE>(performance.Layer[1]),   std::span<const BYTE>(performance.Layer[2]),
        std::span<const BYTE>(performance.Layer[3])};
}

} // namespace cs1x
