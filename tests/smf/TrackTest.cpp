// TTrack: appending and inserting in time order, the end-of-track invariant, unlinking and
// moving, copying tracks, the Add helpers.

#include "SmfTestSupport.h"

#include "smf/ESMF.h"
#include "smf/THugeByteArray.h"
#include "smf/TTrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using smftest::Bytes;

namespace {

// The invariants every track keeps: time order, one end-of-track event, last, at Tail's time.
void expectInvariants(const TTrack& track) {
    // The ASSERT macros return from this helper only, so after a failure the calling test goes on,
    // though it is marked as failed. They also need the function to return void.
    int ends = 0;
    const TTrackEvent* previous = nullptr;
    for (const TTrackEvent* e = track.Head(); e; e = e->Next) {
        if (previous) {
            ASSERT_LE(previous->Time, e->Time);
        }
        if (isEndOfTrack(*e)) {
            ++ends;
            ASSERT_EQ(e->Next, nullptr) << "end of track is not last";
            ASSERT_EQ(e, track.EndOfTrack());
        } else {
            // Catches a list that simply stops, without an end of track as its last event.
            ASSERT_NE(e->Next, nullptr) << "an event after the end of track";
        }
        if (e->Next && isEndOfTrack(*e->Next)) {
            // Tail is the last event before the end of track, not the end of track itself, and
            // null when there is no such event.
            ASSERT_EQ(e, track.Tail());
        }
        previous = e;
    }
    // Also fails for a null Head, where the loop never ran.
    ASSERT_EQ(ends, 1);
    // Holds for tracks built by calls alone. A track read from a chunk can keep an end later than
    // its last event, so this helper must not be used on one with such silence.
    ASSERT_EQ(track.EndOfTrack()->Time, track.Tail() ? track.Tail()->Time : 0);
    ASSERT_EQ(track.Length(), track.EndOfTrack()->Time);
}

// Data1 of each event before the end of track.
std::vector<int> marks(const TTrack& track) {
    std::vector<int> out;
    // The walk stops at the end-of-track event and not at null, so it depends on that event being
    // in the list. Data1 is the first data byte of a short message and the type of a meta event;
    // for SysEx it is 0 unless a test sets it.
    for (const TTrackEvent* e = track.Head(); e != track.EndOfTrack(); e = e->Next)
        out.push_back(e->Data1);
    return out;
}

std::vector<std::int32_t> times(const TTrack& track) {
    std::vector<std::int32_t> out;
    for (const TTrackEvent* e = track.Head(); e != track.EndOfTrack(); e = e->Next)
        out.push_back(e->Time);
    return out;
}

TEST(Track, NewTrackHoldsOnlyItsEndOfTrack) {
    TTrack track;
    EXPECT_EQ(track.Count(), 1);
    EXPECT_EQ(track.Length(), 0);
    EXPECT_EQ(track.Tail(), nullptr);
    // The end of track is itself a listed event, so Head is never null here and Count starts at 1.
    ASSERT_EQ(track.Head(), track.EndOfTrack());
    EXPECT_TRUE(isEndOfTrack(*track.Head()));
    EXPECT_EQ(track.Head()->Time, 0);
    EXPECT_EQ(track.Head()->Length, 0u);
    EXPECT_EQ(track.Head()->DataPtr, nullptr);
    EXPECT_EQ(track.Head()->Next, nullptr);
}

TEST(Track, AddOperationsTakeDeltaTimes) {
    TTrack track;
    track.AddShortMsg(10, 0x90, 60, 100);
    track.AddShortMsg(5, 0x80, 60, 0);
    // Add takes a delta from the last event and stores the absolute time: 10, then 10 + 5 = 15.
    // Insert, used in the tests below, takes the absolute time directly.
    EXPECT_EQ(times(track), (std::vector<std::int32_t>{10, 15}));
    EXPECT_EQ(track.EndOfTrack()->Time, 15);
    EXPECT_EQ(track.Count(), 3);
    expectInvariants(track);
}

struct InsertCase {
    const char* name;
    // Absolute times in ascending order, so that the mark of an event is its position in the list
    // plus one.
    std::vector<std::int32_t> existing; // marked 1, 2, ...
    std::int32_t time;
    TiePlacement placement;
    std::vector<int> order; // marks after inserting the event marked 99
};

class TrackInsert : public ::testing::TestWithParam<InsertCase> {};

TEST_P(TrackInsert, PlacesTheEventInTimeOrder) {
    const InsertCase& c = GetParam();
    TTrack track;
    // InsertShortMsg puts an event after those of the same time, so existing events with equal
    // times keep their order here and get marks 1, 2, 3 in turn.
    for (std::size_t i = 0; i < c.existing.size(); ++i)
        track.InsertShortMsg(c.existing[i], 0x90, static_cast<std::uint8_t>(i + 1), 1);
    const std::int32_t countBefore = track.Count();
    const std::uint8_t sysex[] = {0xF0, 99, 0xF7};
    // InsertShortMsg is called without a placement and stands for AfterEqual. The BeforeEqual
    // cases go through InsertSysEx, which takes one.
    PTrackEvent e = c.placement == TiePlacement::AfterEqual
                        ? track.InsertShortMsg(c.time, 0x90, 99, 1)
                        : track.InsertSysEx(c.time, sysex, 3, TiePlacement::BeforeEqual);
    ASSERT_NE(e, nullptr);
    // A SysEx event keeps its bytes in its data and leaves Data1 at 0, so the mark has to be
    // written by hand before marks can find it.
    if (e->Status == 0xF0)
        e->Data1 = 99; // mark it like the others
    EXPECT_EQ(marks(track), c.order);
    EXPECT_EQ(track.Count(), countBefore + 1);
    expectInvariants(track);
}

// AmongEqualBefore puts time 5 into {0, 5, 5, 9}: the new event goes in front of the whole group
// of fives, giving 1, 99, 2, 3, 4. In BeforeEqualTail the new event must not become the tail,
// while in AfterEqualTail at the same time it must.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackInsert,
    ::testing::Values(
        InsertCase{"AtZeroAfterEqual", {0}, 0, TiePlacement::AfterEqual, {1, 99}},
        InsertCase{"AtZeroBeforeEqual", {0}, 0, TiePlacement::BeforeEqual, {99, 1}},
        InsertCase{"Between", {0, 200}, 100, TiePlacement::AfterEqual, {1, 99, 2}},
        InsertCase{"EmptyTrack", {}, 50, TiePlacement::AfterEqual, {99}},
        InsertCase{"AfterTail", {0, 10}, 20, TiePlacement::AfterEqual, {1, 2, 99}},
        InsertCase{"AfterEqualTail", {0, 10}, 10, TiePlacement::AfterEqual, {1, 2, 99}},
        InsertCase{"BeforeEqualTail", {0, 10}, 10, TiePlacement::BeforeEqual, {1, 99, 2}},
        InsertCase{"BeforeAll", {5, 10}, 1, TiePlacement::AfterEqual, {99, 1, 2}},
        InsertCase{"AmongEqualAfter", {5, 5, 5}, 5, TiePlacement::AfterEqual, {1, 2, 3, 99}},
        InsertCase{
            "AmongEqualBefore", {0, 5, 5, 9}, 5, TiePlacement::BeforeEqual, {1, 99, 2, 3, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Track, InsertIntoAnEmptyTrackMovesTheEndOfTrack) {
    TTrack track;
    ASSERT_NE(track.InsertShortMsg(50, 0x90, 1, 1), nullptr);
    // The first event is head and tail at once, and the end of track moves from 0 to its time.
    EXPECT_EQ(track.Head(), track.Tail());
    EXPECT_EQ(track.EndOfTrack()->Time, 50);
    EXPECT_EQ(track.Count(), 2);
}

TEST(Track, AppendAndInsertRefuseNothingAndEndOfTrackEvents) {
    TTrack track;
    track.AddShortMsg(0, 0x90, 1, 1);
    // The fields are Next, time, status, Data1, Data2, length and data pointer. Status 0xFF with
    // Data1 0x2F is what makes it an end-of-track event, which would break the rule of one end per
    // track.
    TTrackEvent end{nullptr, 5, 0xFF, 0x2F, 0, 0, nullptr};
    EXPECT_FALSE(track.Append(nullptr));
    EXPECT_FALSE(track.Append(&end));
    EXPECT_FALSE(track.Insert(&end, track.Head(), TiePlacement::AfterEqual));
    EXPECT_FALSE(track.InsertEvent(nullptr, TiePlacement::AfterEqual));
    // The same bytes given as a short message are refused too, with a null result instead of
    // false. Callers must therefore check the pointer before using it.
    EXPECT_EQ(track.AddShortMsg(0, 0xFF, 0x2F, 0), nullptr);
    EXPECT_EQ(track.Count(), 2);
    // Track and pool are counted separately: a record taken for the refused message and not
    // returned would show as 3 here while the track still counts 2.
    EXPECT_EQ(track.Events().Count(), 2) << "refused records go back to the pool";
    expectInvariants(track);
}

TEST(Track, InsertWithoutStartReportsAStructureErrorAndChangesNothing) {
    TTrack track;
    track.AddShortMsg(10, 0x90, 1, 1);
    TTrackEvent event{nullptr, 5, 0x90, 2, 1, 0, nullptr};
    try {
        // A null start is an error and throws, unlike a null or end-of-track event, which only
        // gives false.
        track.Insert(&event, nullptr, TiePlacement::AfterEqual);
        FAIL() << "no failure";
    } catch (const ESMF& failure) {
        EXPECT_STREQ(failure.what(), "TTrack: Insert failed. Internal structure error");
    }
    // The failure must come before any linking, so neither the event nor the list has changed.
    EXPECT_EQ(event.Next, nullptr);
    EXPECT_EQ(marks(track), (std::vector<int>{1}));
    EXPECT_EQ(track.Count(), 2);
}

TEST(Track, InsertFromAStartBeyondThePlaceSearchesFromTheHead) {
    TTrack track;
    track.InsertShortMsg(0, 0x90, 1, 1);
    PTrackEvent late = track.InsertShortMsg(100, 0x90, 2, 1);
    track.InsertShortMsg(200, 0x90, 3, 1);
    TTrackEvent event{nullptr, 50, 0x90, 99, 1, 0, nullptr};
    // The start is only a hint. It lies at 100, already past time 50, and the list can only be
    // followed forward, so the search has to begin again at the head.
    ASSERT_TRUE(track.Insert(&event, late, TiePlacement::AfterEqual));
    EXPECT_EQ(marks(track), (std::vector<int>{1, 99, 2, 3}));
    TTrackEvent atEnd{nullptr, 150, 0x90, 98, 1, 0, nullptr};
    // The same with the end of track as start, which is at 200: time 150 must go between the
    // events at 100 and 200, never behind the end.
    ASSERT_TRUE(track.Insert(&atEnd, track.EndOfTrack(), TiePlacement::AfterEqual));
    EXPECT_EQ(marks(track), (std::vector<int>{1, 99, 2, 98, 3}));
    expectInvariants(track);
}

struct UnlinkCase {
    const char* name;
    std::vector<std::int32_t> existing;
    // Index into existing; the event removed has the mark remove + 1.
    std::size_t remove;
    std::vector<int> order;
    std::int32_t endTime;
};

class TrackUnlink : public ::testing::TestWithParam<UnlinkCase> {};

TEST_P(TrackUnlink, KeepsTheEndOfTrackAtTheTail) {
    const UnlinkCase& c = GetParam();
    TTrack track;
    std::vector<PTrackEvent> events;
    for (std::size_t i = 0; i < c.existing.size(); ++i)
        events.push_back(
            track.InsertShortMsg(c.existing[i], 0x90, static_cast<std::uint8_t>(i + 1), 1));
    const std::int32_t count = track.Count();
    track.UnlinkEvent(events[c.remove]);
    EXPECT_EQ(marks(track), c.order);
    EXPECT_EQ(track.EndOfTrack()->Time, c.endTime);
    // Count doesn't go down when an event is unlinked, so from then on it can't serve as the
    // number of events in the list. Walk from Head for that.
    EXPECT_EQ(track.Count(), count) << "removal leaves Count";
    expectInvariants(track);
}

// Removing the tail at 30 brings the end back to 20, and removing the only event brings it back to
// 0. Removing the head or a middle event leaves the end at 30.
INSTANTIATE_TEST_SUITE_P(Cases, TrackUnlink,
                         ::testing::Values(UnlinkCase{"OnlyEvent", {30}, 0, {}, 0},
                                           UnlinkCase{"Tail", {10, 20, 30}, 2, {1, 2}, 20},
                                           UnlinkCase{"Head", {10, 20, 30}, 0, {2, 3}, 30},
                                           UnlinkCase{"Middle", {10, 20, 30}, 1, {1, 3}, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Track, UnlinkIgnoresTheEndOfTrackAndForeignEvents) {
    TTrack track;
    track.AddShortMsg(10, 0x90, 1, 1);
    TTrack other;
    PTrackEvent foreign = other.AddShortMsg(5, 0x90, 2, 1);
    track.UnlinkEvent(track.EndOfTrack());
    // This event is in another track's list. Unlinking it here must leave this track as it is,
    // since its neighbours are not in this list.
    track.UnlinkEvent(foreign);
    track.UnlinkEvent(nullptr);
    EXPECT_EQ(marks(track), (std::vector<int>{1}));
    expectInvariants(track);
    TTrack empty;
    // In an empty track the end of track is also the head, so code that treats the head specially
    // must still refuse to remove it.
    empty.UnlinkEvent(empty.EndOfTrack());
    expectInvariants(empty);
}

TEST(Track, MoveEventReordersAndIgnoresEventsOfOtherTracks) {
    TTrack track;
    PTrackEvent a = track.AddShortMsg(10, 0x90, 1, 1);
    track.AddShortMsg(10, 0x90, 2, 1);
    track.AddShortMsg(10, 0x90, 3, 1);
    // The three deltas of 10 put the events at 10, 20 and 30. The move takes an absolute time, so
    // 25 places the first event between the other two.
    track.MoveEvent(a, 25, TiePlacement::AfterEqual);
    EXPECT_EQ(marks(track), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(times(track), (std::vector<std::int32_t>{20, 25, 30}));
    // Moved beyond the last event it becomes the new tail, and the end of track follows from 30 to
    // 99.
    track.MoveEvent(a, 99, TiePlacement::AfterEqual);
    EXPECT_EQ(track.EndOfTrack()->Time, 99);
    expectInvariants(track);

    TTrack other;
    PTrackEvent foreign = other.AddShortMsg(5, 0x90, 9, 1);
    track.MoveEvent(foreign, 0, TiePlacement::AfterEqual);
    track.MoveEvent(track.EndOfTrack(), 0, TiePlacement::AfterEqual);
    // Neither call had an effect: the foreign event stays in its own track, and the end of track
    // can't be moved to 0 in front of the others.
    EXPECT_EQ(marks(track), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(marks(other), (std::vector<int>{9}));
    expectInvariants(track);
    expectInvariants(other);
}

TEST(Track, NegativeTimesCountAsZeroAndTimesStopAtTheLargest) {
    TTrack track;
    track.AddShortMsg(-5, 0x90, 1, 1);
    track.AddShortMsg(10, 0x90, 2, 1);
    track.AddShortMsg(-3, 0x90, 3, 1);
    track.InsertShortMsg(-7, 0x90, 4, 1);
    // The first delta of -5 counts as 0, and -3 after time 10 leaves the third event at 10. The
    // insert at -7 goes to 0, behind the event already there.
    EXPECT_EQ(times(track), (std::vector<std::int32_t>{0, 0, 10, 10}));
    constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max();
    // From the tail at 10 this would reach 5 beyond the largest value, so already this event is
    // held at the limit. The next one stays there too and doesn't wrap to a negative time.
    track.AddShortMsg(largest - 5, 0x90, 5, 1);
    track.AddShortMsg(largest, 0x90, 6, 1);
    EXPECT_EQ(track.Length(), largest);
    expectInvariants(track);
}

TEST(Track, TempoBytes) {
    // A tempo is stored as microseconds per quarter note, 60,000,000 / bpm, in three bytes with
    // the highest first. For 120 that is 500,000 = 0x07A120.
    struct Row {
        double bpm;
        Bytes bytes; // empty: refused
    };
    const std::vector<Row> rows = {
        {120, {0x07, 0xA1, 0x20}},      // 500,000 microseconds
        {60, {0x0F, 0x42, 0x40}},       // 1,000,000
        {140, {0x06, 0x8A, 0x1B}},      // 428,571.43 -> 428,571
        {40000000, {0x00, 0x00, 0x02}}, // 1.5 rounds to even: 2
        {24000000, {0x00, 0x00, 0x02}}, // 2.5 rounds to even: 2
        {1, {0xFF, 0xFF, 0xFF}},        // 60,000,000 does not fit three bytes: the slowest tempo
        {1e12, {0x00, 0x00, 0x01}},     // rounds to 0: the fastest tempo
        {0, {}},
        {-120, {}},
        {std::nan(""), {}},
    };
    for (const Row& row : rows) {
        TTrack track;
        PTrackEvent e = track.AddTempo(0, row.bpm);
        // A refused tempo gives null and adds no event. Not a number needs care in the check,
        // because comparing it with 0 is false both ways, so testing for zero or less alone would
        // let it through.
        if (row.bytes.empty()) {
            EXPECT_EQ(e, nullptr) << row.bpm;
            EXPECT_EQ(track.Count(), 1);
            continue;
        }
        ASSERT_NE(e, nullptr) << row.bpm;
        EXPECT_EQ(e->Status, 0xFF);
        EXPECT_EQ(e->Data1, 0x51);
        EXPECT_EQ(Bytes(e->DataPtr, e->DataPtr + e->Length), row.bytes) << row.bpm;
    }
    TTrack track;
    track.AddShortMsg(100, 0x90, 1, 1);
    PTrackEvent inserted = track.InsertTempo(50, 120);
    ASSERT_NE(inserted, nullptr);
    // InsertTempo takes an absolute time, so the tempo at 50 goes in front of the note at 100;
    // AddTempo would have put it behind.
    EXPECT_EQ(track.Head(), inserted);
}

TEST(Track, SysExKeepsItsStatusByteInItsData) {
    TTrack track;
    const Bytes message = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
    PTrackEvent e = track.AddSysEx(0, message.data(), 9);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Status, 0xF0);
    // The length counts the 0xF0 as well, so the event's data is the complete message, and Status
    // only repeats its first byte.
    EXPECT_EQ(e->Length, 9u);
    EXPECT_EQ(e->Data1, 0);
    EXPECT_EQ(Bytes(e->DataPtr, e->DataPtr + 9), message);

    const Bytes packet = {0xF7, 0x01, 0xF7};
    EXPECT_EQ(track.AddSysEx(0, packet.data(), 3)->Status, 0xF7);
    // With no bytes there is no first byte to take the status from, so it falls back to 0xF0. The
    // event is still added, with a null data pointer.
    PTrackEvent empty = track.AddSysEx(0, nullptr, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Status, 0xF0);
    EXPECT_EQ(empty->DataPtr, nullptr);

    THugeByteArray huge(20);
    // The message fills bytes 5 to 13 of the 20, so a copy that ignored the offset would not match
    // it.
    std::copy(message.begin(), message.end(), huge.BytePtr(5));
    EXPECT_TRUE(track.AddSysExFromHuge(1, &huge, 5, 9));
    EXPECT_EQ(smftest::recordOf(*track.Tail()).data, message);
    // A missing array or a length of 0 is refused here, whereas AddSysEx above accepts null with
    // length 0.
    EXPECT_FALSE(track.AddSysExFromHuge(1, nullptr, 0, 9));
    EXPECT_FALSE(track.AddSysExFromHuge(1, &huge, 5, 0));
}

TEST(Track, MetaEventsNeedDataAndNeverEndTheTrack) {
    TTrack track;
    const std::uint8_t text[] = {'a', 'b'};
    EXPECT_EQ(track.AddMeta(0, 1, nullptr, 2), nullptr);
    // Adding a meta event without data is refused, though the chunk reader keeps an empty one it
    // finds in a file.
    EXPECT_EQ(track.AddMeta(0, 1, text, 0), nullptr);
    // The end-of-track type is refused even with valid data, because the track already has its own
    // end event.
    EXPECT_EQ(track.AddMeta(0, 0x2F, text, 2), nullptr);
    EXPECT_EQ(track.InsertMeta(0, 0x2F, text, 2), nullptr);
    EXPECT_EQ(track.Count(), 1);
    PTrackEvent name = track.AddTrackName(0, "by Lorimbel");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->Data1, 3);
    // The text is taken by pointer and length; nothing here relies on a terminating zero.
    EXPECT_EQ(std::string(name->DataPtr, name->DataPtr + name->Length), "by Lorimbel");
    PTrackEvent marker = track.AddMarker(4, "Verse");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->Data1, 6);
    EXPECT_EQ(marker->Time, 4);
    EXPECT_EQ(track.AddTrackName(0, ""), nullptr);
    expectInvariants(track);
}

TEST(Track, CopyEventsFromMergesCopiesAfterEqualTimes) {
    TTrack destination;
    destination.AddShortMsg(0, 0x90, 1, 1);
    destination.AddShortMsg(100, 0x90, 2, 1);
    TTrack source;
    source.AddShortMsg(0, 0x90, 11, 1);
    const std::uint8_t text[] = {'x'};
    source.AddMeta(100, 1, text, 1);
    // The deltas 0, 100 and 200 put the source's events at 0, 100 and 300. The merge keeps these
    // absolute times and doesn't start at the destination's end.
    source.AddShortMsg(200, 0x90, 13, 1);
    const std::int32_t count = destination.Count();

    destination.CopyEventsFrom(source);
    EXPECT_EQ(destination.Count(), count + 3);
    EXPECT_EQ(times(destination), (std::vector<std::int32_t>{0, 0, 100, 100, 300}));
    // The fourth mark is the type of the copied text event, not a second copy of the first note.
    // At 0 and at 100 the destination's own event comes first.
    EXPECT_EQ(marks(destination), (std::vector<int>{1, 11, 2, 1, 13}));
    EXPECT_EQ(destination.EndOfTrack()->Time, 300) << "the later of the two ends";
    // The copy's data lives in the destination's own pool.
    PTrackEvent meta = destination.Head()->Next->Next->Next;
    ASSERT_EQ(meta->Status, 0xFF);
    // The data must be a copy as well, or the event would point into the pool of a source that may
    // be destroyed first.
    EXPECT_NE(meta->DataPtr, source.Head()->Next->DataPtr);
    EXPECT_EQ(meta->DataPtr[0], 'x');
    expectInvariants(destination);
    expectInvariants(source);
}

TEST(Track, CopyEventsFromItselfDoublesTheEvents) {
    TTrack track;
    track.AddShortMsg(0, 0x90, 1, 1);
    track.AddShortMsg(10, 0x90, 2, 1);
    // Each copy lands right behind its original, so a plain walk along the list would meet its own
    // copies and never finish. The expected result is exactly one copy of each event.
    track.CopyEventsFrom(track);
    EXPECT_EQ(marks(track), (std::vector<int>{1, 1, 2, 2}));
    expectInvariants(track);
}

// A track read from a chunk whose end-of-track event lies 960 ticks after its last note keeps
// that end while events before it are added, removed and copied; an event beyond it moves it.
TEST(Track, TheEndAsReadStaysUnlessAnEventGoesBeyondIt) {
    const Bytes chunk = {0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C,
                         0x00, 0x87, 0x40, 0xFF, 0x2F, 0x00};
    THugeByteArray bytes(static_cast<std::int32_t>(chunk.size()));
    std::copy(chunk.begin(), chunk.end(), bytes.BytePtr(0));
    auto track = TTrack::CreateFromData(bytes, static_cast<std::int32_t>(chunk.size()));
    ASSERT_EQ(track->Length(), 1056);

    // The delta counts from the last event at 96, not from the end of track, so this event is at
    // 100 and the end at 1056 need not move.
    track->AddShortMsg(4, 0xB0, 7, 100);
    EXPECT_EQ(track->Length(), 1056) << "an event before the end";
    track->UnlinkEvent(track->Tail());
    track->UnlinkEvent(track->Tail());
    EXPECT_EQ(track->Length(), 1056) << "removing the last events";
    track->UnlinkEvent(track->Tail());
    // All three events are gone, yet the end stays at 1056 and doesn't fall back to 0 as in a
    // track built by calls.
    EXPECT_EQ(track->Head(), track->EndOfTrack());
    EXPECT_EQ(track->Length(), 1056) << "an empty track of the length read";

    TTrack merged;
    merged.AddShortMsg(10, 0x91, 1, 1);
    // The source has no events left to copy; only its end reaches the destination, whose own last
    // event is at 10.
    merged.CopyEventsFrom(*track);
    EXPECT_EQ(merged.Length(), 1056) << "the merge takes the source's end";
    EXPECT_EQ(merged.EndOfTrack()->Time, 1056);

    track->InsertShortMsg(2000, 0x90, 1, 1);
    EXPECT_EQ(track->Length(), 2000);
    track->UnlinkEvent(track->Tail());
    // The end as read is still remembered after an event has pushed it to 2000, so removing that
    // event brings back 1056 and not 0.
    EXPECT_EQ(track->Length(), 1056);
}

// The many short tracks of a song hold little memory; a long track's blocks grow with it.
TEST(Track, PoolsGrowWithTheTrack) {
    TTrack shortTrack;
    shortTrack.AddTrackName(0, "Bass");
    shortTrack.AddShortMsg(0, 0xC1, 33, 0);
    // The limit covers the event records and the data bytes together, as both pools belong to the
    // track.
    EXPECT_LE(shortTrack.Events().BytesHeld() + shortTrack.DataPool().BytesHeld(), 1024u);

    TTrack longTrack;
    for (int i = 0; i < 200000; ++i)
        longTrack.AddShortMsg(1, 0x90, 60, 1);
    // Half as much again as the records need. This is looser than the limit for a chunk, which is
    // held to a tenth.
    EXPECT_LE(longTrack.Events().BytesHeld(), 200001 * sizeof(TTrackEvent) * 3 / 2);
    EXPECT_LT(longTrack.Events().BlockCount(), 20u);
    EXPECT_EQ(longTrack.Length(), 200000);
    expectInvariants(longTrack);
}

// Random appends, inserts, unlinks and moves against a plain ordered list of the same events.
TEST(Track, RandomOperationsMatchAnOrderedList) {
    struct Item {
        // The model keeps the time on its own, so that it is compared with the event's time and
        // not derived from it.
        std::int32_t time;
        PTrackEvent event;
    };
    // The fixed seed gives the same sequence in every run, so a failing round can be repeated.
    std::mt19937 random(7);
    TTrack track;
    std::vector<Item> model;
    auto insertIntoModel = [&](Item item, TiePlacement placement) {
        // upper_bound finds the place behind all events of the same time, lower_bound the place in
        // front of them, which matches AfterEqual and BeforeEqual.
        auto at = placement == TiePlacement::AfterEqual
                      ? std::upper_bound(model.begin(), model.end(), item.time,
                                         [](std::int32_t t, const Item& x) { return t < x.time; })
                      : std::lower_bound(model.begin(), model.end(), item.time,
                                         [](const Item& x, std::int32_t t) { return x.time < t; });
        model.insert(at, item);
    };
    for (int round = 0; round < 3000; ++round) {
        const int op = static_cast<int>(random() % 4);
        // Only 50 different times are used, so equal times come up often and the placement
        // matters.
        const std::int32_t time = static_cast<std::int32_t>(random() % 50);
        const auto placement = random() % 2 ? TiePlacement::AfterEqual : TiePlacement::BeforeEqual;
        if (op == 0) {
            // An append counts from the last event, with a delta of 0 to 4, so the model needs the
            // time of its last item, or 0 when it is empty.
            const std::int32_t end = model.empty() ? 0 : model.back().time;
            model.push_back({end + time % 5, track.AddShortMsg(time % 5, 0x90, 0, 0)});
        } else if (op == 1) {
            const std::uint8_t data[] = {1};
            // As in TrackInsert, the call depends on the placement: InsertMeta goes behind equal
            // times, InsertSysEx where it is told.
            PTrackEvent e = placement == TiePlacement::AfterEqual
                                ? track.InsertMeta(time, 1, data, 1)
                                : track.InsertSysEx(time, data, 1, placement);
            insertIntoModel({time, e}, placement);
        } else if (!model.empty()) {
            const std::size_t k = random() % model.size();
            Item item = model[k];
            // The item is copied first and then taken out of the model. A move must place the
            // event among the others only, not before or after its own old position.
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(k));
            if (op == 2) {
                track.UnlinkEvent(item.event);
            } else {
                track.MoveEvent(item.event, time, placement);
                insertIntoModel({time, item.event}, placement);
            }
        }
        std::vector<PTrackEvent> listed;
        for (PTrackEvent e = track.Head(); e != track.EndOfTrack(); e = e->Next)
            listed.push_back(e);
        // The sizes must agree before the loop below uses one index for both lists.
        ASSERT_EQ(listed.size(), model.size()) << "round " << round;
        for (std::size_t i = 0; i < model.size(); ++i) {
            // Comparing pointers tells apart events with equal time and content, so a wrong order
            // within a group of ties shows. It also proves that a move keeps the same record.
            ASSERT_EQ(listed[i], model[i].event) << "round " << round << " position " << i;
            ASSERT_EQ(listed[i]->Time, model[i].time);
        }
        expectInvariants(track);
    }
}

} // namespace
