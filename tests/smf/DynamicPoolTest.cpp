// TDynamicArray and TDynamicList: block growth, placement of records and items, give-back,
// oversized items, allocation failure.

#include "platform/GlobalMemory.h"
#include "smf/EMemory.h"
#include "smf/TDynamicArray.h"
#include "smf/TDynamicList.h"
#include "smf/THugeByteArray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// 60000 / 19 leaves a remainder, so a block holds 3157 whole records and takes 3157 * 19 = 59983
// bytes. No block exists until the first record is added.
TEST(DynamicArray, NineteenByteRecordsInSixtyThousandByteBlocks) {
    TDynamicArray pool(19, 60000);
    EXPECT_EQ(pool.PerBlock(), 3157);
    EXPECT_EQ(pool.BlockBytes(), 59983);
    EXPECT_EQ(pool.BlockCount(), 0u);
    std::vector<std::byte*> records;
    for (int k = 0; k < 3157; ++k)
        records.push_back(static_cast<std::byte*>(pool.Add()));
    EXPECT_EQ(pool.BlockCount(), 1u);
    records.push_back(static_cast<std::byte*>(pool.Add())); // the 3158th
    EXPECT_EQ(pool.BlockCount(), 2u);
    EXPECT_EQ(pool.Count(), 3158);
    // Looks at both ends of the first block and at the start of the second: record 3157 is in
    // block 1, slot 0.
    for (std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{3156}, std::size_t{3157}})
        EXPECT_EQ(records[k], pool.Block(k / 3157) + (k % 3157) * 19) << "record " << k;
}

TEST(DynamicArray, RemoveLastHandsOutTheSameStorageAgain) {
    TDynamicArray pool(19, 60000);
    void* first = pool.Add();
    pool.RemoveLast();
    EXPECT_EQ(pool.Count(), 0);
    EXPECT_EQ(pool.Add(), first);

    // Also when the record given back opened a second block.
    for (int k = 1; k < 3157; ++k)
        pool.Add();
    void* opening = pool.Add();
    ASSERT_EQ(opening, pool.Block(1));
    // Giving back the only record of a block keeps the block, so the next Add returns to it and
    // does not allocate a third.
    pool.RemoveLast();
    EXPECT_EQ(pool.Add(), opening);
    EXPECT_EQ(pool.BlockCount(), 2u);
}

// Only new blocks are zeroed. Whoever takes a record after a RemoveLast finds the old bytes in it
// and has to set every field.
TEST(DynamicArray, FreshStorageIsZeroAndGivenBackStorageKeepsItsContents) {
    TDynamicArray pool(8, 64);
    auto* a = static_cast<std::uint8_t*>(pool.Add());
    EXPECT_EQ(std::vector<std::uint8_t>(a, a + 8), std::vector<std::uint8_t>(8, 0));
    std::memset(a, 0x5A, 8);
    pool.RemoveLast();
    auto* again = static_cast<std::uint8_t*>(pool.Add());
    EXPECT_EQ(std::vector<std::uint8_t>(again, again + 8), std::vector<std::uint8_t>(8, 0x5A));
}

// The count must not go below zero, or the next Add would compute a wrong position.
TEST(DynamicArray, RemoveLastOnAnEmptyPoolDoesNothing) {
    TDynamicArray pool(19, 60000);
    pool.RemoveLast();
    EXPECT_EQ(pool.Count(), 0);
    pool.Add();
    EXPECT_EQ(pool.Count(), 1);
}

// A block must hold at least one record, and a record size of zero would leave nothing to divide
// by.
TEST(DynamicArray, RefusesRecordsThatDoNotFitABlock) {
    EXPECT_THROW(TDynamicArray(100, 50), std::invalid_argument);
    EXPECT_THROW(TDynamicArray(0, 50), std::invalid_argument);
}

