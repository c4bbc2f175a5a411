/*
 * Pairs GlobalAlloc with GlobalLock, and their release, so a caller works with the address and
 * keeps the handle for FreeShared.
 */
#include "midi/SharedMemory.h"

#include "platform/GlobalMemory.h"

void* AllocShared(std::size_t bytes, HGLOBAL& handle) noexcept {
    handle = GlobalAlloc(GHND_SHARE, bytes);
    if (handle == 0)
        return nullptr;
    void* address = GlobalLock(handle);
    if (!address) {
        GlobalFree(handle);
        handle = 0;
    }
    return address;
}

void FreeShared(HGLOBAL handle) noexcept {
    if (handle == 0)
        return;
    GlobalUnlock(handle);
    GlobalFree(handle);
}
