// Every MIDI file of the test data: read, written and read again gives the same events, and
// writing a second time gives the same bytes.

#include "SmfTestSupport.h"

#include "smf/ESMF.h"
#include "smf/TSMF.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Conformance files that are broken beyond reading (their failures are checked on loading).
const std::set<std::string> kUnreadable = {"MIDIBadHeaderChunk.mid", "MIDIBadHeaderLength.mid",
                                           "MIDIBadHeaderFormat.mid", "MIDIBadHeaderSMTPE.mid",
                                           "MIDIBadTrackHdr.mid"};

class CorpusRoundTrip : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(CorpusRoundTrip, ReadWriteReadKeepsEveryEvent) {
    const std::filesystem::path& file = GetParam();
    TSMF original;
    if (kUnreadable.count(file.filename().string())) {
        EXPECT_THROW(original.LoadFromFile(file.string()), ESMF);
        return;
    }
    original.LoadFromFile(file.string());
    ASSERT_GT(original.TrackCount(), 0);
    smftest::TempDir dir;
    original.SaveToFile(dir.file("once.mid"));

    TSMF again;
    again.LoadFromFile(dir.file("once.mid"));
    EXPECT_EQ(again.Format(), original.Format());
    EXPECT_EQ(again.Division(), original.Division());
    if (original.Format() == 0 && original.TrackCount() > 1) {
        EXPECT_EQ(smftest::mergedEvents(again, 0xFEFF, 16),
                  smftest::mergedEvents(original, 0xFEFF, 16));
    } else {
        EXPECT_EQ(smftest::fileEvents(again), smftest::fileEvents(original));
    }
    again.SaveToFile(dir.file("twice.mid"));
    EXPECT_EQ(smftest::readFile(dir.file("twice.mid")), smftest::readFile(dir.file("once.mid")));

    // (The conversions may add the default tempo to a song without one, so they come last.)
    EXPECT_EQ(again.GetLengthTicks(), original.GetLengthTicks());
    EXPECT_EQ(again.LengthMs(), original.LengthMs());
}

INSTANTIATE_TEST_SUITE_P(TestData, CorpusRoundTrip, ::testing::ValuesIn(smftest::corpusFiles()),
                         [](const auto& info) {
                             std::string name = info.param.parent_path().filename().string() + "_" +
                                                info.param.stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(Corpus, HoldsTheFilesTheTestsExpect) {
    EXPECT_GE(smftest::corpusFiles().size(), 105u);
}

} // namespace
