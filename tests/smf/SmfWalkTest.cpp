// TSMF track set and merged walk: kind mask, channel filter, order of equal times, track
// operations, status texts.

#include "SmfTestSupport.h"

#include "smf/EventMask.h"
#include "smf/TSMF.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

using smftest::EventRecord;

namespace {

// Two tracks: a conductor track and a track of channel messages on channels 1 and 3.
std::unique_ptr<TSMF> twoTracks() {
    auto smf = std::make_unique<TSMF>(1, 96);
    auto conductor = std::make_unique<TTrack>();
    conductor->AddTempo(0, 120);
    conductor->AddMarker(48, "A");
    auto music = std::make_unique<TTrack>();
    // The first argument counts ticks from the event before: deltas 0, 0, 10, 38, 0, 0, 0 and 48
    // put the music at ticks 0, 0, 10, 48, 48, 48, 48 and 96. Changing one delta moves the events
    // after it as well, and with them the times in the walk cases below.
    music->AddShortMsg(0, 0xC1, 5, 0);
    music->AddShortMsg(0, 0x91, 60, 100);
    const std::uint8_t sysex[] = {0xF0, 0x7E, 0xF7};
    music->AddSysEx(10, sysex, 3);
    music->AddShortMsg(38, 0xB3, 7, 100);
    music->AddShortMsg(0, 0xE3, 0, 64);
    // Of track 1's four messages at tick 48 this is the one on channel 1, so a filter on channel 3
    // has to step over it in the middle of a run of equal times.
    music->AddShortMsg(0, 0xA1, 60, 10);
    music->AddShortMsg(0, 0xD3, 20, 0);
    music->AddShortMsg(48, 0x81, 60, 0);
    smf->AddTrack(std::move(conductor));
    smf->AddTrack(std::move(music));
    return smf;
}

// One filter and the walk it should give. A channel of 0 to 15 is compared with the low half of a
// channel message's status byte, 16 lets every channel through, and 17 matches none. Meta and
// SysEx events carry no channel, so the mask alone decides on them: SysExOnly asks for channel 5
// and still gets the 0xF0 event.
struct WalkCase {
    const char* name;
    std::uint16_t mask;
    std::uint8_t channel;
    std::vector<std::tuple<int, std::int32_t, int>> events; // track, time, status
};

class MergedWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(MergedWalk, ReturnsTheMatchingEventsInTimeOrder) {
    const WalkCase& c = GetParam();
    auto smf = twoTracks();
    std::vector<std::tuple<int, std::int32_t, int>> got;
    // lastFoundTrack() belongs to the latest find, so it is read before the next FindNext moves
    // on.
    for (PTrackEvent e = smf->FindFirst(c.mask, c.channel); e; e = smf->FindNext(c.mask, c.channel))
        got.emplace_back(smf->lastFoundTrack(), e->Time, e->Status);
    EXPECT_EQ(got, c.events);
    EXPECT_EQ(smf->FindNext(c.mask, c.channel), nullptr) << "the walk stays at its end";
}

// At tick 48 the conductor's marker and end of track come before track 1's four events, since the
// lower track index goes first and each track keeps its own order. The last argument turns the
// case names into test names, so a new name must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Filters, MergedWalk,
    ::testing::Values(
        WalkCase{"All",
                 emAll,
                 16,
                 {{0, 0, 0xFF},
                  {1, 0, 0xC1},
                  {1, 0, 0x91},
                  {1, 10, 0xF0},
                  {0, 48, 0xFF},
                  {0, 48, 0xFF},
                  {1, 48, 0xB3},
                  {1, 48, 0xE3},
                  {1, 48, 0xA1},
                  {1, 48, 0xD3},
                  {1, 96, 0x81},
                  {1, 96, 0xFF}}},
        WalkCase{"NotesOnChannel1", emNoteOn | emNoteOff, 1, {{1, 0, 0x91}, {1, 96, 0x81}}},
        WalkCase{"NotesOnChannel0", emNoteOn | emNoteOff, 0, {}},
        WalkCase{"Channel3AllKinds",
                 emAll,
                 3,
                 {{0, 0, 0xFF},
                  {1, 10, 0xF0},
                  {0, 48, 0xFF},
                  {0, 48, 0xFF},
                  {1, 48, 0xB3},
                  {1, 48, 0xE3},
                  {1, 48, 0xD3},
                  {1, 96, 0xFF}}},
        WalkCase{
            "MetaOnly", emMeta, 16, {{0, 0, 0xFF}, {0, 48, 0xFF}, {0, 48, 0xFF}, {1, 96, 0xFF}}},
        WalkCase{"SysExOnly", emSysEx, 5, {{1, 10, 0xF0}}},
        WalkCase{"Controllers",
                 emControlChange | emPitchBend | emKeyPressure,
                 16,
                 {{1, 48, 0xB3}, {1, 48, 0xE3}, {1, 48, 0xA1}}},
        WalkCase{"ProgramAndPressure",
                 emProgramChange | emChannelPressure,
                 16,
                 {{1, 0, 0xC1}, {1, 48, 0xD3}}},
        WalkCase{"ChannelBeyond16MatchesNoChannelMessage",
                 emAll,
                 17,
                 {{0, 0, 0xFF}, {1, 10, 0xF0}, {0, 48, 0xFF}, {0, 48, 0xFF}, {1, 96, 0xFF}}},
        WalkCase{"Nothing", 0, 16, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MergedWalkOrder, EqualTimesGoByTrackIndexAcrossManyTracks) {
    std::mt19937 random(3);
    TSMF smf(1, 96);
    std::vector<std::tuple<std::int32_t, int, int>> expected; // time, track, order in track
    for (int t = 0; t < 101; ++t) {
        auto track = std::make_unique<TTrack>();
        std::int32_t time = 0;
        for (int k = 0; k < 40; ++k) {
            // Deltas of 0, 1 or 2 keep all 4040 events within ticks 0 to 80, so ties are plentiful
            // both inside a track and between tracks.
            const std::int32_t delta = static_cast<std::int32_t>(random() % 3);
            time += delta;
            // Track index and position travel in the two data bytes, where the walk's result can
            // be read back. Position 0 makes a note on with velocity 0, which emNoteOn must still
            // match.
            track->AddShortMsg(delta, 0x90, static_cast<std::uint8_t>(t),
                               static_cast<std::uint8_t>(k));
            expected.emplace_back(time, t, k);
        }
        ASSERT_TRUE(smf.AddTrack(std::move(track)));
    }
    // The list was filled track by track; tuples compare by time, then track, then position, which
    // is the order the walk has to give.
    std::sort(expected.begin(), expected.end());
    std::vector<std::tuple<std::int32_t, int, int>> got;
    for (PTrackEvent e = smf.FindFirst(emNoteOn, 16); e; e = smf.FindNext(emNoteOn, 16))
        got.emplace_back(e->Time, e->Data1, e->Data2);
    EXPECT_EQ(got, expected);
}

TEST(MergedWalkOrder, CursorsHoldEachTracksNextEvent) {
    auto smf = twoTracks();
    PTrackEvent first = smf->FindFirst(emAll, 16);
    EXPECT_EQ(first, smf->GetTrack(0)->Head());
    // Returning track 0's head moved that track's cursor alone. Track 1 also has an event at tick
    // 0, but it has not been returned yet, so its cursor still stands at the head.
    EXPECT_EQ(smf->Cursors(0), first->Next);
    EXPECT_EQ(smf->Cursors(1), smf->GetTrack(1)->Head());
    EXPECT_EQ(smf->Cursors(2), nullptr);
}

TEST(TrackSet, AddMergeReplaceAndMergeAll) {
    auto smf = twoTracks();
    EXPECT_EQ(smf->GetTrack(-1), nullptr);
    EXPECT_EQ(smf->GetTrack(2), nullptr);
    std::unique_ptr<TTrack> none;
    EXPECT_FALSE(smf->AddTrack(std::move(none)));

    auto extra = std::make_unique<TTrack>();
    extra->AddShortMsg(5, 0x92, 1, 1);
    // With two tracks the accepted indexes are 0 to 2: an existing index copies the events in, and
    // the index equal to the track count appends.
    EXPECT_FALSE(smf->MergeTrack(extra, 3));
    EXPECT_FALSE(smf->MergeTrack(extra, -1));
    ASSERT_TRUE(smf->MergeTrack(extra, 1)); // copied: the caller keeps its track
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(smf->TrackCount(), 2);
    // Nine events, counting the end of track, plus the one note of extra; the end of extra is not
    // copied.
    EXPECT_EQ(smftest::trackEvents(*smf->GetTrack(1)).size(), 10u);
    ASSERT_TRUE(smf->MergeTrack(extra, 2)); // taken over as a new track
    EXPECT_EQ(extra, nullptr);
    EXPECT_EQ(smf->TrackCount(), 3);

    auto replacement = std::make_unique<TTrack>();
    TTrack* raw = replacement.get();
    EXPECT_FALSE(smf->ReplaceTrack(3, std::move(replacement)));
    // std::move only offers the track. A refused call must leave the pointer filled, or the next
    // call would have nothing to hand over.
    ASSERT_NE(replacement, nullptr);
    EXPECT_TRUE(smf->ReplaceTrack(2, std::move(replacement)));
    EXPECT_EQ(smf->GetTrack(2), raw);

    const std::size_t total = smftest::mergedEvents(*smf, emAll, 16).size();
    // The total is counted first; then a new walk is begun, so that its cursors point into tracks
    // which MergeAllTracks destroys.
    smf->FindFirst(emAll, 16);
    smf->MergeAllTracks();
    EXPECT_EQ(smf->FindNext(emAll, 16), nullptr) << "the walk does not follow destroyed tracks";
    EXPECT_EQ(smf->TrackCount(), 1);
    EXPECT_EQ(smf->Format(), 1);
    // Every event but the ends of the tracks that were merged in.
    EXPECT_EQ(smftest::mergedEvents(*smf, emAll, 16).size(), total - 2);
}

TEST(TrackSet, At101TracksAddTrackRefusesAndTheCallerKeepsTheTrack) {
    TSMF smf;
    for (int i = 0; i < 101; ++i)
        ASSERT_TRUE(smf.AddTrack(std::make_unique<TTrack>()));
    auto one = std::make_unique<TTrack>();
    EXPECT_FALSE(smf.AddTrack(std::move(one)));
    EXPECT_NE(one, nullptr);
    // Index 101 equals the track count and would append, so it meets the same limit as AddTrack.
    EXPECT_FALSE(smf.MergeTrack(one, 101));
    EXPECT_NE(one, nullptr);
}

TEST(TrackSet, TrackIndexOfFindsTheHoldingTrack) {
    auto smf = twoTracks();
    EXPECT_EQ(smf->TrackIndexOf(smf->GetTrack(1)->Tail()), 1);
    EXPECT_EQ(smf->TrackIndexOf(smf->GetTrack(0)->EndOfTrack()), 0);
    TTrack other;
    EXPECT_EQ(smf->TrackIndexOf(other.Head()), -1);
    EXPECT_EQ(smf->TrackIndexOf(nullptr), -1);
    PTrackEvent unlinked = smf->GetTrack(1)->Head();
    smf->GetTrack(1)->UnlinkEvent(unlinked);
    EXPECT_EQ(smf->TrackIndexOf(unlinked), -1);
}

TEST(TrackSet, ClearEmptiesTheObject) {
    auto smf = twoTracks();
    smf->SetFileName("x.mid");
    smf->Clear();
    EXPECT_EQ(smf->TrackCount(), 0);
    EXPECT_EQ(smf->Format(), 0);
    EXPECT_EQ(smf->Division(), 1);
    EXPECT_EQ(smf->FileName(), "");
    EXPECT_TRUE(smf->PlayListDirty());
    EXPECT_EQ(smf->FindFirst(emAll, 16), nullptr);
}

TEST(TrackSet, ConstructionAndNotifications) {
    // Formats above 1 are held as 1, and the division is brought into the range 1 to 0x7FFF: 0
    // becomes 1 and 0x8000 becomes 0x7FFF.
    struct Row {
        std::uint16_t format, division, heldFormat, heldDivision;
    };
    for (Row r : {Row{0, 96, 0, 96}, Row{1, 480, 1, 480}, Row{2, 96, 1, 96}, Row{7, 0, 1, 1},
                  Row{0, 0x8000, 0, 0x7FFF}}) {
        TSMF smf(r.format, r.division);
        EXPECT_EQ(smf.Format(), r.heldFormat);
        EXPECT_EQ(smf.Division(), r.heldDivision);
    }
    int destroyed = 0;
    {
        // The inner block ends the object's life before the count is read. The counter stands
        // outside because the callback refers to it during destruction.
        TSMF smf;
        smf.OnDestroy = [&](TSMF&) { ++destroyed; };
        smf.SetFileName(std::string(300, 'n'));
        EXPECT_EQ(smf.FileName().size(), 255u);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(StatusText, GivesTheTextOfEveryCode) {
    const std::vector<std::pair<int, std::string>> rows = {
        {0, "Ready."},
        {-1, "Error: Midi-File could not be opened"},
        {-2, "Error: File is no Standard Midi File"},
        {-3, "Error: This is a Midifile type 3, which is not supported"},
        {-4, "Error: This Midifile is corrupt"},
        {-5, "Error: SMPTE in this MidiFile is not supported"},
        {-6, "Error: Attempt to access without loading the File"},
        {-7, "Error: Memory-Error"},
        {-8, "Error: Unallowed attempt to access Time"},
        {-9, "Error: Midi file could not be opened for saving"},
        {-10, "Error: Insufficient disk space"},
        {5, ""},
        {-11, ""},
        {1, ""},
    };
    for (const auto& [code, text] : rows)
        EXPECT_EQ(TSMF::StatusText(code), text) << code;
}

} // namespace
