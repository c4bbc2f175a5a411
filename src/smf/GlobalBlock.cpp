/*
 * Owns a global memory handle together with its locked address; both are set or both are empty. A
 * move hands over the pair and leaves the source empty, so reset() frees each block once.
 */
#include "smf/GlobalBlock.h"

#include "platform/GlobalMemory.h"
#include "smf/EMemory.h"

#include <utility>

GlobalBlock::GlobalBlock(std::size_t bytes) {
    HGLOBAL handle = GlobalAlloc(GHND_SHARE, bytes);
    if (handle == 0)
        throw EMemory(kAllocFailedText);
    void* address = GlobalLock(handle);
    if (!address) {
        // The destructor does not run when the constructor throws, so the block is freed here.
        GlobalFree(handle);
        throw EMemory(kLockFailedText);
    }
    m_handle = handle;
    m_data = static_cast<std::byte*>(address);
}

GlobalBlock::~GlobalBlock() {
    reset();
}

GlobalBlock::GlobalBlock(GlobalBlock&& other) noexcept
    : m_handle(std::exchange(other.m_handle, 0)), m_data(std::exchange(other.m_data, nullptr)) {}

GlobalBlock& GlobalBlock::operator=(GlobalBlock&& other) noexcept {
    // Without this test a self-move would free the block.
    if (this != &other) {
        reset();
        m_handle = std::exchange(other.m_handle, 0);
        m_data = std::exchange(other.m_data, nullptr);
    }
    return *this;
}

void GlobalBlock::reset() noexcept {
    if (m_handle == 0)
        return;
    GlobalUnlock(m_handle);
    GlobalFree(m_handle);
    m_handle = 0;
    m_data = nullptr;
}
