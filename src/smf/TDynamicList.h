#pragma once
// A pool of variable-length byte items that grows block by block. Items never straddle blocks
// and are never freed one by one; an item that would reach the end of the current block starts
// a new one. An item of the largest block's size or more gets a block of its own, outside the
// running position. A growing pool starts with a small block and doubles the size of each next
// block up to the largest (a next block is also made large enough for the item that opens it),
// so that a short track holds little memory. Holds a track's SysEx and meta-event data.

#include "smf/GlobalBlock.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class THugeByteArray;

class TDynamicList {
public:
    // Blocks of BlockSize bytes (at least 1); none is allocated yet.
    explicit TDynamicList(std::uint16_t BlockSize);
    // A growing pool: a first block of FirstBlockSize bytes, each next one twice as large, up
    // to BlockSize.
    TDynamicList(std::uint16_t FirstBlockSize, std::uint16_t BlockSize);

    TDynamicList(const TDynamicList&) = delete;
    TDynamicList& operator=(const TDynamicList&) = delete;

    // Hands out Size zero-filled bytes (nullptr for 0). Throws EMemory when a new block cannot
    // be had; the pool then stays as it was.
    std::byte* Alloc(std::uint32_t Size);
    // Alloc, then copies Size bytes from Source; returns the copy.
    std::byte* AddData(const void* Source, std::uint32_t Size);
    // Alloc, then copies Size bytes of Source from Start; returns the copy. The caller keeps
    // Start + Size within Source.
    std::byte* AddFromHuge(std::int32_t Start, const THugeByteArray& Source, std::uint32_t Size);

    // The largest block's size.
    std::uint16_t BlockSize() const noexcept { return m_blockSize; }
    // Running position: the bytes of the blocks before the current one plus the offset of the
    // next free byte in it (with fixed blocks: block index * BlockSize + offset).
    std::int64_t Used() const noexcept { return m_lastStart + m_offset; }
    std::size_t BlockCount() const noexcept { return m_blocks.size(); }
    std::byte* Block(std::size_t index) const noexcept { return m_blocks[index].data(); }
    // Blocks holding one item each that was too long for a regular block.
    std::size_t OwnBlockCount() const noexcept { return m_ownBlocks.size(); }
    // Bytes held in all blocks.
    std::size_t BytesHeld() const noexcept { return m_lastStart + m_lastSize + m_ownBytes; }

private:
    std::uint16_t m_firstBlockSize;
    std::uint16_t m_blockSize;
    std::vector<GlobalBlock> m_blocks;
    std::vector<GlobalBlock> m_ownBlocks;
    std::size_t m_ownBytes = 0;
    // Bytes of the blocks before the last one, the last one's size and its next free byte.
    std::int64_t m_lastStart = 0;
    std::uint32_t m_lastSize = 0;
    std::uint32_t m_offset = 0;
};
