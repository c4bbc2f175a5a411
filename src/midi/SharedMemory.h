#pragma once
// Shareable, zero-filled, locked memory for everything a real-time callback touches.

#include "platform/Types.h"

// Allocates `bytes` zero-filled bytes and locks them. Returns the address and stores the block's
// handle in `handle`; returns nullptr with handle 0 when the allocation fails, and nullptr after
// freeing the block when it cannot be locked. Allocates: GUI thread only.
void* AllocShared(std::size_t bytes, HGLOBAL& handle) noexcept;

// Unlocks and frees a block from AllocShared; does nothing for handle 0.
void FreeShared(HGLOBAL handle) noexcept;
