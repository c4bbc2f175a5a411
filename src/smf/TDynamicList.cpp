/*
 * Cuts items off the front of the newest block's free space and opens a larger block when one does
 * not fit. AddData and AddFromHuge both go through Alloc, and its null result for size 0 keeps
 * them from touching the source.
 */
#include "smf/TDynamicList.h"

#include "smf/THugeByteArray.h"

#include <cstring>

TDynamicList::TDynamicList(std::uint16_t BlockSize) : TDynamicList(BlockSize, BlockSize) {}

TDynamicList::TDynamicList(std::uint16_t FirstBlockSize, std::uint16_t BlockSize)
    : m_firstBlockSize(FirstBlockSize ? FirstBlockSize : std::uint16_t{1}),
      m_blockSize(BlockSize > m_firstBlockSize ? BlockSize : m_firstBlockSize) {}

std::byte* TDynamicList::Alloc(std::uint32_t Size) {
    if (Size == 0)
        return nullptr;
    if (Size >= m_blockSize) {
        GlobalBlock own(Size);
        m_ownBlocks.push_back(std::move(own));
        m_ownBytes += Size;
        return m_ownBlocks.back().data();
    }
    // The item goes where it ends strictly before the end of the current block.
    if (m_blocks.empty() || std::uint64_t{m_offset} + Size >= m_lastSize) {
        std::uint32_t size = m_blocks.empty() ? m_firstBlockSize : 2 * m_lastSize;
        // An item must end before the block does, so an equal size doubles too: after a 256-byte
        // block, an item of 600 takes 512 to 1024. The cap below still leaves room, as items of
        // m_blockSize or more have already returned.
        while (size <= Size && size < m_blockSize)
            size *= 2;
        if (size > m_blockSize)
            size = m_blockSize;
        GlobalBlock fresh(size);
        m_blocks.push_back(std::move(fresh));
        // Adds the old block's full size, unused tail included, before m_lastSize is overwritten.
        m_lastStart += m_lastSize;
        m_lastSize = size;
        m_offset = 0;
    }
    std::byte* result = m_blocks.back().data() + m_offset;
    m_offset += Size;
    return result;
}

std::byte* TDynamicList::AddData(const void* Source, std::uint32_t Size) {
    std::byte* copy = Alloc(Size);
    if (copy)
        std::memcpy(copy, Source, Size);
    return copy;
}

std::byte* TDynamicList::AddFromHuge(std::int32_t Start, const THugeByteArray& Source,
                                     std::uint32_t Size) {
    std::byte* copy = Alloc(Size);
    if (copy)
        Source.GetBlock(Start, Size, copy);
    return copy;
}
