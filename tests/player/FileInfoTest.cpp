// The file information lines and the scrolling message, on files built in memory: which texts
// are listed, the summary, the dialog's note values and start times, the steps of parameter
// changes written into the file and where they go.

#include "player/FileInfo.h"
#include "platform/Error.h"
#include "player/ScrollingMessage.h"
#include "player/SetupData.h"
#include "smf/EventMask.h"
#include "smf/TSMF.h"
#include "smf/TTrack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

void addText(TTrack& track, std::int32_t time, BYTE type, const std::string& text) {
    // The length is passed along, so the text needs no closing zero and may hold control
    // characters.
    track.InsertMeta(time, type, reinterpret_cast<const BYTE*>(text.data()),
                     std::uint32_t(text.size()));
}

// The lines without the summary that follows the empty line.
Lines texts(TSMF& smf) {
    Lines lines = player::FileInfoLines(smf);
    // The summary is four lines: the empty one, tracks, tempo and time. At least that many must be
    // there, because the subtraction is unsigned and would wrap around with fewer.
    lines.resize(lines.size() - 4);
    return lines;
}

TEST(FileInfoTest, ListsOnlyTheTextsUpToTheFirstNote) {
    TSMF smf(1, 480);
    auto first = std::make_unique<TTrack>();
    addText(*first, 0, 2, "(c) Someone");
    addText(*first, 0, 1, "At the start");
    // The first note lies at tick 0 itself, so texts at the same tick still count and those at 10
    // do not.
    first->InsertShortMsg(0, 0x90, 60, 100);
    addText(*first, 10, 2, "Too late");
    addText(*first, 10, 1, "Also too late");
    smf.AddTrack(std::move(first));
    EXPECT_EQ(texts(smf), (Lines{"Copyright: (c) Someone", "Track 00 Text: At the start"}));
}

TEST(FileInfoTest, EachKindOfTextHasItsLineAndControlCharactersGo) {
    TSMF smf(1, 480);
    // Three empty tracks put the texts into the track with index 3, since the numbers in the lines
    // count from 0.
    for (int i = 0; i < 3; ++i)
        smf.AddTrack(std::make_unique<TTrack>());
    auto fourth = std::make_unique<TTrack>();
    addText(*fourth, 0, 3, "Piano");
    addText(*fourth, 1, 4, "Grand\tPiano");
    addText(*fourth, 2, 6, "Verse\r\n");
    addText(*fourth, 3, 5, "a lyric is no text of the list");
    addText(*fourth, 4, 7, "nor a cue point");
    fourth->InsertShortMsg(100, 0x91, 60, 1);
    smf.AddTrack(std::move(fourth));
    // Control characters are dropped and not replaced by a space: the tab in the middle leaves
    // GrandPiano, and the line end after Verse leaves nothing.
    EXPECT_EQ(texts(smf), (Lines{"Track 03 Name: Piano", "Track 03 Program: GrandPiano",
                                 "Track 03 Marker: Verse"}));
}

TEST(FileInfoTest, WithoutNotesOnlyTheTextsAtTickZeroAreListed) {
    TSMF smf(0, 96);
    auto track = std::make_unique<TTrack>();
    addText(*track, 0, 3, "Conductor");
    // One tick after the start is already too late when there is no note to set the limit.
    addText(*track, 1, 1, "later");
    smf.AddTrack(std::move(track));
    EXPECT_EQ(texts(smf), (Lines{"Track 00 Name: Conductor"}));
}

TEST(FileInfoTest, TextsAreCutAt255Bytes) {
    TSMF smf(0, 96);
    auto track = std::make_unique<TTrack>();
    addText(*track, 0, 1, std::string(300, 'x'));
    smf.AddTrack(std::move(track));
    // The limit holds for the text alone; the words in front of it are not counted, so the line is
    // longer than 255 characters.
    EXPECT_EQ(texts(smf), (Lines{"Track 00 Text: " + std::string(255, 'x')}));
}

