/*
 * Cuts 319-byte performance images into data arrays and finds the bytes behind a block reference.
 * The factory state and the preset table both go through PerformanceData::fromImage. The const
 * block() does the lookup for both overloads, so readers and writers agree on which blocks exist
 * and how long they are. Its spans point into the SynthMemory itself and must not outlive it.
 */
#include "sim/SynthMemory.h"

#include "sim/FactoryBanks.h"

#include "cs1x/DefaultImages.h"
#include "cs1x/SysExConstants.h"

#include <algorithm>
#include <utility>

namespace sim {

namespace {

// Offsets of the seven block images in a performance image.
constexpr std::size_t CommonAt = 0, EffectAt = 57, ControllerAt = 91, LayersAt = 111;
constexpr std::size_t Header = cs1x::BlockHeaderSize;

template <std::size_t N>
void copyData(std::span<const BYTE, 319> image, std::size_t at, std::array<BYTE, N>& out,
              std::size_t count = N) {
    std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(at + Header), count, out.begin());
}

// Built on the first call, where the language makes other threads wait until it is complete. The
// table then stays put, so references into it hold for the rest of the run.
const std::array<PerformanceData, 128>& presets() {
    static const std::array<PerformanceData, 128> bank = [] {
        std::array<PerformanceData, 128> b{};
        for (std::size_t p = 0; p < b.size(); ++p)
            b[p] = PerformanceData::fromImage(PresetBankImages[p]);
        return b;
    }();
    return bank;
}

} // namespace

PerformanceData PerformanceData::fromImage(std::span<const BYTE, 319> image) {
    PerformanceData d;
    copyData(image, CommonAt, d.common);
    // User and preset images carry 21 effect bytes; the last two are the edit buffer's own.
    std::copy_n(cs1x::DefaultEffect.begin() + Header, d.effect.size(), d.effect.begin());
    // Overwrites indexes 0 to 20 only. Copying the defaults after this instead of before would
    // wipe out the image's values.
    copyData(image, EffectAt, d.effect, cs1x::UserEffectDataSize);
    copyData(image, ControllerAt, d.controller);
    for (std::size_t l = 0; l < d.layers.size(); ++l)
        copyData(image, LayersAt + l * cs1x::LayerImageSize, d.layers[l]);
    return d;
}

SynthMemory SynthMemory::factory() {
    SynthMemory m;
    for (std::size_t p = 0; p < m.user.size(); ++p)
        m.user[p] = PerformanceData::fromImage(FactoryUserBankImages[p]);
    // Matches the initial selection, user program 0, and needs the bank filled first.
    m.edit = m.user[0];
    std::copy_n(cs1x::DefaultUtility.begin() + Header, m.utility.size(), m.utility.begin());
    return m;
}

std::span<BYTE> SynthMemory::block(BlockRef ref) {
    const std::span<const BYTE> found = std::as_const(*this).block(ref);
    return {const_cast<BYTE*>(found.data()), found.size()};
}

std::span<const BYTE> SynthMemory::block(BlockRef ref) const {
    if (ref.item == cs1x::ItemUtility)
        return ref.index == 0 ? std::span<const BYTE>(utility) : std::span<const BYTE>();
    if (ref.item < 0 || ref.item > cs1x::ItemCurrent)
        return {};
    const bool current = ref.item == cs1x::ItemCurrent;
    const PerformanceData& p = current ? edit : user[static_cast<std::size_t>(ref.item)];
    switch (ref.index) {
    case 0:
        return p.common;
    case 1:
        // A user performance shows 21 of its 23 bytes, so the length depends on the item as well
        // as the index.
        return std::span<const BYTE>(p.effect).first(current ? cs1x::CurrentEffectDataSize
                                                             : cs1x::UserEffectDataSize);
    case 2:
        return p.controller;
    case 3:
    case 4:
    case 5:
    case 6:
        return p.layers[static_cast<std::size_t>(ref.index - 3)];
    default:
        return {};
    }
}

// at() throws for p outside 0..127; a negative p becomes a huge index and throws too.
const PerformanceData& presetPerformance(int p) {
    return presets().at(static_cast<std::size_t>(p));
}

} // namespace sim
