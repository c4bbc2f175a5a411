// Fuzz target: the transfer engine's storing of received dumps. The first byte sets the
// switches and whether the arrivals are counted as the passive receive counts them or taken as
// the requested receive confirmed them; the second is the target slot; the rest is cut after
// each F7 into the messages that arrived. Whatever arrives, only intact dumps of complete,
// accepted items land, and only where the switches send them.

#include "cs1x/PerformanceData.h"
#include "cs1x/transfer/DumpTransfer.h"
#include "support/FuzzImages.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using fuzz_support::check;
using fuzz_support::same;

// A block that changed holds the start of an intact dump: F0 43 0n 4B and 7-bit bytes.
template <std::size_t Size>
void checkStored(const cs1x::TBlockImage<Size>& after, const cs1x::TBlockImage<Size>& before) {
    if (same(after, before))
        return;
    check(after[0] == 0xF0 && after[1] == 0x43 && after[2] < 0x10 && after[3] == 0x4B);
}

void checkStored(const cs1x::TPerformanceImage& after, const cs1x::TPerformanceImage& before) {
    checkStored(after.Common, before.Common);
    checkStored(after.Effect, before.Effect);
    checkStored(after.Controller, before.Controller);
    for (int layer = 1; layer <= cs1x::LayerCount; ++layer)
        checkStored(after.layer(layer), before.layer(layer));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const BYTE switches = data[0];
    const BYTE target = data[1];
    const std::span<const BYTE> bytes(data + 2, size - 2);

    static fuzz_support::Images images;
    images.Reset();
    const auto& bank = images.bank;
    const auto& before = images.before;
    cs1x::TPerformanceImage& current = images.current;
    const cs1x::TPerformanceImage& currentBefore = images.currentBefore;
    cs1x::TUtilityImage& utility = images.utility;
    const cs1x::TUtilityImage& utilityBefore = images.utilityBefore;

    fuzz_support::Quiet view;
    cs1x::DumpTransfer engine(view);
    images.Attach(engine);
    engine.AcceptCurrent = switches & 0x01;
    engine.AcceptUser = switches & 0x02;
    engine.AcceptUtility = switches & 0x04;
    engine.UserToCurrent = switches & 0x08;
    engine.KeepNumbers = switches & 0x10;
    engine.TargetSlot = target;
    const bool counting = switches & 0x20;
    int utilityChanges = 0;
    engine.UtilityChanged = [&] { ++utilityChanges; };
    {
        cs1x::DumpTransfer::Listening listening(engine,
                                                counting ? cs1x::DumpTransfer::Handler::Counting
                                                         : cs1x::DumpTransfer::Handler::Requested);
        std::size_t start = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] == 0xF7 || i + 1 == bytes.size()) {
                engine.Arrived(bytes.subspan(start, i + 1 - start));
                start = i + 1;
            }
    }
    if (!counting) {
        // As if every request had been answered.
        for (auto& flags : engine.RecvFlags)
            flags.fill(true);
        engine.UtilityReceived = true;
    }
    engine.StoreQueued();

    for (std::size_t p = 0; p < 128; ++p) {
        checkStored((*bank)[p], (*before)[p]);
        if (!same((*bank)[p], (*before)[p])) {
            check(engine.AcceptUser && !engine.UserToCurrent);
            check(engine.KeepNumbers ? engine.Complete[p] : p == std::size_t(target % 128));
        }
    }
    checkStored(current, currentBefore);
    if (!same(current, currentBefore))
        check(engine.AcceptCurrent || (engine.AcceptUser && engine.UserToCurrent));
    if (!same(utility, utilityBefore)) {
        check(engine.AcceptUtility && engine.Complete[cs1x::ItemUtility]);
        check(utility[0] == 0xF0 && utility[3] == 0x4B);
    }
    check(utilityChanges <= 1);
    return 0;
}
