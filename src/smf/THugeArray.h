#pragma once
// A fixed-length array of fixed-size elements in one locked global memory block, which may be
// larger than 64 KB. Storage is laid out in 65,536-byte segments and no element straddles a
// segment boundary: element i lies in segment i / PerSegment at (i % PerSegment) * ElemSize.
// Addresses never change while the array lives (the playback thread follows them).

#include "smf/GlobalBlock.h"

#include <cstddef>
#include <cstdint>

class THugeArray {
public:
    static constexpr std::uint32_t kSegmentBytes = 65536;

    // Allocates Count zero-filled elements of ElemSize bytes (1..65535). Throws EMemory when the
    // memory cannot be had, std::invalid_argument for a negative count or an element size of 0.
    THugeArray(std::int32_t Count, std::uint16_t ElemSize);
    virtual ~THugeArray() = default;

    THugeArray(const THugeArray&) = delete;
    THugeArray& operator=(const THugeArray&) = delete;

    // Address of element Index by the segment rule. No bounds check: 0 <= Index < Count().
    std::byte* ItemPtr(std::int32_t Index) const noexcept {
        auto i = static_cast<std::uint32_t>(Index);
        return m_data + std::size_t{i / m_perSegment} * kSegmentBytes +
               std::size_t{i % m_perSegment} * m_elemSize;
    }

    std::uint32_t ElemSize() const noexcept { return m_elemSize; }
    std::uint32_t PerSegment() const noexcept { return m_perSegment; }
    std::byte* Data() const noexcept { return m_data; }
    std::int32_t Count() const noexcept { return m_count; }
    HGLOBAL Handle() const noexcept { return m_block.handle(); }
    // Bytes requested from the global heap.
    std::size_t SizeBytes() const noexcept { return m_sizeBytes; }

private:
    std::uint32_t m_elemSize;
    std::uint32_t m_perSegment;
    std::int32_t m_count;
    std::size_t m_sizeBytes;
    GlobalBlock m_block;
    std::byte* m_data;
};
