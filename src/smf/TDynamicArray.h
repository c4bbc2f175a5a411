#pragma once
// A pool of fixed-size records that grows block by block and never moves or frees a record
// before it is destroyed. Record k (in order of Add) lives in block k / PerBlock at offset
// (k % PerBlock) * ElemSize; a record never straddles two blocks. Holds a track's events.

#include "smf/GlobalBlock.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TDynamicArray {
public:
    // Records of ElemSize bytes in blocks of BlockSize div ElemSize records. No block is
    // allocated yet. Throws std::invalid_argument when a record does not fit a block.
    TDynamicArray(std::uint16_t ElemSize, std::uint16_t BlockSize);

    TDynamicArray(const TDynamicArray&) = delete;
    TDynamicArray& operator=(const TDynamicArray&) = delete;

    // Storage for the next record: zero when never handed out before, its old contents when
    // given back by RemoveLast. Throws EMemory when a new block cannot be had; the pool then
    // stays as it was.
    void* Add() {
        if (m_next == m_blockEnd)
            placeCursor();
        void* result = m_next;
        m_next += m_elemSize;
        ++m_count;
        return result;
    }
    // Gives back the record handed out last; the next Add returns the same storage.
    void RemoveLast() noexcept;

    std::uint16_t ElemSize() const noexcept { return m_elemSize; }
    std::uint16_t PerBlock() const noexcept { return m_perBlock; }
    std::uint16_t BlockBytes() const noexcept { return m_blockBytes; }
    std::int32_t Count() const noexcept { return m_count; }
    std::size_t BlockCount() const noexcept { return m_blocks.size(); }
    std::byte* Block(std::size_t index) const noexcept { return m_blocks[index].data(); }
    HGLOBAL Handle(std::size_t index) const noexcept { return m_blocks[index].handle(); }

private:
    // Points the cursor at record m_count, allocating its block when it is the first of one.
    void placeCursor();

    std::uint16_t m_elemSize;
    std::uint16_t m_perBlock;
    std::uint16_t m_blockBytes;
    std::vector<GlobalBlock> m_blocks;
    std::int32_t m_count = 0;
    // Next free record of the current block and the end of that block's records.
    std::byte* m_next = nullptr;
    std::byte* m_blockEnd = nullptr;
};
