// Memory exhaustion: every allocation of a file read failing in turn, pool growth failing in a
// track operation.

#include "SmfTestSupport.h"

#include "platform/GlobalMemory.h"
#include "smf/EMemory.h"
#include "smf/ESMF.h"
#include "smf/TSMF.h"

#include <gtest/gtest.h>

namespace {

class AllocationFailures : public ::testing::Test {
protected:
    void TearDown() override { platform::failAllocations(0, 0); }
};

// The allocation after `skip` good ones fails, for every skip up to a read that needs no more:
// each read either succeeds completely or fails with the memory text and holds nothing, and no
// block is left behind.
TEST_F(AllocationFailures, AnyFailedAllocationOfAReadIsAMemoryError) {
    const std::string path = (smftest::dataDir() / "HorrorPen" / "ItIs.mid").string();
    TSMF reference;
    reference.LoadFromFile(path);
    const auto expected = smftest::fileEvents(reference);

    int failures = 0;
    for (int skip = 0;; ++skip) {
        TSMF smf; // holds its player block from the start
        const long baseline = platform::liveGlobalBlocks();
        platform::failAllocations(skip, 1);
        bool failed = false;
        try {
            smf.LoadFromFile(path);
        } catch (const ESMF& failure) {
            failed = true;
            EXPECT_STREQ(failure.what(), "Error: Memory-Error");
            EXPECT_EQ(failure.code(), -7);
            EXPECT_EQ(smf.TrackCount(), 0);
            EXPECT_EQ(platform::liveGlobalBlocks(), baseline) << "skip " << skip;
        }
        platform::failAllocations(0, 0);
        if (!failed) {
            EXPECT_EQ(smftest::fileEvents(smf), expected);
            break;
        }
        ++failures;
        ASSERT_LT(skip, 10000);
    }
    // One array per chunk and the pools of 27 tracks.
    EXPECT_GT(failures, 27 * 2);
}

TEST_F(AllocationFailures, AFullEventPoolLeavesTheTrackAsItWas) {
    TTrack track;
    const int perBlock = track.Events().PerBlock();
    for (int i = 1; i < perBlock; ++i)
        ASSERT_NE(track.AddShortMsg(1, 0x90, 60, 1), nullptr);
    const auto before = smftest::trackEvents(track);
    platform::failAllocations(0, 1);
    try {
        track.AddShortMsg(1, 0x90, 61, 1);
        FAIL() << "no failure";
    } catch (const EMemory& failure) {
        EXPECT_STREQ(failure.what(), "TMemory: Error allocating Memory !");
    }
    EXPECT_EQ(smftest::trackEvents(track), before);
    EXPECT_EQ(track.Count(), perBlock);
    platform::failAllocations(0, 0);
    EXPECT_NE(track.AddShortMsg(1, 0x90, 61, 1), nullptr);
}

// The second of two merges runs out of memory: the first track holds the first merge, the
// track not merged yet stays, and no destroyed track is left in the set.
TEST_F(AllocationFailures, MergeAllTracksOutOfMemoryKeepsTheTracksNotMerged) {
    TSMF smf(1, 96);
    auto first = std::make_unique<TTrack>();
    while (first->Events().Count() < first->Events().PerBlock() - 10)
        first->AddShortMsg(1, 0x90, 1, 1); // room for ten more records in its block
    smf.AddTrack(std::move(first));
    for (int t = 0; t < 2; ++t) {
        auto track = std::make_unique<TTrack>();
        for (int k = 0; k < 10; ++k)
            track->AddShortMsg(3, 0x91, static_cast<std::uint8_t>(t), 1);
        smf.AddTrack(std::move(track));
    }
    const auto third = smftest::trackEvents(*smf.GetTrack(2));
    const std::size_t total = smftest::mergedEvents(smf, 0xFFFF, 16).size();
    platform::failAllocations(0, 1);
    EXPECT_THROW(smf.MergeAllTracks(), EMemory);
    platform::failAllocations(0, 0);
    ASSERT_EQ(smf.TrackCount(), 2);
    EXPECT_EQ(smftest::trackEvents(*smf.GetTrack(1)), third);
    EXPECT_EQ(smftest::mergedEvents(smf, 0xFFFF, 16).size(), total - 1);
    smf.MergeAllTracks();
    EXPECT_EQ(smf.TrackCount(), 1);
    EXPECT_EQ(smftest::mergedEvents(smf, 0xFFFF, 16).size(), total - 2);
}

TEST_F(AllocationFailures, ASysExFileThatDoesNotFitKeepsTheTracksHeld) {
    smftest::TempDir dir;
    smftest::writeFile(dir.file("a.syx"), {0xF0, 0x01, 0xF7});
    TSMF smf(0, 96);
    smf.AddTrack(std::make_unique<TTrack>());
    platform::failAllocations(0, 1);
    EXPECT_THROW(smf.LoadSysExFile(dir.file("a.syx")), EMemory);
    platform::failAllocations(0, 0);
    EXPECT_EQ(smf.TrackCount(), 1);
}

} // namespace