TEST(FileInfoTest, TheSummaryGivesTracksTempoAndLength) {
    TSMF smf(1, 480);
    auto track = std::make_unique<TTrack>();
    track->AddTempo(0, 100);
    track->AddShortMsg(0, 0x90, 60, 100);
    // 3 minutes 5.3 seconds at 100 beats per minute: 308.8333 beats; 148240 ticks.
    track->AddShortMsg(148240, 0x80, 60, 0);
    // A beat at tempo 100 lasts 600 ms, so 148240 / 480 beats give 185300 ms, which is the
    // 3:05:300 expected below.
    smf.AddTrack(std::move(track));
    smf.AddTrack(std::make_unique<TTrack>());
    const Lines lines = player::FileInfoLines(smf);
    // The file has no texts, so the summary is the whole list, beginning with its empty line.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "Number of Tracks: 2");
    EXPECT_EQ(lines[2], "Tempo: 100.00");
    EXPECT_EQ(lines[3], "Time:3:05:300");
}

TEST(FileInfoTest, LengthText) {
    EXPECT_EQ(player::LengthText(185300), "Time:3:05:300");
    EXPECT_EQ(player::LengthText(0), "Time:0:00:000");
    EXPECT_EQ(player::LengthText(61005), "Time:1:01:005");
    // Minutes are the largest unit, so an hour reads 60:00. Seconds are padded to two digits and
    // milliseconds to three, as in 61005 ms, which gives 1:01:005.
    EXPECT_EQ(player::LengthText(3600000), "Time:60:00:000");
}

// --- Scrolling message ---

struct Step {
    std::int32_t time;
    std::string window; // the 8 characters, addresses 00..07 in order
};

// The steps of parameter changes 60 00 00..07 of a track, checked to be complete and in order.
std::vector<Step> steps(const TTrack& track) {
    std::vector<Step> found;
    // The address expected next, 0 to 7. A step is eight messages, one character each, so 0 opens
    // a new step and the first SysEx of a track gives found its first entry.
    int k = 0;
    for (PTrackEvent e = track.Head(); e != track.EndOfTrack(); e = e->Next) {
        // Track name, notes and other events may stand among the steps and are passed over.
        if (e->Status != 0xF0)
            continue;
        EXPECT_EQ(e->Length, 9u);
        EXPECT_EQ(std::vector<BYTE>(e->DataPtr, e->DataPtr + 6),
                  (std::vector<BYTE>{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00}));
        EXPECT_EQ(e->DataPtr[6], k) << "address in order";
        EXPECT_EQ(e->DataPtr[8], 0xF7);
        if (k == 0)
            found.push_back({e->Time, ""});
        EXPECT_EQ(e->Time, found.back().time) << "one step at one time";
        found.back().window += char(e->DataPtr[7]);
        k = (k + 1) % 8;
    }
    // Any other value means that the last step lacks some of its eight characters.
    EXPECT_EQ(k, 0) << "whole steps";
    return found;
}

std::string trackName(const TTrack& track) {
    // The name counts only as the first event, a meta event (0xFF) of type 3. Its bytes carry no
    // closing zero, so the length limits the string.
    const TTrackEvent* e = track.Head();
    if (e->Status != 0xFF || e->Data1 != 3)
        return {};
    return std::string(reinterpret_cast<const char*>(e->DataPtr), e->Length);
}

std::unique_ptr<TSMF> songWithNoteAt(std::int32_t tick, std::uint16_t division = 480) {
    auto smf = std::make_unique<TSMF>(1, division);
    auto track = std::make_unique<TTrack>();
    track->InsertShortMsg(tick, 0x90, 60, 100);
    track->InsertShortMsg(tick + 4000, 0x80, 60, 0);
    smf->AddTrack(std::move(track));
    return smf;
}