TEST(DynamicArray, FailedBlockLeavesThePoolAsItWas) {
    TDynamicArray pool(19, 60000);
    // Fills the block to its last record, so that the next Add has to allocate.
    for (int k = 0; k < 3157; ++k)
        pool.Add();
    // Makes the next allocation fail; the call with (0, 0) further down ends this. The setting is
    // shared by the whole program, so it must be put back before other code allocates.
    platform::failAllocations(0, 1);
    try {
        pool.Add();
        FAIL() << "no failure";
    } catch (const EMemory& failure) {
        EXPECT_STREQ(failure.what(), "TMemory: Error allocating Memory !");
    }
    platform::failAllocations(0, 0);
    // The count may rise only once the block exists. Otherwise the next Add would skip the first
    // slot of block 1.
    EXPECT_EQ(pool.Count(), 3157);
    EXPECT_EQ(pool.BlockCount(), 1u);
    void* next = pool.Add();
    EXPECT_EQ(next, pool.Block(1));
}

// A block is first allocated and then locked. When the second step fails, the pool holds no
// reference to the block yet, so it has to be freed on the spot.
TEST(DynamicArray, BlockThatCannotBeLockedIsFreedAndReported) {
    TDynamicArray pool(19, 600);
    const long before = platform::liveGlobalBlocks();
    platform::failLocks(0, 1);
    try {
        pool.Add();
        FAIL() << "no failure";
    } catch (const EMemory& failure) {
        EXPECT_STREQ(failure.what(), "TMemory: Error allocating Memory ! (GlobalLock)");
    }
    platform::failLocks(0, 0);
    EXPECT_EQ(platform::liveGlobalBlocks(), before) << "the unlocked block was not freed";
    EXPECT_EQ(pool.Count(), 0);
    EXPECT_NE(pool.Add(), nullptr);
}

TEST(DynamicArray, FreesItsBlocksWhenDestroyed) {
    const long before = platform::liveGlobalBlocks();
    {
        TDynamicArray pool(19, 600);
        for (int k = 0; k < 100; ++k)
            pool.Add();
        // 600 / 19 gives 31 records a block, so 100 records fill three blocks and put 7 into a
        // fourth.
        EXPECT_EQ(platform::liveGlobalBlocks(), before + 4);
    }
    EXPECT_EQ(platform::liveGlobalBlocks(), before);
}

// A growing pool: the first block holds 4 records, each next one twice as many up to 16; every
// record lies inside its block, and records never share storage.
TEST(DynamicArray, GrowingBlocksDoubleUpToTheLargest) {
    // The arguments are the record size, the first block's bytes and the largest block's bytes: 32
    // / 8 = 4 records at first and 128 / 8 = 16 at most.
    TDynamicArray pool(8, 32, 128);
    EXPECT_EQ(pool.PerBlock(), 4);
    const std::vector<std::uint32_t> perBlock = {4, 8, 16, 16, 16};
    std::vector<std::byte*> records;
    // 44 records fill four blocks, and one more opens the fifth.
    for (int k = 0; k < 4 + 8 + 16 + 16 + 1; ++k)
        records.push_back(static_cast<std::byte*>(pool.Add()));
    ASSERT_EQ(pool.BlockCount(), 5u);
    std::size_t k = 0;
    for (std::size_t b = 0; b < pool.BlockCount(); ++b) {
        EXPECT_EQ(pool.RecordsInBlock(b), perBlock[b]) << "block " << b;
        // The last block has room for 16 records but holds one, so the walk also stops at the end
        // of the records.
        for (std::uint32_t r = 0; r < perBlock[b] && k < records.size(); ++r, ++k)
            EXPECT_EQ(records[k], pool.Block(b) + r * 8) << "record " << k;
    }
    // Counts whole blocks, including the unused room in the last: 60 * 8 = 480 bytes.
    EXPECT_EQ(pool.BytesHeld(), (4u + 8 + 16 + 16 + 16) * 8);
}

TEST(DynamicArray, GrowingPoolGivesBackTheRecordThatOpenedABlock) {
    TDynamicArray pool(8, 32, 128);
    for (int k = 0; k < 4; ++k)
        pool.Add();
    void* lastOfFirst = pool.Block(0) + 3 * 8;
    void* opening = pool.Add();
    ASSERT_EQ(opening, pool.Block(1));
    // The first call empties block 1 and the second steps back into block 0. As the blocks differ
    // in size, the position there has to come from that block's own record count: slot 3 of 4.
    pool.RemoveLast();
    pool.RemoveLast();
    EXPECT_EQ(pool.Add(), lastOfFirst);
    EXPECT_EQ(pool.Add(), opening);
    EXPECT_EQ(pool.BlockCount(), 2u);
    EXPECT_EQ(pool.Count(), 5);
}

