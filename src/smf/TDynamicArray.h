#pragma once
// A pool of fixed-size records that grows block by block and never moves or frees a record
// before it is destroyed. Records are handed out in order of Add, block after block; a record
// never straddles two blocks. With fixed blocks, record k lives in block k / PerBlock at offset
// (k % PerBlock) * ElemSize. A growing pool starts with a small block and doubles the records
// of each next block up to the largest size, or makes the next block as large as its user
// expects, so that a short track holds little memory and a long one few blocks. Holds a track's
// events.

#include "smf/GlobalBlock.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TDynamicArray {
public:
    // Records of ElemSize bytes in blocks of BlockSize div ElemSize records. No block is
    // allocated yet. Throws std::invalid_argument when a record does not fit a block.
    TDynamicArray(std::uint16_t ElemSize, std::uint16_t BlockSize);
    // A growing pool: the first block holds FirstBlockSize div ElemSize records, each next one
    // twice as many as the one before, up to LargestBlockSize div ElemSize. Throws
    // std::invalid_argument when a record does not fit the first block.
    TDynamicArray(std::uint16_t ElemSize, std::uint16_t FirstBlockSize,
                  std::uint32_t LargestBlockSize);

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
    // Whether the next Add takes the first record of a block (allocating it unless given back).
    bool AtBlockEnd() const noexcept { return m_next == m_blockEnd; }
    // The number of records the caller expects to add: the next block allocated holds that many
    // (within the first and the largest block's records) instead of the next doubling.
    void Expect(std::uint32_t records) noexcept { m_expected = records; }

    std::uint16_t ElemSize() const noexcept { return m_elemSize; }
    // Records of the first block (of every block when the pool does not grow).
    std::uint16_t PerBlock() const noexcept { return m_firstPerBlock; }
    // Bytes of the first block's records.
    std::uint16_t BlockBytes() const noexcept {
        return static_cast<std::uint16_t>(m_firstPerBlock * m_elemSize);
    }
    std::int32_t Count() const noexcept { return m_count; }
    std::size_t BlockCount() const noexcept { return m_blocks.size(); }
    std::byte* Block(std::size_t index) const noexcept { return m_blocks[index].data(); }
    HGLOBAL Handle(std::size_t index) const noexcept { return m_blocks[index].handle(); }
    // Records block `index` holds.
    std::uint32_t RecordsInBlock(std::size_t index) const noexcept { return m_blockRecords[index]; }
    // Bytes of all blocks allocated.
    std::size_t BytesHeld() const noexcept { return m_recordsHeld * m_elemSize; }

private:
    // Points the cursor at record m_count, allocating its block when it is the first of one.
    void placeCursor();

    std::uint16_t m_elemSize;
    std::uint16_t m_firstPerBlock;
    std::uint32_t m_largestPerBlock;
    std::vector<GlobalBlock> m_blocks;
    // Index of the first record of each block and the records it holds, same order.
    std::vector<std::int32_t> m_firstRecord;
    std::vector<std::uint32_t> m_blockRecords;
    std::uint32_t m_expected = 0;
    std::size_t m_recordsHeld = 0;
    std::int32_t m_count = 0;
    // Next free record of the current block and the end of that block's records.
    std::byte* m_next = nullptr;
    std::byte* m_blockEnd = nullptr;
};
