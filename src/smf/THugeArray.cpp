#include "smf/THugeArray.h"

#include <stdexcept>

namespace {

std::uint16_t checkedElemSize(std::uint16_t elemSize) {
    if (elemSize == 0)
        throw std::invalid_argument("THugeArray: element size 0");
    return elemSize;
}

std::int32_t checkedCount(std::int32_t count) {
    if (count < 0)
        throw std::invalid_argument("THugeArray: negative count");
    return count;
}

// Bytes to request: the exact size up to one segment; beyond it, whole segments for the full
// ones (their unused tail included) plus the elements of the last one.
std::size_t requestedBytes(std::uint32_t count, std::uint32_t elemSize, std::uint32_t perSegment) {
    std::size_t size = std::size_t{count} * elemSize;
    if (size > THugeArray::kSegmentBytes && THugeArray::kSegmentBytes % elemSize != 0)
        size = std::size_t{count / perSegment} * THugeArray::kSegmentBytes +
               std::size_t{count % perSegment} * elemSize;
    return size;
}

} // namespace

THugeArray::THugeArray(std::int32_t Count, std::uint16_t ElemSize)
    : m_elemSize(checkedElemSize(ElemSize)), m_perSegment(kSegmentBytes / m_elemSize),
      m_count(checkedCount(Count)),
      m_sizeBytes(requestedBytes(static_cast<std::uint32_t>(m_count), m_elemSize, m_perSegment)),
      m_block(m_sizeBytes), m_data(m_block.data()) {}
