#pragma once
// One block of shareable, zero-filled global memory, locked for its whole life so that its
// address never changes. The containers of the MIDI file library are made of these blocks; the
// playback timer thread follows plain pointers into them.

#include "platform/Types.h"

#include <cstddef>

class GlobalBlock {
public:
    GlobalBlock() = default;
    // Allocates and locks `bytes` zero-filled bytes. Throws EMemory with the allocation text when
    // the memory is not there, and with the lock text (after freeing the block) when it cannot
    // be locked. Allocates: GUI thread only.
    explicit GlobalBlock(std::size_t bytes);
    ~GlobalBlock();

    GlobalBlock(GlobalBlock&& other) noexcept;
    GlobalBlock& operator=(GlobalBlock&& other) noexcept;
    GlobalBlock(const GlobalBlock&) = delete;
    GlobalBlock& operator=(const GlobalBlock&) = delete;

    // Start of the block; nullptr when nothing is held.
    std::byte* data() const noexcept { return m_data; }
    // The global memory handle; 0 when nothing is held.
    HGLOBAL handle() const noexcept { return m_handle; }
    // Unlocks and frees the block.
    void reset() noexcept;

private:
    HGLOBAL m_handle = 0;
    std::byte* m_data = nullptr;
};
