#pragma once
// Global memory blocks as the old kernel services handed them out: a handle, locked to get an
// address that never moves while the block lives. Every block is zero-filled. Memory touched by
// the real-time callbacks comes from here, allocated before those threads need it.

#include "platform/Types.h"

constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GHND_SHARE = GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE;

// Allocates a zero-filled block of `bytes` bytes; 0 when the memory is not there. The pages of a
// large block are present when it is handed out (no thread faults them in later).
// Safe from any thread, but allocates: never call it from a real-time thread.
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) noexcept;
// The block's address (nullptr for handle 0); the address stays the same until GlobalFree.
void* GlobalLock(HGLOBAL handle) noexcept;
// Balances GlobalLock; returns true while the block is still locked by others.
bool GlobalUnlock(HGLOBAL handle) noexcept;
// Frees the block; returns 0 on success, the handle itself when it could not be freed.
HGLOBAL GlobalFree(HGLOBAL handle) noexcept;
// Size in bytes of the block as requested.
std::size_t GlobalSize(HGLOBAL handle) noexcept;

namespace platform {

// Test seam: the next `count` allocations after `skip` successful ones fail, as a full heap
// would. Safe from any thread.
void failAllocations(int skip, int count) noexcept;
// Test seam: the next `count` locks after `skip` successful ones fail, as a lock of a discarded
// block would. Safe from any thread.
void failLocks(int skip, int count) noexcept;
// Number of global memory blocks alive now (for leak checks in tests).
long liveGlobalBlocks() noexcept;

} // namespace platform