TEST(DynamicArray, TheNextBlockHoldsTheRecordsExpected) {
    TDynamicArray pool(8, 32, 800);
    for (int k = 0; k < 4; ++k)
        pool.Add();
    EXPECT_TRUE(pool.AtBlockEnd());
    // Replaces the doubling for the next block only, which would have held 8 records. The first
    // block is full here, so the next Add already uses the expected number.
    pool.Expect(50);
    pool.Add();
    EXPECT_EQ(pool.RecordsInBlock(1), 50u);
    for (int k = 1; k < 50; ++k)
        pool.Add();
    // The expectation is cut to the largest block, 800 / 8 = 100 records.
    pool.Expect(1000); // beyond the largest block
    pool.Add();
    EXPECT_EQ(pool.RecordsInBlock(2), 100u);
    for (int k = 1; k < 100; ++k)
        pool.Add();
    pool.Add(); // no more expectation: the next doubling, within the largest
    EXPECT_EQ(pool.RecordsInBlock(3), 100u);
    EXPECT_EQ(pool.BytesHeld(), (4u + 50 + 100 + 100) * 8);
}

// Each regular block doubles the size of the one before, and doubles again until the item that
// opens it fits. An item as large as the largest block or larger goes into a block of its own and
// leaves the running position alone.
TEST(DynamicList, GrowingBlocksDoubleAndFitTheItemThatOpensThem) {
    TDynamicList list(100, 1000);
    std::byte* a = list.Alloc(60);
    EXPECT_EQ(list.BytesHeld(), 100u);
    std::byte* b = list.Alloc(60); // would reach past the first block: a block of 200
    EXPECT_EQ(b, list.Block(1));
    EXPECT_EQ(list.BytesHeld(), 300u);
    std::byte* c = list.Alloc(500); // more than the next 400: a block of 800
    EXPECT_EQ(c, list.Block(2));
    EXPECT_EQ(list.BytesHeld(), 1100u);
    std::byte* d = list.Alloc(1000); // the largest size or more: a block of its own
    EXPECT_EQ(list.OwnBlockCount(), 1u);
    EXPECT_EQ(list.BlockCount(), 3u);
    // Used is a position, not a sum of item sizes: the unused ends of the first two blocks count
    // too, so it is their 100 + 200 bytes plus the 500 in the third.
    EXPECT_EQ(list.Used(), 300 + 500);
    std::memset(a, 1, 60);
    std::memset(b, 2, 60);
    std::memset(c, 3, 500);
    std::memset(d, 4, 1000);
    EXPECT_EQ(a[59], std::byte{1});
    EXPECT_EQ(b[59], std::byte{2});
    EXPECT_EQ(c[499], std::byte{3});
    // An item must end before the block's last byte boundary: 500 + 299 = 799 is below 800, while
    // 300 bytes would have opened a new block.
    std::byte* e = list.Alloc(299); // still fits the block of 800
    EXPECT_EQ(e, c + 500);
    EXPECT_EQ(list.BlockCount(), 3u);
}

// One case: the sizes asked for in order, and where the list should put each of them.
struct Placement {
    std::vector<std::uint32_t> sizes;
    std::vector<std::int64_t> used; // Used after each item
    std::vector<int> block;         // regular block of each item, -1 for a block of its own
    std::size_t blocks;
    std::size_t ownBlocks;
};

class DynamicListPlacement : public ::testing::TestWithParam<Placement> {};

