#pragma once
// The program's side of the ring of received events (the callback writes it).

#include "callbacks/SharedBlocks.h"

// A ring for `capacity` items in shareable memory, or nullptr when the memory is not there.
EventRing* CreateEventRing(WORD capacity) noexcept;
// Frees the items and then the ring; does nothing for nullptr.
void DestroyEventRing(EventRing* ring) noexcept;
// Copies the oldest item without removing it; false when the ring is empty. Reader only.
bool PeekEvent(EventRing* ring, EventItem& item) noexcept;
// Removes the oldest item; false when the ring is empty. Reader only.
bool RemoveEvent(EventRing* ring) noexcept;
