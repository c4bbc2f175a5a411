// THugeArray and THugeByteArray: segment layout, zero fill, block copies, allocation failure.

#include "platform/GlobalMemory.h"
#include "smf/EMemory.h"
#include "smf/THugeByteArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// Pages of [data, data + bytes) that are not in memory.
std::size_t pagesNotPresent(const std::byte* data, std::size_t bytes) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // mincore takes a page-aligned start, so the address is rounded down and the length grows by
    // the part skipped. With 4096-byte pages, data at 0x5010 gives start 0x5000 and length bytes +
    // 0x10.
    const auto start = reinterpret_cast<std::uintptr_t>(data) / page * page;
    const std::size_t length = reinterpret_cast<std::uintptr_t>(data) + bytes - start;
    // One status byte per page, rounded up so that a partly covered last page counts: 4097 bytes
    // with 4096-byte pages give 2.
    std::vector<unsigned char> present((length + page - 1) / page);
    // A failed query counts the whole range as missing, so a caller that expects 0 fails instead
    // of passing unchecked.
    if (mincore(reinterpret_cast<void*>(start), length, present.data()) != 0)
        return present.size();
    // Just the lowest bit tells whether a page is resident; the other bits are reserved and must
    // be masked off.
    return static_cast<std::size_t>(
        std::count_if(present.begin(), present.end(), [](unsigned char p) { return !(p & 1); }));
}

// Large blocks are in memory, zero-filled, when they are handed out, so that the playback
// thread never waits for a page; sizes around the large-page sizes.
TEST(HugeArray, LargeBlocksArePresentAndZeroWhenAllocated) {
    const long before = platform::liveGlobalBlocks();
    // One byte below 2 MiB, exactly 2 MiB, and 5 MiB + 3, which ends inside a page.
    for (std::int32_t bytes : {1 << 20, (2 << 20) - 1, 2 << 20, (5 << 20) + 3}) {
        THugeByteArray array(bytes);
        // Has to run before the block is read or written: touching a page brings it in and would
        // hide a page that was missing at allocation.
        EXPECT_EQ(pagesNotPresent(array.Data(), static_cast<std::size_t>(bytes)), 0u)
            << bytes << " bytes";
        const std::uint8_t* data = array.BytePtr(0);
        EXPECT_TRUE(std::all_of(data, data + bytes, [](std::uint8_t b) { return b == 0; }))
            << bytes << " bytes";
        std::memset(array.BytePtr(0), 0xA5, static_cast<std::size_t>(bytes));
        EXPECT_EQ(array.GetByte(bytes - 1), 0xA5);
    }
    EXPECT_EQ(platform::liveGlobalBlocks(), before);
}

// An expected layout. Segments are 65536 bytes and an element never crosses a boundary, so
// perSegment is 65536 / elemSize rounded down, and bytes ends with the last element, not with its
// segment.
struct Layout {
    std::int32_t count;
    std::uint16_t elemSize;
    std::uint32_t perSegment;
    std::size_t bytes;
    // {index, byte offset from Data}
    std::vector<std::pair<std::int32_t, std::size_t>> probes;
};

class HugeArrayLayout : public ::testing::TestWithParam<Layout> {};

// Element i lies at (i / perSegment) * 65536 + (i % perSegment) * elemSize. For 12-byte elements,
// 5999 is number 538 of the second segment: 65536 + 6456 = 71992.
TEST_P(HugeArrayLayout, FollowsTheSegmentRule) {
    const Layout& l = GetParam();
    THugeArray array(l.count, l.elemSize);
    EXPECT_EQ(array.PerSegment(), l.perSegment);
    EXPECT_EQ(array.SizeBytes(), l.bytes);
    EXPECT_EQ(array.Count(), l.count);
    // Holds for the case with no elements too: an empty array still has a handle.
    EXPECT_NE(array.Handle(), 0u);
    for (auto [index, offset] : l.probes)
        EXPECT_EQ(array.ItemPtr(index) - array.Data(), static_cast<std::ptrdiff_t>(offset))
            << "element " << index;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, HugeArrayLayout,
    ::testing::Values(
        // 5461 twelve-byte elements per segment, 4 bytes left empty; 539 in the second.
        Layout{6000,
               12,
               5461,
               65536 + 539 * 12,
               {{5460, 5460 * 12}, {5461, 65536}, {5999, 65536 + 538 * 12}}},
        // Below one segment the exact size is asked for.
        Layout{100, 12, 5461, 1200, {{0, 0}, {99, 1188}}},
        Layout{5461, 12, 5461, 65532, {{5460, 65520}}},
        // 28-byte elements: 2340 per segment, 16 bytes left empty.
        Layout{2 * 2340 + 5,
               28,
               2340,
               2 * 65536 + 5 * 28,
               {{2339, 2339 * 28}, {2340, 65536}, {4680, 131072}}},
        // An element size that divides the segment leaves no gaps.
        Layout{20000, 4, 16384, 80000, {{16384, 65536}, {19999, 79996}}},
        Layout{70000, 1, 65536, 70000, {{65535, 65535}, {65536, 65536}}},
        Layout{0, 12, 5461, 0, {}}));

