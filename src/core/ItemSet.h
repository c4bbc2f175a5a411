#pragma once
// A set of the synthesizer's items a transfer or a file carries (0..127 the user performances,
// 128 the current performance, 129 the utility), and the switches of a receive.

#include "cs1x/SysExConstants.h"

#include "platform/Types.h"

#include <array>
#include <cstddef>
#include <initializer_list>

namespace core {

class ItemSet {
public:
    ItemSet() = default;
    ItemSet(std::initializer_list<int> items) {
        for (int item : items)
            Add(item);
    }
    // Every user performance, 0..127.
    static ItemSet UserBank() {
        ItemSet set;
        for (int p = 0; p < cs1x::PerformanceCount; ++p)
            set.Add(p);
        return set;
    }
    // The items whose flags are set.
    static ItemSet Of(const std::array<bool, cs1x::ItemCount>& flags) {
        ItemSet set;
        set.m_flags = flags;
        return set;
    }

    // Adds an item; one outside 0..129 is ignored.
    ItemSet& Add(int item) {
        if (item >= 0 && item < cs1x::ItemCount)
            m_flags[static_cast<std::size_t>(item)] = true;
        return *this;
    }
    bool Has(int item) const {
        return item >= 0 && item < cs1x::ItemCount && m_flags[static_cast<std::size_t>(item)];
    }
    bool Empty() const {
        for (bool f : m_flags)
            if (f)
                return false;
        return true;
    }
    const std::array<bool, cs1x::ItemCount>& Flags() const { return m_flags; }
    bool operator==(const ItemSet&) const = default;

private:
    std::array<bool, cs1x::ItemCount> m_flags{};
};

// What a receive stores and where: the kinds it accepts, and for user performances their own
// slots (keepNumbers), targetSlot onwards, or the current performance (userToCurrent).
struct ReceiveSwitches {
    bool acceptCurrent = true;
    bool acceptUser = true;
    bool acceptUtility = true;
    bool userToCurrent = false;
    bool keepNumbers = true;
    BYTE targetSlot = 0;
};

} // namespace core
