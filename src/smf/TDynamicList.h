#pragma once
// A pool of variable-length byte items that grows block by block. Items never straddle blocks
// and are never freed one by one; an item that would reach the end of the current block starts
// a new one. An item of a block's size or more gets a block of its own, outside the running
// position. Holds a track's SysEx and meta-event data.

#include "smf/GlobalBlock.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class THugeByteArray;

class TDynamicList {
public:
    // Blocks of BlockSize bytes (at least 1); none is allocated yet.
    explicit TDynamicList(std::uint16_t BlockSize);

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

    std::uint16_t BlockSize() const noexcept { return m_blockSize; }
    // Running position: block index * BlockSize + offset of the next free byte.
    std::int64_t Used() const noexcept { return m_used; }
    std::size_t BlockCount() const noexcept { return m_blocks.size(); }
    std::byte* Block(std::size_t index) const noexcept { return m_blocks[index].data(); }
    // Blocks holding one item each that was too long for a regular block.
    std::size_t OwnBlockCount() const noexcept { return m_ownBlocks.size(); }
    // Bytes held in all blocks.
    std::size_t BytesHeld() const noexcept { return m_blocks.size() * m_blockSize + m_ownBytes; }

private:
    std::uint16_t m_blockSize;
    std::vector<GlobalBlock> m_blocks;
    std::vector<GlobalBlock> m_ownBlocks;
    std::size_t m_ownBytes = 0;
    std::int64_t m_used = 0;
};
