#include "smf/THugeByteArray.h"

#include <cstring>

// Byte storage has no gaps between segments on this system, so the pieces that end at segment
// boundaries are contiguous and one copy moves them all.
void THugeByteArray::GetBlock(std::int32_t Start, std::uint32_t Count, void* Dest) const noexcept {
    if (Count > 0)
        std::memcpy(Dest, BytePtr(Start), Count);
}
