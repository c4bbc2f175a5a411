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
    const long baseline = platform::liveGlobalBlocks();

    int failures = 0;
    for (int skip = 0;; ++skip) {
        TSMF smf;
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
