#pragma once
// For the fuzz targets that feed the transfer engine: the block images a fuzzed input may
// change, set afresh for every input, with their copies from before it, and the checks.

#include "cs1x/PerformanceData.h"
#include "cs1x/transfer/DumpTransfer.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace fuzz_support {

inline void check(bool condition) {
    if (!condition)
        std::abort();
}

template <std::size_t Size>
bool same(const cs1x::TBlockImage<Size>& a, const cs1x::TBlockImage<Size>& b) {
    return std::memcmp(a.data(), b.data(), Size) == 0;
}

inline bool same(const cs1x::TPerformanceImage& a, const cs1x::TPerformanceImage& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A transfer view that shows and asks nothing.
class Quiet final : public cs1x::TransferView {};

// The user bank, edit buffer and utility the engine stores into. The banks are made once and
// kept, so an input allocates nothing for them.
struct Images {
    // Every image back to its initial contents, and the copies from before taken.
    void Reset() {
        for (int p = 0; p < cs1x::PerformanceCount; ++p)
            cs1x::InitBankSlot(*bank, p);
        *before = *bank;
        current = (*bank)[0];
        currentBefore = current;
        cs1x::InitUtility(utility);
        utilityBefore = utility;
    }
    void Attach(cs1x::DumpTransfer& engine) {
        engine.UserBank = bank.get();
        engine.EditBuffer = &current;
        engine.UtilityImage = &utility;
    }

    std::unique_ptr<cs1x::TBank> bank = std::make_unique<cs1x::TBank>();
    std::unique_ptr<cs1x::TBank> before = std::make_unique<cs1x::TBank>();
    cs1x::TPerformanceImage current{}, currentBefore{};
    cs1x::TUtilityImage utility{}, utilityBefore{};
};

} // namespace fuzz_support