TEST_P(DynamicListPlacement, PlacesItemsInBlocks) {
    const Placement& p = GetParam();
    TDynamicList list(10000);
    std::vector<std::byte*> items;
    for (std::size_t i = 0; i < p.sizes.size(); ++i) {
        std::byte* item = list.Alloc(p.sizes[i]);
        items.push_back(item);
        EXPECT_EQ(list.Used(), p.used[i]) << "after item " << i;
        if (p.block[i] >= 0) {
            const std::byte* start = list.Block(static_cast<std::size_t>(p.block[i]));
            // The end is compared with < and not <=, since an item that would end exactly at the
            // block's end belongs in the next block.
            EXPECT_TRUE(item >= start && item + p.sizes[i] < start + 10000) << "item " << i;
        }
        // Each item is filled with its own number. The check after all items are placed then shows
        // any overlap, also one caused by a later item.
        std::memset(item, static_cast<int>(i + 1), p.sizes[i]);
    }
    EXPECT_EQ(list.BlockCount(), p.blocks);
    EXPECT_EQ(list.OwnBlockCount(), p.ownBlocks);
    // No item overwrote another.
    for (std::size_t i = 0; i < items.size(); ++i)
        for (std::uint32_t b = 0; b < p.sizes[i]; ++b)
            ASSERT_EQ(items[i][b], std::byte(i + 1)) << "item " << i << " byte " << b;
}

// When an item moves to the next block, Used jumps over the rest of the old one. With 6000 and
// 4000 the second item starts at 10000, so Used becomes 14000 and not 10000.
INSTANTIATE_TEST_SUITE_P(
    Items, DynamicListPlacement,
    ::testing::Values(
        // Used reaches 9999: one more byte would end at the block's end, so it starts block 2.
        Placement{{6000, 3999, 1}, {6000, 9999, 10001}, {0, 0, 1}, 2, 0},
        // 6000 + 3000 + 999 ends before the block's end and still fits.
        Placement{{6000, 3000, 999}, {6000, 9000, 9999}, {0, 0, 0}, 1, 0},
        // An item ending exactly at the block's end goes to the next block.
        Placement{{6000, 4000}, {6000, 14000}, {0, 1}, 2, 0},
        // Items of a block's size or more get blocks of their own; the running position stays.
        Placement{{10000}, {0}, {-1}, 0, 1}, Placement{{25000, 5}, {0, 5}, {-1, 0}, 1, 1},
        Placement{{7000, 12000, 2000}, {7000, 7000, 9000}, {0, -1, 0}, 1, 1}));

// A size of zero gives a null pointer and must not open a block.
TEST(DynamicList, AllocOfNothingHandsOutNothing) {
    TDynamicList list(10000);
    EXPECT_EQ(list.Alloc(0), nullptr);
    EXPECT_EQ(list.BlockCount(), 0u);
}

TEST(DynamicList, AddDataAndAddFromHugeCopyTheBytes) {
    TDynamicList list(10000);
    const std::uint8_t source[] = {0xF0, 0x43, 0x10, 0xF7};
    std::byte* copy = list.AddData(source, 4);
    EXPECT_EQ(std::memcmp(copy, source, 4), 0);

    THugeByteArray huge(70000);
    // Neighbouring bytes differ by 7, so a copy that starts one byte off is noticed.
    for (std::int32_t i = 0; i < huge.Count(); ++i)
        *huge.BytePtr(i) = static_cast<std::uint8_t>(i * 7);
    // Bytes 65530 to 65539 lie on both sides of the 65536 boundary, so the copy has to work across
    // it.
    std::byte* piece = list.AddFromHuge(65530, huge, 10);
    EXPECT_EQ(std::memcmp(piece, huge.BytePtr(65530), 10), 0);
    // 30000 bytes are more than a block of 10000, so this copy goes through the path for items
    // with a block of their own.
    std::byte* big = list.AddFromHuge(100, huge, 30000);
    EXPECT_EQ(std::memcmp(big, huge.BytePtr(100), 30000), 0);
}

TEST(DynamicList, FailedBlockLeavesThePoolAsItWas) {
    TDynamicList list(10000);
    list.Alloc(9000);
    platform::failAllocations(0, 1);
    EXPECT_THROW(list.Alloc(2000), EMemory);
    platform::failAllocations(0, 0);
    // The rest of the first block may be given up only once the new block exists, so Used stays at
    // 9000 after the failure. The repeated call then starts at 10000 and ends at 12000.
    EXPECT_EQ(list.Used(), 9000);
    EXPECT_EQ(list.BlockCount(), 1u);
    EXPECT_NE(list.Alloc(2000), nullptr);
    EXPECT_EQ(list.Used(), 12000);
    EXPECT_EQ(list.BlockCount(), 2u);
}

} // namespace
