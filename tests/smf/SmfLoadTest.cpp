// TSMF.LoadFromFile: header checks, chunk search, track counts, damaged files, progress.

#include "SmfTestSupport.h"

#include "smf/ESMF.h"
#include "smf/ProgressDisplay.h"
#include "smf/TSMF.h"

#include <gtest/gtest.h>

#include <algorithm>

using smftest::Bytes;
using smftest::concat;

namespace {

// Note on at tick 0, the same note with velocity 0 after 0x60 = 96 ticks in running status, then
// end of track. Tests below rely on its three events and its length of 96.
const Bytes kNoteTrack = {0x00, 0x90, 0x3C, 0x40, 0x60, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};

// Loads and returns the failure text, "" when the file loads.
std::string loadFailure(TSMF& smf, const Bytes& bytes) {
    // Catches ESMF alone; another exception type passes through and fails the test that called.
    try {
        smftest::loadBytes(smf, bytes);
    } catch (const ESMF& failure) {
        return failure.what();
    }
    return "";
}

// The name becomes part of the test's name, so it may hold letters, digits and underscores but no
// spaces or hyphens. An empty failure text means that the file must load.
struct HeaderCase {
    const char* name;
    Bytes bytes;
    std::string failure;
};

class LoadHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(LoadHeader, RefusesWhatIsNoReadableMidiFile) {
    TSMF smf;
    EXPECT_EQ(loadFailure(smf, GetParam().bytes), GetParam().failure);
    // A refused file must leave no track behind; the one good case holds a single track.
    EXPECT_EQ(smf.TrackCount(), GetParam().failure.empty() ? 1 : 0);
}

// The cases pin down which error wins. A wrong id, a header length other than 6 or an empty file
// is "no Standard Midi File"; a right id and length with too few bytes after them is "corrupt".
// HeaderLength8 really carries its two extra bytes, so the length alone causes the refusal. "mTrk"
// shows that chunk ids are case-sensitive, and 0xE728 has the top bit set, which marks an SMPTE
// division.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadHeader,
    ::testing::Values(
        HeaderCase{"HeaderLength8",
                   concat({{'M', 'T', 'h', 'd'},
                           smftest::be32(8),
                           smftest::be16(0),
                           smftest::be16(1),
                           smftest::be16(96),
                           {0, 0},
                           smftest::track(kNoteTrack)}),
                   "Error: File is no Standard Midi File"},
        HeaderCase{"WrongId", concat({{'R', 'I', 'F', 'F'}, smftest::be32(6)}),
                   "Error: File is no Standard Midi File"},
        HeaderCase{"EmptyFile", {}, "Error: File is no Standard Midi File"},
        HeaderCase{"Format3", concat({smftest::header(3, 1, 96), smftest::track(kNoteTrack)}),
                   "Error: This is a Midifile type 3, which is not supported"},
        HeaderCase{"Smpte", concat({smftest::header(0, 1, 0xE728), smftest::track(kNoteTrack)}),
                   "Error: SMPTE in this MidiFile is not supported"},
        HeaderCase{"DivisionZero", concat({smftest::header(0, 1, 0), smftest::track(kNoteTrack)}),
                   "Error: This Midifile is corrupt"},
        HeaderCase{"TruncatedHeader",
                   {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1},
                   "Error: This Midifile is corrupt"},
        HeaderCase{"DeclaredTracksButNone", smftest::header(1, 2, 96),
                   "Error: This Midifile is corrupt"},
        HeaderCase{"NoTrackChunkOnlyOthers",
                   concat({smftest::header(0, 1, 96), smftest::chunk("mTrk", kNoteTrack)}),
                   "Error: This Midifile is corrupt"},
        HeaderCase{"Good", smftest::midiFile(0, 96, {kNoteTrack}), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Load, MissingFileAndFolderCannotBeOpened) {
    smftest::TempDir dir;
    // The folder is a case of its own: on Linux a directory can be opened for reading and fails
    // only when it is read, yet the error must be the same as for an absent file.
    for (const std::string& path : {dir.file("absent.mid"), dir.path().string()}) {
        TSMF smf;
        try {
            smf.LoadFromFile(path);
            FAIL() << path;
        } catch (const ESMF& failure) {
            EXPECT_STREQ(failure.what(), "Error: Midi-File could not be opened");
            EXPECT_EQ(failure.code(), -1);
        }
    }
}

// A file that must load, with the format and the number of tracks expected from it. Its name
// follows the same rule as in HeaderCase.
struct CountCase {
    const char* name;
    Bytes bytes;
    std::uint16_t format;
    int tracks;
};

class LoadTracks : public ::testing::TestWithParam<CountCase> {};

TEST_P(LoadTracks, ReadsTheTrackChunks) {
    const CountCase& c = GetParam();
    TSMF smf;
    smftest::loadBytes(smf, c.bytes);
    EXPECT_EQ(smf.Format(), c.format);
    ASSERT_EQ(smf.TrackCount(), c.tracks);
    EXPECT_EQ(smf.Division(), 96);
    // The fixtures all use kNoteTrack, so three events per track show that reading started and
    // stopped at the right bytes, with nothing taken from a neighbouring chunk.
    for (int i = 0; i < c.tracks; ++i)
        EXPECT_EQ(smftest::trackEvents(*smf.GetTrack(i)).size(), 3u) << "track " << i;
}

// The declared count is an upper limit, not a promise: 5 declared with one chunk present gives 1
// track, 2 declared with three present gives 2, and 0 sets no limit from the header. A format 0
// file with two chunks keeps both tracks and its format. In LyingOtherChunkLength the first, empty
// junk chunk is stepped over, and the second ends the search before the last track, which leaves
// 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadTracks,
    ::testing::Values(
        CountCase{"OtherChunkBeforeTheFirstTrack",
                  concat({smftest::header(0, 1, 96), smftest::chunk("XFIH", {1, 2, 3}),
                          smftest::track(kNoteTrack)}),
                  0, 1},
        CountCase{"OtherChunkBetweenTracks",
                  concat({smftest::header(1, 2, 96), smftest::track(kNoteTrack),
                          smftest::chunk("junk", Bytes(300, 0x90)), smftest::track(kNoteTrack)}),
                  1, 2},
        CountCase{"ZeroDeclaredReadsAll",
                  concat({smftest::header(1, 0, 96), smftest::track(kNoteTrack),
                          smftest::track(kNoteTrack), smftest::track(kNoteTrack)}),
                  1, 3},
        CountCase{"FewerThanDeclared",
                  concat({smftest::header(1, 5, 96), smftest::track(kNoteTrack)}), 1, 1},
        CountCase{"MoreThanDeclared",
                  concat({smftest::header(1, 2, 96), smftest::track(kNoteTrack),
                          smftest::track(kNoteTrack), smftest::track(kNoteTrack)}),
                  1, 2},
        CountCase{"Format0WithTwoChunks",
                  concat({smftest::header(0, 2, 96), smftest::track(kNoteTrack),
                          smftest::track(kNoteTrack)}),
                  0, 2},
        // A chunk length beyond the end of the file: read what is there.
        CountCase{"LyingChunkLength",
                  concat({smftest::header(0, 1, 96),
                          {'M', 'T', 'r', 'k'},
                          smftest::be32(0x01000000),
                          kNoteTrack}),
                  0, 1},
        // An unknown chunk whose length runs beyond the file ends the search.
        CountCase{"LyingOtherChunkLength",
                  concat({smftest::header(1, 0, 96),
                          smftest::track(kNoteTrack),
                          smftest::chunk("junk", {}),
                          {'j', 'u', 'n', 'k'},
                          smftest::be32(0x7FFFFFFF),
                          smftest::track(kNoteTrack)}),
                  1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Load, EmptyTrackChunkGivesAnEmptyTrack) {
    TSMF smf;
    smftest::loadBytes(
        smf, concat({smftest::header(1, 2, 96), smftest::track({}), smftest::track(kNoteTrack)}));
    ASSERT_EQ(smf.TrackCount(), 2);
    // The one event is the end of track, which the track has although the chunk held no bytes.
    EXPECT_EQ(smf.GetTrack(0)->Count(), 1);
    EXPECT_EQ(smf.GetTrack(1)->Length(), 96);
}

// Up to 101 tracks are held; the chunks beyond them are counted, not silently dropped.
TEST(Load, MoreThan101TracksKeepsTheFirst101AndReportsTheRest) {
    // Both ways to reach the limit: a header that declares 105 tracks, and one that declares 0 and
    // so leaves the count to the chunks found.
    for (std::uint16_t declared : {std::uint16_t{105}, std::uint16_t{0}}) {
        Bytes file = smftest::header(1, declared, 96);
        for (int i = 0; i < 105; ++i) {
            // The note number is the chunk's index, so a track can be told from its neighbours;
            // 104, the highest, still fits in a 7-bit data byte.
            const Bytes body = {0x00, 0x90, static_cast<std::uint8_t>(i), 0x40, 0x00, 0xFF,
                                0x2F, 0x00};
            file = concat({file, smftest::track(body)});
        }
        TSMF smf;
        smftest::loadBytes(smf, file);
        ASSERT_EQ(smf.TrackCount(), 101) << declared;
        // 105 chunks less the 101 held.
        EXPECT_EQ(smf.tracksNotRead(), 4u);
        // Note 100 at index 100 proves that the first chunks were kept, in file order. The next
        // index is past the end and yields null, not an exception.
        EXPECT_EQ(smf.GetTrack(100)->Head()->Data1, 100);
        EXPECT_EQ(smf.GetTrack(101), nullptr);
    }
}

TEST(Load, ReplacesWhatTheObjectHeldAndNamesTheFile) {
    // Starts with another format, division and track count than the file has, so a value left over
    // from before the load would show.
    TSMF smf(1, 480);
    smf.AddTrack(std::make_unique<TTrack>());
    smf.AddTrack(std::make_unique<TTrack>());
    std::vector<std::string> names;
    // The handler reads the name from the sender, so the new name must already be set when the
    // event is raised.
    smf.OnFileNameChange = [&](TSMF& sender) { names.push_back(sender.FileName()); };
    smftest::TempDir dir;
    smftest::writeFile(dir.file("song.mid"), smftest::midiFile(0, 96, {kNoteTrack}));
    smf.LoadFromFile(dir.file("song.mid"));
    EXPECT_EQ(smf.TrackCount(), 1);
    EXPECT_EQ(smf.Division(), 96);
    // FileName is the last path component, without the folder it was loaded from.
    EXPECT_EQ(smf.FileName(), "song.mid");
    EXPECT_EQ(names.back(), "song.mid");
    EXPECT_TRUE(smf.PlayListDirty());
}

TEST(Load, AFailedReadLeavesNoTracks) {
    TSMF smf;
    smftest::loadBytes(smf, smftest::midiFile(0, 96, {kNoteTrack}));
    ASSERT_EQ(smf.TrackCount(), 1);
    // Division 0x8000 has just the SMPTE bit set. The refusal comes from the header, before a
    // track is read, and still the track of the earlier load must be gone.
    EXPECT_EQ(loadFailure(smf, concat({smftest::header(0, 1, 0x8000), smftest::track(kNoteTrack)})),
              "Error: SMPTE in this MidiFile is not supported");
    EXPECT_EQ(smf.TrackCount(), 0);
    EXPECT_EQ(smf.GetTrack(0), nullptr);
}

// Records the positions it is given, so a test can check the whole run and not just the final
// value. It starts at 50, neither end of the range, and that start value is not recorded.
class Gauge : public ProgressDisplay {
public:
    int position() const override { return m_position; }
    void setPosition(int position) override {
        m_position = position;
        positions.push_back(position);
    }
    std::vector<int> positions;

private:
    int m_position = 50;
};

TEST(Load, ProgressRunsFromZeroTo100) {
    Bytes body;
    // 5000 events of 4 bytes and the end of track make 20004 bytes per chunk, about 80 KB in four
    // chunks, enough work for steps between the two ends.
    for (int i = 0; i < 5000; ++i)
        body.insert(body.end(), {0x00, 0x90, 0x3C, 0x40});
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    TSMF smf;
    Gauge gauge;
    smftest::TempDir dir;
    smftest::writeFile(dir.file("p.mid"), smftest::midiFile(1, 96, {body, body, body, body}));
    smf.LoadFromFile(dir.file("p.mid"), &gauge);
    // Checked first, and as an assertion, because front and back need a non-empty list. Six means
    // at least four reports besides the first and the last.
    ASSERT_GE(gauge.positions.size(), 6u);
    EXPECT_EQ(gauge.positions.front(), 0);
    EXPECT_EQ(gauge.positions.back(), 100);
    for (int p : gauge.positions) {
        EXPECT_GE(p, 0);
        EXPECT_LE(p, 100);
    }
}

// The conformance files of the test data, good and broken.
struct ConformanceCase {
    const char* file;
    // Empty when the file must load; otherwise the exact error text, with 0 tracks and 0 events.
    std::string failure;
    int tracks;
    int events; // all tracks, ends of track included
};

class Conformance : public ::testing::TestWithParam<ConformanceCase> {};

TEST_P(Conformance, LoadsOrFailsAsExpected) {
    const ConformanceCase& c = GetParam();
    TSMF smf;
    std::string failure;
    try {
        smf.LoadFromFile((smftest::dataDir() / c.file).string());
    } catch (const ESMF& e) {
        failure = e.what();
    }
    // The text is compared on success too, so an unexpected error shows its message and not just
    // wrong counts.
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(smf.TrackCount(), c.tracks);
    int events = 0;
    for (const auto& track : smftest::fileEvents(smf))
        events += static_cast<int>(track.size());
    EXPECT_EQ(events, c.events);
}

// Not every file with Bad in its name is refused: a wrong format, track number or track length
// still loads, with the counts given here. Damage to the header chunk's id, length, format or
// division is fatal, and so is a bad track header that leaves no track to read.
INSTANTIATE_TEST_SUITE_P(
    Files, Conformance,
    ::testing::Values(
        ConformanceCase{"MIDIOkFormat0.mid", "", 1, 14},
        ConformanceCase{"MIDIOkFormat1.mid", "", 4, 17},
        ConformanceCase{"MIDIOkFormat1-lyrics.mid", "", 1, 21},
        ConformanceCase{"MIDIOkFormat2.mid", "", 9, 42},
        ConformanceCase{"MIDIBadFormat1.mid", "", 4, 17},
        ConformanceCase{"MIDIBadHeaderTracksNum.mid", "", 1, 14},
        ConformanceCase{"MIDIBadTrackLength.mid", "", 1, 14},
        ConformanceCase{"MIDIBadHeaderChunk.mid", "Error: File is no Standard Midi File", 0, 0},
        ConformanceCase{"MIDIBadHeaderLength.mid", "Error: File is no Standard Midi File", 0, 0},
        ConformanceCase{"MIDIBadHeaderFormat.mid",
                        "Error: This is a Midifile type 3, which is not supported", 0, 0},
        ConformanceCase{"MIDIBadHeaderSMTPE.mid", "Error: SMPTE in this MidiFile is not supported",
                        0, 0},
        ConformanceCase{"MIDIBadTrackHdr.mid", "Error: This Midifile is corrupt", 0, 0}),
    [](const auto& info) {
        std::string name = info.param.file;
        // Drops the leading "MIDI" and the extension, then the hyphens, which test names may not
        // contain: MIDIOkFormat1-lyrics.mid becomes OkFormat1lyrics. A new file needs a
        // four-letter prefix as well, and a name still unique after this.
        name = name.substr(4, name.find('.') - 4);
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name;
    });

} // namespace