TEST(HugeArray, ElementsAreZeroAndDoNotOverlap) {
    THugeArray array(6000, 12);
    // The zero check runs just before the element's own write, so an earlier element reaching into
    // this one shows up as a nonzero byte.
    for (std::int32_t i = 0; i < array.Count(); ++i) {
        std::byte* p = array.ItemPtr(i);
        for (int b = 0; b < 12; ++b)
            ASSERT_EQ(p[b], std::byte{0}) << "element " << i;
        // Marks the first and last four of the twelve bytes, so an overlap at either end destroys
        // a mark.
        std::memcpy(p, &i, sizeof i);
        std::memcpy(p + 8, &i, sizeof i);
    }
    // A second pass, after the last write, catches later elements that overwrote earlier ones.
    for (std::int32_t i = 0; i < array.Count(); ++i) {
        std::int32_t a = -1, b = -1;
        std::memcpy(&a, array.ItemPtr(i), sizeof a);
        std::memcpy(&b, array.ItemPtr(i) + 8, sizeof b);
        ASSERT_EQ(a, i);
        ASSERT_EQ(b, i);
    }
}

TEST(HugeArray, RefusesNonsenseSizes) {
    EXPECT_THROW(THugeArray(10, 0), std::invalid_argument);
    EXPECT_THROW(THugeArray(-1, 12), std::invalid_argument);
}

TEST(HugeArray, FailedAllocationRaisesEMemoryAndHoldsNothing) {
    const long before = platform::liveGlobalBlocks();
    // Skip no allocations, then fail one: the array's own block is the one refused.
    platform::failAllocations(0, 1);
    try {
        THugeArray array(100, 12);
        FAIL() << "no failure";
    } catch (const EMemory& failure) {
        EXPECT_STREQ(failure.what(), "TMemory: Error allocating Memory !");
    }
    // The setting outlives the array, so it is cleared before other code allocates.
    platform::failAllocations(0, 0);
    EXPECT_EQ(platform::liveGlobalBlocks(), before);
}

TEST(HugeArray, FreesItsBlockWhenDestroyed) {
    const long before = platform::liveGlobalBlocks();
    {
        THugeByteArray array(1000);
        EXPECT_EQ(platform::liveGlobalBlocks(), before + 1);
    }
    EXPECT_EQ(platform::liveGlobalBlocks(), before);
}

struct BlockCopy {
    std::int32_t start;
    std::uint32_t count;
};

class HugeByteArrayGetBlock : public ::testing::TestWithParam<BlockCopy> {};

TEST_P(HugeByteArrayGetBlock, CopiesTheRequestedBytes) {
    THugeByteArray array(70000);
    // The period 251 does not divide the segment size: byte 65536 holds 25 while byte 0 holds 0. A
    // period of 256 would give both the same value and hide a copy from the wrong segment.
    for (std::int32_t i = 0; i < array.Count(); ++i)
        *array.BytePtr(i) = static_cast<std::uint8_t>(i % 251);
    const BlockCopy c = GetParam();
    // One guard byte on either side of the target shows a write outside it. With a count of 0 the
    // two guards are the whole buffer.
    std::vector<std::uint8_t> dest(c.count + 2, 0xEE);
    array.GetBlock(c.start, c.count, dest.data() + 1);
    EXPECT_EQ(dest.front(), 0xEE);
    EXPECT_EQ(dest.back(), 0xEE);
    for (std::uint32_t i = 0; i < c.count; ++i)
        ASSERT_EQ(dest[i + 1], array.GetByte(c.start + static_cast<std::int32_t>(i)));
}

INSTANTIATE_TEST_SUITE_P(Copies, HugeByteArrayGetBlock,
                         ::testing::Values(BlockCopy{65530, 10}, // across the segment boundary
                                           BlockCopy{0, 70000}, BlockCopy{65536, 4},
                                           BlockCopy{69999, 1}, BlockCopy{100, 0}));

} // namespace