TEST(ScrollingMessageTest, NoteValuesAndSpeedBarFollowTheDivision) {
    auto smf = songWithNoteAt(10);
    const player::ScrollingMessageOffer offer = player::OfferFor(*smf, 0);
    EXPECT_EQ(offer.quarter, 480);
    EXPECT_EQ(offer.eighth, 240);
    EXPECT_EQ(offer.sixteenth, 120);
    // With 480 ticks a quarter the bar runs from 60, an eighth of the division, to 960, twice the
    // division. It starts at the eighth note, 240, and its large step equals the minimum.
    EXPECT_EQ(offer.speedMin, 60);
    EXPECT_EQ(offer.speedMax, 960);
    EXPECT_EQ(offer.speedPosition, 240);
    EXPECT_EQ(offer.speedLargeStep, 60);
}

// One row of the rounding test: beginning is worked out from the first note, current from the
// position.
struct StartRow {
    std::int32_t firstNote; // -1: no notes
    std::int32_t position;
    std::int32_t beginning, current;
    bool currentProposed;
};

class ScrollingMessageStartTest : public ::testing::TestWithParam<StartRow> {};

TEST_P(ScrollingMessageStartTest, StartTimesAreRoundedToBeats) {
    const StartRow& row = GetParam();
    auto smf = row.firstNote >= 0 ? songWithNoteAt(row.firstNote) : std::make_unique<TSMF>(1, 480);
    // The file without notes still gets a track, an empty one.
    if (row.firstNote < 0)
        smf->AddTrack(std::make_unique<TTrack>());
    const player::ScrollingMessageOffer offer = player::OfferFor(*smf, row.position);
    EXPECT_EQ(offer.beginning, row.beginning);
    EXPECT_EQ(offer.current, row.current);
    EXPECT_EQ(offer.currentProposed, row.currentProposed);
}

// Rounding goes to the nearest 480 and a half goes up: 700 is 1.46 beats and gives 480, 239 gives
// 0, 240 gives 480, and 1200 is 2.5 beats and gives 1440. Without notes the beginning is 0. The
// current time is not proposed in the rows with position 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, ScrollingMessageStartTest,
    ::testing::Values(StartRow{10, 1000, 0, 960, true}, StartRow{10, 0, 0, 0, false},
                      StartRow{700, 0, 480, 480, false}, StartRow{700, 1200, 480, 1440, true},
                      StartRow{239, 240, 0, 480, true}, StartRow{-1, 2000, 0, 1920, true}));

TEST(ScrollingMessageTest, AbcGivesFourStepsThatEnterFromTheRight) {
    TTrack track;
    // A text of n characters takes n + 1 steps, since the first one shows an empty window. Here
    // they lie at 960, 1200, 1440 and 1680.
    player::WriteMessageSteps(track, "ABC", 960, 240);
    const std::vector<Step> written = steps(track);
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(written[0].time, 960);
    EXPECT_EQ(written[0].window, "        ");
    EXPECT_EQ(written[1].window, "       A");
    EXPECT_EQ(written[2].window, "      AB");
    EXPECT_EQ(written[3].time, 960 + 3 * 240);
    EXPECT_EQ(written[3].window, "     ABC");
}

