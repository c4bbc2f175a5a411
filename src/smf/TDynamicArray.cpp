/*
 * Finds or allocates the block for the next record once the inline Add has used up its current
 * one. The position is worked out from m_count alone, so RemoveLast only lowers the count and
 * drops the cursor, and blocks given back are filled again before a new one is allocated.
 */
#include "smf/TDynamicArray.h"

#include <stdexcept>

namespace {

std::uint16_t recordsPer(std::uint16_t elemSize, std::uint16_t blockSize) {
    const std::uint16_t records = elemSize ? static_cast<std::uint16_t>(blockSize / elemSize) : 0;
    if (records == 0)
        throw std::invalid_argument("TDynamicArray: record larger than its block");
    return records;
}

} // namespace

TDynamicArray::TDynamicArray(std::uint16_t ElemSize, std::uint16_t BlockSize)
    : TDynamicArray(ElemSize, BlockSize, BlockSize) {}

TDynamicArray::TDynamicArray(std::uint16_t ElemSize, std::uint16_t FirstBlockSize,
                             std::uint32_t LargestBlockSize)
    : m_elemSize(ElemSize), m_firstPerBlock(recordsPer(ElemSize, FirstBlockSize)),
      m_largestPerBlock(LargestBlockSize / (ElemSize ? ElemSize : 1)) {
    if (m_largestPerBlock < m_firstPerBlock)
        m_largestPerBlock = m_firstPerBlock;
}

void TDynamicArray::placeCursor() {
    // The record's block is the last one, the one before it after a RemoveLast, or a new one.
    std::size_t block = m_blocks.size();
    // With blocks of 4 and 8 records starting at records 0 and 4, a count of 3 goes back to the
    // first block at offset 3, while a count of 12 fits neither and opens a block of 16.
    while (block > 0 && m_firstRecord[block - 1] > m_count)
        --block;
    if (block > 0 &&
        m_count - m_firstRecord[block - 1] < static_cast<std::int32_t>(m_blockRecords[block - 1]))
        --block;
    if (block == m_blocks.size()) {
        std::uint32_t records = m_expected;
        if (records == 0)
            records = block == 0 ? m_firstPerBlock : 2 * m_blockRecords[block - 1];
        records = records < m_firstPerBlock ? m_firstPerBlock : records;
        records = records > m_largestPerBlock ? m_largestPerBlock : records;
        GlobalBlock fresh(std::size_t{records} * m_elemSize);
        // Both reserves come before the first push_back, so a failed allocation cannot leave the
        // three parallel vectors with different lengths.
        m_firstRecord.reserve(block + 1);
        m_blockRecords.reserve(block + 1);
        m_blocks.push_back(std::move(fresh));
        m_firstRecord.push_back(m_count);
        m_blockRecords.push_back(records);
        m_recordsHeld += records;
        m_expected = 0;
    }
    std::byte* start = m_blocks[block].data();
    const auto offset = static_cast<std::size_t>(m_count - m_firstRecord[block]);
    m_next = start + offset * m_elemSize;
    m_blockEnd = start + std::size_t{m_blockRecords[block]} * m_elemSize;
}

void TDynamicArray::RemoveLast() noexcept {
    if (m_count <= 0)
        return;
    --m_count;
    // The next Add places the cursor again from m_count.
    m_next = m_blockEnd = nullptr;
}
