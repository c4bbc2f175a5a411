#pragma once
// How the program holds CS1x data: every block as the complete bulk-dump message that carries
// it (a block image), so that receiving stores a message as it arrives, sending completes the
// header and checksum in place, and files hold the same bytes.

#include "cs1x/SysExConstants.h"

#include <array>
#include <cstddef>

namespace cs1x {

// One block as its bulk-dump message: 9 header bytes, the data, checksum and F7.
template <std::size_t Size> using TBlockImage = std::array<BYTE, Size>;

using TCommonImage = TBlockImage<CommonImageSize>;
// Room for the current performance's form (23 data bytes); user and preset performances use
// only the first 32 bytes.
using TEffectImage = TBlockImage<EffectImageSize>;
using TControllerImage = TBlockImage<ControllerImageSize>;
using TLayerImage = TBlockImage<LayerImageSize>;
using TUtilityImage = TBlockImage<UtilityImageSize>;

// The data byte `index` of a block image (message byte 9 + index).
template <std::size_t Size> constexpr BYTE& dataByte(TBlockImage<Size>& image, std::size_t index) {
    return image[BlockHeaderSize + index];
}
template <std::size_t Size>
constexpr BYTE dataByte(const TBlockImage<Size>& image, std::size_t index) {
    return image[BlockHeaderSize + index];
}

// One performance: its seven block images laid end to end (319 bytes), in the order common,
// effect, controller, layers 1..4.
struct TPerformanceImage {
    TCommonImage Common{};
    TEffectImage Effect{};
    TControllerImage Controller{};
    std::array<TLayerImage, LayerCount> Layer{};

    // Layer 1..4.
    TLayerImage& layer(int number) { return Layer[static_cast<std::size_t>(number - 1)]; }
    const TLayerImage& layer(int number) const {
        return Layer[static_cast<std::size_t>(number - 1)];
    }
};
static_assert(sizeof(TPerformanceImage) == 319, "the seven images lie end to end");

// The user bank: slot p holds user performance p + 1.
using TBank = std::array<TPerformanceImage, PerformanceCount>;

} // namespace cs1x