TEST(ScrollingMessageTest, CharactersBeyondSevenBitsCannotBreakTheMessage) {
    // A data byte of 0x80 or more inside a SysEx would be read as a status byte, so such a
    // character becomes a question mark. The space after the hex escape also keeps it from taking
    // in more digits.
    EXPECT_EQ(player::MessageText("Caf\xe9 ok"), "Caf? ok");
    TTrack track;
    player::WriteMessageSteps(track, player::MessageText("\xe9"), 0, 10);
    for (const Step& s : steps(track))
        for (char c : s.window)
            EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

TEST(ScrollingMessageTest, FirstMessageGoesIntoANewNamedTrack) {
    auto smf = songWithNoteAt(0);
    EXPECT_EQ(player::FindMessageTrack(*smf), -1);
    // The result tells whether a track was added: true here with index -1, false in the test
    // below, where the message goes into a track that exists.
    EXPECT_TRUE(player::PutScrollingMessage(*smf, -1, false, "ABC", 0, 240));
    ASSERT_EQ(smf->TrackCount(), 2);
    EXPECT_EQ(trackName(*smf->GetTrack(1)), "Lorimbel Scrolling Message");
    EXPECT_EQ(player::FindMessageTrack(*smf), 1);
    EXPECT_EQ(steps(*smf->GetTrack(1)).size(), 4u);
    EXPECT_TRUE(smf->PlayListDirty());
}

TEST(ScrollingMessageTest, TheTrackIsFoundOnlyByItsExactName) {
    auto smf = songWithNoteAt(0);
    auto other = std::make_unique<TTrack>();
    other->AddTrackName(0, "Lorimbel Scrolling Messages");
    smf->AddTrack(std::move(other));
    auto marked = std::make_unique<TTrack>();
    // This is a marker and not a track name, and it lies at tick 5, yet the track is expected to
    // be found by it. The exact text decides; the name before it fails by its extra letter.
    marked->AddMarker(5, "Lorimbel Scrolling Message");
    smf->AddTrack(std::move(marked));
    EXPECT_EQ(player::FindMessageTrack(*smf), 2);
}

TEST(ScrollingMessageTest, ASecondMessageAddsToTheTrackOrReplacesIt) {
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "add");
        auto smf = songWithNoteAt(0);
        player::PutScrollingMessage(*smf, -1, false, "ABC", 0, 240);
        const int found = player::FindMessageTrack(*smf);
        ASSERT_EQ(found, 1);
        const TTrack* before = smf->GetTrack(found);
        EXPECT_FALSE(player::PutScrollingMessage(*smf, found, overwrite, "XY", 1920, 120));
        ASSERT_EQ(smf->TrackCount(), 2);
        // The track is fetched anew because overwriting may have put another object at index 1, so
        // the old pointer is compared in the add case alone and not read through.
        const TTrack& track = *smf->GetTrack(1);
        EXPECT_EQ(trackName(track), "Lorimbel Scrolling Message");
        const std::vector<Step> written = steps(track);
        if (overwrite) {
            ASSERT_EQ(written.size(), 3u);
            EXPECT_EQ(written[0].time, 1920);
            EXPECT_EQ(written[2].window, "      XY");
        } else {
            EXPECT_EQ(&track, before);
            // Four steps of ABC and three of XY. The old steps stay in front because the new ones
            // begin later, at 1920.
            ASSERT_EQ(written.size(), 7u);
            EXPECT_EQ(written[3].window, "     ABC");
            EXPECT_EQ(written[4].time, 1920);
            EXPECT_EQ(written[6].window, "      XY");
        }
    }
}

TEST(ScrollingMessageTest, StepsCarryDevice1UntilTheFileIsOpenedWithReplacement) {
    auto smf = songWithNoteAt(0);
    player::PutScrollingMessage(*smf, -1, false, "AB", 0, 240);
    const TTrack& track = *smf->GetTrack(1);
    auto devices = [&] {
        std::vector<BYTE> found;
        for (PTrackEvent e = track.Head(); e != track.EndOfTrack(); e = e->Next)
            if (e->Status == 0xF0)
                found.push_back(e->DataPtr[2]);
        return found;
    };
    // Two characters make three steps of eight messages, so 24 device bytes. Number 6 then goes
    // into the low half: 0x10 becomes 0x16 in all of them.
    EXPECT_EQ(devices(), std::vector<BYTE>(24, 0x10));
    player::ReplaceDeviceNumbers(*smf, 6);
    EXPECT_EQ(devices(), std::vector<BYTE>(24, 0x16));
}

TEST(ScrollingMessageTest, AFullFileSaysSo) {
    TSMF smf(1, 480);
    // AddTrack returns false once the file is full, which ends the loop.
    while (smf.AddTrack(std::make_unique<TTrack>())) {
    }
    try {
        player::PutScrollingMessage(smf, -1, false, "A", 0, 240);
        FAIL() << "no error";
    } catch (const platform::Error& e) {
        EXPECT_STREQ(e.what(), "The file holds as many tracks as it can.");
    }
    // The failed call must leave the count where the filling loop ended.
    EXPECT_EQ(smf.TrackCount(), 101);
}

} // namespace
