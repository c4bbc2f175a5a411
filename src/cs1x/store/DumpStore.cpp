#include "cs1x/store/DumpStore.h"

#include "cs1x/DumpCheck.h"

#include <algorithm>

namespace cs1x {

void DumpStore::SelectOnly(int item) {
    Selected.fill(false);
    Selected[static_cast<std::size_t>(item)] = true;
}

void DumpStore::SetSwitches(bool acceptCurrent, bool acceptUser, bool acceptUtility,
                            bool userToCurrent, bool keepNumbers) {
    AcceptCurrent = acceptCurrent;
    AcceptUser = acceptUser;
    AcceptUtility = acceptUtility;
    UserToCurrent = userToCurrent;
    KeepNumbers = keepNumbers;
}

void DumpStore::DecideComplete() {
    Complete.fill(false);
    Complete[ItemUtility] = UtilityReceived;
    for (std::size_t item = 0; item <= ItemCurrent; ++item)
        Complete[item] = std::all_of(RecvFlags[item].begin(), RecvFlags[item].end(),
                                     [](bool arrived) { return arrived; });
}

std::optional<DumpBlock> DumpStore::CountArrival(std::span<const BYTE> message) {
    auto block = intactBulkDump(message);
    if (!block)
        return std::nullopt;
    if (block->item == ItemUtility) {
        ArrivedItem = ItemUtility;
        if (UtilityReceived)
            return std::nullopt;
        UtilityReceived = true;
        ++ReceivedCount;
        if (ReceivedCount == ExpectedCount)
            AllCounted();
        return block;
    }
    const bool user = block->item < PerformanceCount;
    if ((user && !AcceptUser) || (!user && !AcceptCurrent)) {
        ArrivedItem = ItemUtility;
        return std::nullopt;
    }
    ArrivedItem = static_cast<std::int16_t>(block->item);
    bool& flag =
        RecvFlags[static_cast<std::size_t>(block->item)][static_cast<std::size_t>(block->index())];
    if (flag)
        return std::nullopt;
    flag = true;
    ++ReceivedCount;
    return block;
}

std::vector<CarriedItem> DumpStore::CarriedItems(const std::array<bool, ItemCount>& items,
                                                 bool received) const {
    std::vector<CarriedItem> carried;
    if (!UserBank || !EditBuffer || !UtilityImage)
        return carried;
    for (int i = 0; i < ItemCount; ++i) {
        if (!items[static_cast<std::size_t>(i)])
            continue;
        if (i == ItemUtility) {
            carried.push_back({i, nullptr, UtilityImage});
        } else if (i == ItemCurrent || (received && UserToCurrent)) {
            carried.push_back({i, EditBuffer, nullptr});
        } else {
            const int slot = received && !KeepNumbers ? TargetSlot % PerformanceCount : i;
            carried.push_back({i, &(*UserBank)[static_cast<std::size_t>(slot)], nullptr});
        }
    }
    return carried;
}

void DumpStore::StoreMessage(std::span<const BYTE> message) {
    StoreMessages(std::span<const std::span<const BYTE>>(&message, 1));
}

void DumpStore::StoreMessages(std::span<const std::span<const BYTE>> messages) {
    if (!UserBank || !EditBuffer || !UtilityImage)
        return;
    StoreTargets targets{*UserBank, *EditBuffer, *UtilityImage};
    bool utilityStored = false;
    for (std::span<const BYTE> message : messages)
        utilityStored |= storeInto(message, targets);
    *UserBank = targets.bank;
    *EditBuffer = targets.current;
    *UtilityImage = targets.utility;
    if (utilityStored && UtilityChanged)
        UtilityChanged();
}

bool DumpStore::storeInto(std::span<const BYTE> message, StoreTargets& to) const {
    const std::size_t len = message.size();
    if (len < 8 || message[1] != YamahaId || message[3] != Cs1xModelId || (message[2] & 0xF0) != 0)
        return false;
    if (len < BlockHeaderSize)
        return false;
    const BYTE high = message[6], mid = message[7], low = message[8];
    if (high == AddressUtility && mid == 0 && low == 0) {
        if (!AcceptUtility)
            return false;
        CopyIntoImage(to.utility, message, UtilityImageSize);
        return true;
    }
    if (high == AddressCurrent) {
        if (!AcceptCurrent || !Complete[ItemCurrent])
            return false;
        if (mid == 0) {
            if (low == LowCommon)
                CopyIntoImage(to.current.Common, message, CommonImageSize);
            else if (low == LowEffect)
                CopyIntoImage(to.current.Effect, message, EffectImageSize);
            else if (low == LowController)
                CopyIntoImage(to.current.Controller, message, ControllerImageSize);
        } else if (mid >= 1 && mid <= 4 && low == LowCommon) {
            CopyIntoImage(to.current.layer(mid), message, LayerImageSize);
        }
        return false;
    }
    if ((high >> 4) == (AddressUser >> 4) && mid < PerformanceCount) {
        if (!AcceptUser || !Complete[mid])
            return false;
        const int layer = high & 0x0F;
        TPerformanceImage& target =
            UserToCurrent ? to.current : to.bank[KeepNumbers ? mid : TargetSlot % 128];
        if (layer == 0) {
            if (low == LowCommon)
                CopyIntoImage(target.Common, message, CommonImageSize);
            else if (low == LowEffect)
                CopyIntoImage(target.Effect, message, UserEffectImageSize);
            else if (low == LowController)
                CopyIntoImage(target.Controller, message, ControllerImageSize);
        } else if (layer <= 4 && low == LowCommon) {
            CopyIntoImage(target.layer(layer), message, LayerImageSize);
        }
    }
    return false;
}

} // namespace cs1x
