// TSMF.LoadSysExFile: splitting a raw SysEx file into messages at ticks 1, 2, 3, ...

#include "SmfTestSupport.h"

#include "smf/ESMF.h"
#include "smf/TSMF.h"

#include <gtest/gtest.h>

using smftest::Bytes;

namespace {

// Bytes of a raw file and the messages expected from it; a message includes its leading 0xF0 and,
// where the file has one, its closing 0xF7.
struct ScanCase {
    const char* name;
    Bytes file;
    std::vector<Bytes> messages;
};

class SysExScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(SysExScan, FindsTheMessages) {
    const ScanCase& c = GetParam();
    smftest::TempDir dir;
    smftest::writeFile(dir.file("dump.syx"), c.file);
    TSMF smf;
    smf.LoadSysExFile(dir.file("dump.syx"));
    // A track is added even when the file is empty or holds no message.
    ASSERT_EQ(smf.TrackCount(), 1);
    std::vector<Bytes> got;
    std::int32_t tick = 0;
    for (const smftest::EventRecord& e : smftest::trackEvents(*smf.GetTrack(0))) {
        if (e.status == 0xFF)
            continue; // end of track
        // Counting up before the comparison makes the first message due at tick 1 and allows no
        // gap or shared tick after it.
        EXPECT_EQ(e.time, ++tick);
        EXPECT_EQ(e.status, 0xF0);
        got.push_back(e.data);
    }
    EXPECT_EQ(got, c.messages);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SysExScan,
    ::testing::Values(ScanCase{"TwoCs1xMessages",
                               {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7, 0xF0, 0x43,
                                0x10, 0x4C, 0x00, 0x00, 0x7F, 0x00, 0xF7},
                               {{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7},
                                {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7F, 0x00, 0xF7}}},
                      ScanCase{"BytesOutsideMessagesAreIgnored",
                               {0x00, 0x11, 0xF0, 0x01, 0xF7, 0x22, 0x33, 0xF0, 0x02, 0xF7, 0x44},
                               {{0xF0, 0x01, 0xF7}, {0xF0, 0x02, 0xF7}}},
                      ScanCase{"LastMessageWithItsF7AtTheEnd",
                               {0xF0, 0x01, 0x02, 0xF7},
                               {{0xF0, 0x01, 0x02, 0xF7}}},
                      // Without F7 a message runs to the byte before the file's last byte.
                      ScanCase{"UnendedMessage", {0xF0, 0x01, 0x02, 0x03}, {{0xF0, 0x01, 0x02}}},
                      ScanCase{"F0InTheLastTwoBytesIsIgnored",
                               {0xF0, 0x01, 0xF7, 0x00, 0xF0},
                               {{0xF0, 0x01, 0xF7}}},
                      ScanCase{"NoMessage", {0x01, 0x02, 0x03}, {}}, ScanCase{"EmptyFile", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SysExFile, MessagesLongerThanSixteenBitsAndThanADataBlockStayWhole) {
    // A length of 70000 cut to 16 bits would be 4464. The filler 0x11 is neither 0xF0 nor 0xF7, so
    // the message can end only at its last byte, and the short message behind it shows that the
    // scan goes on from the right place.
    Bytes message(70000, 0x11);
    message.front() = 0xF0;
    message.back() = 0xF7;
    smftest::TempDir dir;
    smftest::writeFile(dir.file("big.syx"), smftest::concat({message, {0xF0, 0x7F, 0xF7}}));
    TSMF smf;
    smf.LoadSysExFile(dir.file("big.syx"));
    const auto events = smftest::trackEvents(*smf.GetTrack(0));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].data, message);
    EXPECT_EQ(events[1].data, (Bytes{0xF0, 0x7F, 0xF7}));
}

TEST(SysExFile, AddsATrackToThoseHeldAndNamesAnUnnamedObject) {
    smftest::TempDir dir;
    smftest::writeFile(dir.file("a.syx"), {0xF0, 0x01, 0xF7});
    TSMF smf(0, 96);
    smf.AddTrack(std::make_unique<TTrack>());
    smf.LoadSysExFile(dir.file("a.syx"));
    EXPECT_EQ(smf.TrackCount(), 2);
    // The object began as format 0; with a second track it becomes format 1.
    EXPECT_EQ(smf.Format(), 1);
    // An unnamed object takes the bare file name without its directory, while a name already set
    // survives a later load.
    EXPECT_EQ(smf.FileName(), "a.syx");
    smf.SetFileName("kept.mid");
    smf.LoadSysExFile(dir.file("a.syx"));
    EXPECT_EQ(smf.FileName(), "kept.mid");
    EXPECT_EQ(smf.TrackCount(), 3);
    EXPECT_TRUE(smf.PlayListDirty());
}

TEST(SysExFile, ReportsFilesThatCannotBeRead) {
    smftest::TempDir dir;
    const std::string missing = dir.file("none.syx");
    TSMF smf;
    try {
        smf.LoadSysExFile(missing);
        // FAIL() records the failure and returns from the test; it throws nothing that the catch
        // below would take for the expected error.
        FAIL() << "no failure";
    } catch (const ESMF& failure) {
        EXPECT_EQ(failure.what(), "Could not open " + missing);
        // A failure to open a SysEx file is told by its text alone and carries no code to look up.
        EXPECT_FALSE(failure.code().has_value());
    }
    try {
        // A directory exists but cannot be read as a file, and it must give the same message as a
        // missing path.
        smf.LoadSysExFile(dir.path().string());
        FAIL() << "no failure";
    } catch (const ESMF& failure) {
        EXPECT_EQ(failure.what(), "Could not open " + dir.path().string());
    }
}

TEST(SysExFile, RefusesATrackBeyondThe101st) {
    smftest::TempDir dir;
    smftest::writeFile(dir.file("a.syx"), {0xF0, 0x01, 0xF7});
    TSMF smf;
    for (int i = 0; i < 101; ++i)
        smf.AddTrack(std::make_unique<TTrack>());
    try {
        smf.LoadSysExFile(dir.file("a.syx"));
        FAIL() << "no failure";
    } catch (const ESMF& failure) {
        // Both sides are C strings here, so EXPECT_STREQ is needed to compare the characters;
        // EXPECT_EQ would compare the pointers.
        EXPECT_STREQ(failure.what(), "Could not add Track.");
    }
    EXPECT_EQ(smf.TrackCount(), 101);
}

} // namespace
