#pragma once
// Comparisons of the program's performance images with the virtual CS1x's memory.

#include "cs1x/PerformanceData.h"
#include "cs1x/TPerformanceImage.h"
#include "sim/SynthMemory.h"

#include <algorithm>
#include <cstddef>

namespace testing_support {

// True when bank slot `slot` holds the data of the synthesizer's user performance `data`.
inline bool sameUserData(const cs1x::TPerformanceImage& slot, const sim::PerformanceData& data) {
    auto same = [](const BYTE* image, const auto& bytes, std::size_t n) {
        return std::equal(bytes.begin(), bytes.begin() + std::ptrdiff_t(n),
                          image + cs1x::BlockHeaderSize);
    };
    if (!same(slot.Common.data(), data.common, data.common.size()) ||
        !same(slot.Effect.data(), data.effect, cs1x::UserEffectDataSize) ||
        !same(slot.Controller.data(), data.controller, data.controller.size()))
        return false;
    for (int l = 1; l <= 4; ++l)
        if (!same(slot.layer(l).data(), data.layers[std::size_t(l - 1)], cs1x::LayerDataSize))
            return false;
    return true;
}

} // namespace testing_support
