#pragma once
// Storing CS1x bulk dumps into the program's stores (the user bank, the current performance,
// the utility image), as a receive from the synthesizer, a file or the library takes them:
// which kinds are accepted, where a user performance goes (its own slot, another one, or the
// current performance), which items arrived complete, and the counting of a dump's blocks.
// Every store goes into copies first that replace the stores together, so no window ever sees
// an item half stored.

#include "cs1x/DumpClassifier.h"
#include "cs1x/SysExConstants.h"
#include "cs1x/TPerformanceImage.h"

#include "platform/Types.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace cs1x {

// An item carried into or out of the stores, as it lies there afterwards: `item` is the
// synthesizer's (0..127 a user slot, 128 the current performance, 129 the utility); exactly one
// of the pointers is set.
struct CarriedItem {
    int item = -1;
    const TPerformanceImage* performance = nullptr;
    const TUtilityImage* utility = nullptr;
};

class DumpStore {
public:
    DumpStore() = default;
    virtual ~DumpStore() = default;
    DumpStore(const DumpStore&) = delete;
    DumpStore& operator=(const DumpStore&) = delete;

    // Stores one message (or one of a file) into the utility, the current performance or the
    // bank, as the switches and Complete say.
    void StoreMessage(std::span<const BYTE> message);
    // Stores the messages in order as StoreMessage does, all into copies of the stores that
    // replace them together, so no window sees an item half stored.
    void StoreMessages(std::span<const std::span<const BYTE>> messages);
    // The counting step of a passive receive on one message (a file's too): an intact dump of
    // an accepted kind is noted as arrived, a repeated block counting once. The block when
    // this was its first arrival, else nothing.
    std::optional<DumpBlock> CountArrival(std::span<const BYTE> message);
    // Complete from the arrival flags: an item is complete when all its blocks arrived.
    void DecideComplete();
    // The items in `items` as they lie in the stores: received (or opened from a file) by the
    // switches UserToCurrent, KeepNumbers and TargetSlot; else as a send takes them.
    std::vector<CarriedItem> CarriedItems(const std::array<bool, ItemCount>& items,
                                          bool received) const;
    void SelectOnly(int item);
    // The switches of a store in one step.
    void SetSwitches(bool acceptCurrent, bool acceptUser, bool acceptUtility, bool userToCurrent,
                     bool keepNumbers);
    // True when the three stores are set.
    bool HasStores() const { return UserBank && EditBuffer && UtilityImage; }

    // Which blocks of which items arrived (7 per performance), which items are complete,
    // which are selected for a transfer or a file.
    std::array<std::array<bool, 7>, 129> RecvFlags{};
    std::array<bool, ItemCount> Complete{};
    std::array<bool, ItemCount> Selected{};
    bool UtilityReceived = false;
    std::int16_t ExpectedCount = 0;
    std::int32_t ReceivedCount = 0;
    // What a store takes, and where a user performance goes: its own slot (KeepNumbers),
    // TargetSlot, or the current performance (UserToCurrent).
    bool AcceptCurrent = false, AcceptUser = false, AcceptUtility = false;
    bool UserToCurrent = false;
    bool KeepNumbers = true;
    BYTE TargetSlot = 0;
    // The item of the last dump counted or answered.
    std::int16_t ArrivedItem = -1;

    // The stores; not owned.
    TBank* UserBank = nullptr;
    TPerformanceImage* EditBuffer = nullptr;
    TUtilityImage* UtilityImage = nullptr;

    // The utility image was stored into (scene buttons and utility window follow). May be
    // empty.
    std::function<void()> UtilityChanged;

protected:
    // Copies of the stores that a store fills before they replace the real ones.
    struct StoreTargets {
        TBank bank;
        TPerformanceImage current;
        TUtilityImage utility;
    };
    // Stores one message into the copies; true when it was the utility.
    bool storeInto(std::span<const BYTE> message, StoreTargets& to) const;
    // Every block expected has been counted.
    virtual void AllCounted() {}
};

// Copies a message into a block image: at most `limit` bytes and never more than it holds.
template <std::size_t Size>
void CopyIntoImage(TBlockImage<Size>& image, std::span<const BYTE> message, std::size_t limit) {
    const std::size_t n = std::min({message.size(), limit, Size});
    for (std::size_t i = 0; i < n; ++i)
        image[i] = message[i];
}

} // namespace cs1x
