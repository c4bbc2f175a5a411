#include "smf/TDynamicArray.h"

#include <stdexcept>

TDynamicArray::TDynamicArray(std::uint16_t ElemSize, std::uint16_t BlockSize)
    : m_elemSize(ElemSize), m_perBlock(ElemSize ? BlockSize / ElemSize : 0),
      m_blockBytes(static_cast<std::uint16_t>(m_perBlock * ElemSize)) {
    if (m_perBlock == 0)
        throw std::invalid_argument("TDynamicArray: record larger than its block");
}

void TDynamicArray::placeCursor() {
    std::size_t block = static_cast<std::uint32_t>(m_count) / m_perBlock;
    if (block >= m_blocks.size()) {
        GlobalBlock fresh(m_blockBytes);
        m_blocks.push_back(std::move(fresh));
    }
    std::byte* start = m_blocks[block].data();
    m_next = start + std::size_t{static_cast<std::uint32_t>(m_count) % m_perBlock} * m_elemSize;
    m_blockEnd = start + std::size_t{m_perBlock} * m_elemSize;
}

void TDynamicArray::RemoveLast() noexcept {
    if (m_count <= 0)
        return;
    --m_count;
    // The next Add places the cursor again from m_count.
    m_next = m_blockEnd = nullptr;
}
