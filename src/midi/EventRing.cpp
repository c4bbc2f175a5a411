/*
 * Makes, drains and frees the ring that brings received events to the program. The ring and its
 * items are two shared blocks, and the ring stores both handles so that DestroyEventRing can
 * release them. A reader copies the oldest item with PeekEvent, then gives up its slot with
 * RemoveEvent.
 */
#include "midi/EventRing.h"

#include "midi/SharedMemory.h"

#include <new>

EventRing* CreateEventRing(WORD capacity) noexcept {
    HGLOBAL ringHandle = 0;
    void* ringMemory = AllocShared(sizeof(EventRing), ringHandle);
    if (!ringMemory)
        return nullptr;
    HGLOBAL itemsHandle = 0;
    void* items = AllocShared(std::size_t(capacity) * sizeof(EventItem), itemsHandle);
    if (!items) {
        FreeShared(ringHandle);
        return nullptr;
    }
    auto* first = static_cast<EventItem*>(items);
    auto* ring = new (ringMemory) EventRing{};
    ring->RingHandle = ringHandle;
    ring->ItemsHandle = itemsHandle;
    ring->FirstItem = first;
    ring->LimitItem = first + capacity;
    ring->WritePos = first;
    ring->ReadPos = first;
    ring->RingError = 0;
    ring->Capacity = capacity;
    ring->Count.store(0, std::memory_order_release);
    return ring;
}

void DestroyEventRing(EventRing* ring) noexcept {
    if (!ring)
        return;
    // Copied out first, because the handle lies inside the memory it releases.
    HGLOBAL ringHandle = ring->RingHandle;
    FreeShared(ring->ItemsHandle);
    ring->~EventRing();
    FreeShared(ringHandle);
}

bool PeekEvent(EventRing* ring, EventItem& item) noexcept {
    if (ring->Count.load(std::memory_order_acquire) == 0)
        return false;
    item = *ring->ReadPos;
    return true;
}

bool RemoveEvent(EventRing* ring) noexcept {
    if (ring->Count.load(std::memory_order_acquire) == 0)
        return false;
    ring->Count.fetch_sub(1, std::memory_order_acq_rel);
    EventItem* next = ring->ReadPos + 1;
    // LimitItem is one past the last slot: with three slots, removing the item in the third makes
    // next equal LimitItem, and reading resumes at FirstItem.
    ring->ReadPos = next >= ring->LimitItem ? ring->FirstItem : next;
    return true;
}
