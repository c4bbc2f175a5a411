#include "smf/TDynamicList.h"

#include "smf/THugeByteArray.h"

#include <cstring>

TDynamicList::TDynamicList(std::uint16_t BlockSize)
    : m_blockSize(BlockSize ? BlockSize : std::uint16_t{1}) {}

std::byte* TDynamicList::Alloc(std::uint32_t Size) {
    if (Size == 0)
        return nullptr;
    if (Size >= m_blockSize) {
        GlobalBlock own(Size);
        m_ownBlocks.push_back(std::move(own));
        m_ownBytes += Size;
        return m_ownBlocks.back().data();
    }
    const std::int64_t block = (m_used + Size) / m_blockSize;
    if (block > static_cast<std::int64_t>(m_blocks.size()) - 1) {
        GlobalBlock fresh(m_blockSize);
        m_blocks.push_back(std::move(fresh));
        m_used = static_cast<std::int64_t>(m_blocks.size() - 1) * m_blockSize;
    }
    std::byte* result = m_blocks[static_cast<std::size_t>(block)].data() + m_used % m_blockSize;
    m_used += Size;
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
