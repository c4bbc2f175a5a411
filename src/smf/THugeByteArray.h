#pragma once
// A THugeArray of bytes: a whole track chunk or a whole file held in memory.

#include "smf/THugeArray.h"

#include <cstdint>

class THugeByteArray : public THugeArray {
public:
    // Count zero-filled bytes. Throws EMemory when the memory cannot be had.
    explicit THugeByteArray(std::int32_t Count) : THugeArray(Count, 1) {}

    // Address of byte Index (no bounds check).
    std::uint8_t* BytePtr(std::int32_t Index) const noexcept {
        return reinterpret_cast<std::uint8_t*>(Data()) + static_cast<std::uint32_t>(Index);
    }
    std::uint8_t GetByte(std::int32_t Index) const noexcept { return *BytePtr(Index); }
    // Copies Count bytes from index Start on to Dest. The caller keeps Start + Count within the
    // array.
    void GetBlock(std::int32_t Start, std::uint32_t Count, void* Dest) const noexcept;
};
