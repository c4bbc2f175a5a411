// Reading track chunks: running status, SysEx and meta events, damaged and truncated chunks,
// progress.

#include "SmfTestSupport.h"

#include "smf/ProgressDisplay.h"
#include "smf/THugeByteArray.h"
#include "smf/TTrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using smftest::Bytes;
using smftest::EventRecord;

namespace {

// A null progress with share 0 parses without reporting. Callers own the returned track, and the
// byte array is gone once this returns, so later checks read only what the track itself holds.
std::unique_ptr<TTrack> parse(const Bytes& chunk, ProgressDisplay* progress = nullptr,
                              int share = 0) {
    THugeByteArray bytes(static_cast<std::int32_t>(chunk.size()));
    std::copy(chunk.begin(), chunk.end(), bytes.BytePtr(0));
    return TTrack::CreateFromData(bytes, static_cast<std::int32_t>(chunk.size()), progress, share);
}

// The events before the end of track.
std::vector<EventRecord> eventsOf(const TTrack& track) {
    // This relies on the list holding at least the end-of-track record, because pop_back on an
    // empty vector is undefined. That has to be true for an empty chunk too, which the truncation
    // test parses at cut 0.
    std::vector<EventRecord> out = smftest::trackEvents(track);
    out.pop_back();
    return out;
}

// The zero is the meta type field, which has no meaning for a channel message. Times are absolute
// ticks from the start of the track, not the deltas found in the chunk.
EventRecord ch(std::int32_t time, std::uint8_t status, Bytes data) {
    return {time, status, 0, std::move(data)};
}
EventRecord meta(std::int32_t time, std::uint8_t type, Bytes data) {
    return {time, 0xFF, type, std::move(data)};
}
EventRecord sysex(std::int32_t time, Bytes data) {
    // The status is taken from the first data byte and also stays in the data, so {0xF7, 0x34,
    // 0xF7} gives a record with status 0xF7 and three bytes. It must be read before the next line
    // moves the data away.
    const std::uint8_t status = data.empty() ? 0xF0 : data[0];
    return {time, status, 0, std::move(data)};
}

struct ParseCase {
    const char* name;
    Bytes chunk;
    // Expected events with absolute times, without the end of track, since eventsOf removes it
    // before the comparison.
    std::vector<EventRecord> events;
};

class TrackChunk : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TrackChunk, ReadsTheGoodEvents) {
    const ParseCase& c = GetParam();
    auto track = parse(c.chunk);
    EXPECT_EQ(eventsOf(*track), c.events);
    // The end must lie at the last good event, or at 0 when none was read. This holds only for
    // chunks without silence before their end of track, so a new case with such a delta belongs in
    // EndOfTrackTime instead.
    EXPECT_EQ(track->EndOfTrack()->Time, c.events.empty() ? 0 : c.events.back().time);
}

// Delta 0, then the end-of-track meta event with length 0. The zero delta puts the end at the time
// of the event before it.
const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

// Running status means a message without a status byte reuses the last channel status, here also
// after a meta or SysEx event. A damaged event ends the reading but keeps what came before it. In
// MetaLongerThanTheChunk the length bytes 0x85 0x00 mean 5 * 128 = 640, while two bytes are left.
// A delta may take four bytes, at most 0x0FFFFFFF; a fifth is damage even though its value would
// be 0. In DeltaAtTheVeryEnd, 0x81 announces another byte that never comes.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackChunk,
    ::testing::Values(
        ParseCase{"RunningStatusAcrossMeta",
                  smftest::concat({{0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x01, 0x01, 'A', 0x10, 0x3E,
                                    0x40},
                                   kEnd}),
                  {ch(0, 0x90, {0x3C, 0x40}), meta(0, 1, {'A'}), ch(16, 0x90, {0x3E, 0x40})}},
        ParseCase{
            "RunningStatusAcrossSysEx",
            smftest::concat(
                {{0x00, 0xB1, 0x07, 0x64, 0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x10, 0x0A, 0x40}, kEnd}),
            {ch(0, 0xB1, {0x07, 0x64}), sysex(0, {0xF0, 0x7E, 0xF7}), ch(16, 0xB1, {0x0A, 0x40})}},
        ParseCase{"OneDataByteMessages",
                  smftest::concat({{0x00, 0xC0, 0x05, 0x00, 0xD3, 0x40, 0x00, 0x05}, kEnd}),
                  {ch(0, 0xC0, {0x05}), ch(0, 0xD3, {0x40}), ch(0, 0xD3, {0x05})}},
        ParseCase{"SysExContinuationPackets",
                  smftest::concat(
                      {{0x00, 0xF0, 0x03, 0x43, 0x12, 0x00, 0x10, 0xF7, 0x02, 0x34, 0xF7}, kEnd}),
                  {sysex(0, {0xF0, 0x43, 0x12, 0x00}), sysex(16, {0xF7, 0x34, 0xF7})}},
        ParseCase{"EmptyMetaEventIsKept",
                  smftest::concat({{0x05, 0xFF, 0x01, 0x00}, kEnd}),
                  {meta(5, 1, {})}},
        ParseCase{"EndOfTrackEndsTheChunk",
                  smftest::concat({{0x00, 0x90, 0x3C, 0x40}, kEnd, {0x00, 0x90, 0x3E, 0x40}}),
                  {ch(0, 0x90, {0x3C, 0x40})}},
        ParseCase{"EndOfTrackWithDataEndsTheChunk",
                  {0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x01, 0x00, 0x00, 0x90, 0x3E, 0x40},
                  {ch(0, 0x90, {0x3C, 0x40})}},
        // Without an end of track, every complete event is read, the last one too.
        ParseCase{"MissingEndOfTrack",
                  {0x00, 0x90, 0x3C, 0x40, 0x60, 0xC0, 0x05},
                  {ch(0, 0x90, {0x3C, 0x40}), ch(96, 0xC0, {0x05})}},
        ParseCase{"TruncatedLastEvent",
                  {0x00, 0x90, 0x3C, 0x40, 0x60, 0x90, 0x3C},
                  {ch(0, 0x90, {0x3C, 0x40})}},
        ParseCase{"DataByteWithoutRunningStatus", smftest::concat({{0x00, 0x3C, 0x40}, kEnd}), {}},
        ParseCase{"DataByteAbove127",
                  smftest::concat({{0x00, 0x90, 0x3C, 0x40, 0x00, 0x90, 0x3C, 0x90, 0x40}, kEnd}),
                  {ch(0, 0x90, {0x3C, 0x40})}},
        ParseCase{"FirstDataByteAbove127", smftest::concat({{0x00, 0xC0, 0x85}, kEnd}), {}},
        ParseCase{"SysExLongerThanTheChunk",
                  {0x00, 0x90, 0x3C, 0x40, 0x00, 0xF0, 0x7F, 0x01, 0x02, 0xF7},
                  {ch(0, 0x90, {0x3C, 0x40})}},
        ParseCase{"MetaLongerThanTheChunk", {0x00, 0xFF, 0x03, 0x85, 0x00, 'a', 'b'}, {}},
        ParseCase{"FourByteDelta",
                  smftest::concat({{0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x40}, kEnd}),
                  {ch(0x0FFFFFFF, 0x90, {0x3C, 0x40})}},
        ParseCase{"FiveByteDeltaIsDamage",
                  smftest::concat({{0x00, 0x90, 0x3C, 0x40, 0x80, 0x80, 0x80, 0x80, 0x00, 0x90,
                                    0x3C, 0x40},
                                   kEnd}),
                  {ch(0, 0x90, {0x3C, 0x40})}},
        ParseCase{
            "DeltaAtTheVeryEnd", {0x00, 0x90, 0x3C, 0x40, 0x81}, {ch(0, 0x90, {0x3C, 0x40})}}),
    [](const auto& info) { return std::string(info.param.name); });

// A system common or real-time byte inside a chunk, between two notes that use running status.
struct StrayCase {
    std::uint8_t status;
    Bytes data;   // the data bytes that follow it in the chunk
    bool dropped; // read with its length and dropped; otherwise damage that ends the track
};

class StrayStatus : public ::testing::TestWithParam<StrayCase> {};

TEST_P(StrayStatus, IsDroppedWithItsLengthOrEndsTheTrackAsDamage) {
    const StrayCase& c = GetParam();
    // In ticks the chunk has a note at 0, the stray byte at 16, a note at 32, a note off at 64 and
    // the end at 72. The note at 32 has no status byte, so it is read correctly only if the stray
    // message leaves the running status 0x90 in place.
    const Bytes chunk = smftest::concat({{0x00, 0x90, 0x3C, 0x40, 0x10, c.status},
                                         c.data,
                                         {0x10, 0x3E, 0x40, 0x20, 0x80, 0x3C, 0x00},
                                         {0x08, 0xFF, 0x2F, 0x00}});
    auto track = parse(chunk);
    if (c.dropped) {
        // The dropped message's delta still counts: the notes after it keep their times.
        EXPECT_EQ(eventsOf(*track),
                  (std::vector<EventRecord>{ch(0, 0x90, {0x3C, 0x40}), ch(32, 0x90, {0x3E, 0x40}),
                                            ch(64, 0x80, {0x3C, 0x00})}));
        // A dropped message is counted once, whatever the number of its data bytes.
        EXPECT_EQ(track->SkippedEvents(), 1);
        EXPECT_EQ(track->Length(), 72);
    } else {
        EXPECT_EQ(eventsOf(*track), std::vector<EventRecord>{ch(0, 0x90, {0x3C, 0x40})});
        // Damage is not a skipped event. Reading stops there, and neither the stray byte's delta
        // of 16 nor anything after it moves the end of track from 0.
        EXPECT_EQ(track->SkippedEvents(), 0);
        EXPECT_EQ(track->Length(), 0);
    }
    // Count includes the end of track but not the dropped message, so it is 4 in the dropped cases
    // and 2 in the damaged ones.
    EXPECT_EQ(track->Count(), static_cast<std::int32_t>(eventsOf(*track).size()) + 1);
}

// 0xF1 and 0xF3 carry one data byte, 0xF2 carries two and the other dropped ones none. 0xF4, 0xF5,
// 0xF9 and 0xFD are undefined in MIDI, so their length can't be known and the track ends there.
// 0xF0, 0xF7 and 0xFF are left out because in a track chunk they start SysEx and meta events.
INSTANTIATE_TEST_SUITE_P(
    Statuses, StrayStatus,
    ::testing::Values(StrayCase{0xF1, {0x01}, true}, StrayCase{0xF2, {0x01, 0x02}, true},
                      StrayCase{0xF3, {0x05}, true}, StrayCase{0xF6, {}, true},
                      StrayCase{0xF8, {}, true}, StrayCase{0xFA, {}, true},
                      StrayCase{0xFB, {}, true}, StrayCase{0xFC, {}, true},
                      StrayCase{0xFE, {}, true}, StrayCase{0xF4, {}, false},
                      StrayCase{0xF5, {}, false}, StrayCase{0xF9, {}, false},
                      StrayCase{0xFD, {}, false},
                      // A data byte of a system common message above 127 is damage too.
                      StrayCase{0xF2, {0x01, 0x90}, false}),
    [](const auto& info) {
        static constexpr char digits[] = "0123456789ABCDEF";
        // The low four bits pick the second hex digit, so 0xFA gives 'A' and a name such as
        // FADropped5. The index at the end keeps names unique when a status has several rows,
        // which the test framework requires.
        const std::string name(1, digits[info.param.status & 15]);
        return "F" + name + (info.param.dropped ? "Dropped" : "IsDamage") +
               std::to_string(info.index);
    });

TEST(TrackChunk, StrayBytesAreCountedPerTrack) {
    // The 0x10 after 0xF1 is that message's data byte. If it were left in the stream it would be
    // taken for a delta of 16, the 0x00 after it for a data byte without running status, and the
    // note would be lost.
    auto track = parse(smftest::concat(
        {{0x00, 0xF8, 0x00, 0xFE, 0x00, 0xF1, 0x10, 0x00, 0x90, 0x3C, 0x40}, kEnd}));
    EXPECT_EQ(eventsOf(*track), std::vector<EventRecord>{ch(0, 0x90, {0x3C, 0x40})});
    EXPECT_EQ(track->SkippedEvents(), 3);
}

// The end-of-track event keeps its own delta: the silence after the last event is part of the
// track's length.
struct EndCase {
    const char* name;
    Bytes chunk;
    // Absolute time in ticks, expected both from the end-of-track event and from Length.
    std::int32_t end;
};

class EndOfTrackTime : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndOfTrackTime, IsTheLaterOfItsOwnTimeAndTheLastEvents) {
    auto track = parse(GetParam().chunk);
    EXPECT_EQ(track->EndOfTrack()->Time, GetParam().end);
    EXPECT_EQ(track->Length(), GetParam().end);
}

// The deltas take more than one byte where needed: 0x87 0x40 is 7 * 128 + 64 = 960, and 0x83 0x60
// is 3 * 128 + 96 = 480. In AfterADroppedMessage both deltas of 16 count, which gives 32 although
// the only event left is at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndOfTrackTime,
    ::testing::Values(
        EndCase{"SilenceAfterTheLastNote",
                {0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00, 0x87, 0x40, 0xFF, 0x2F, 0x00},
                96 + 960},
        EndCase{"AtTheLastNote",
                smftest::concat({{0x00, 0x90, 0x3C, 0x40, 0x60, 0x3C, 0x00}, kEnd}), 96},
        EndCase{"EmptyTrackWithALength", {0x83, 0x60, 0xFF, 0x2F, 0x00}, 480},
        EndCase{"AfterADroppedMessage",
                {0x00, 0x90, 0x3C, 0x40, 0x10, 0xF8, 0x10, 0xFF, 0x2F, 0x00},
                32},
        // Without an end of track the track ends at its last event.
        EndCase{"Missing", {0x00, 0x90, 0x3C, 0x40, 0x60, 0x3C, 0x00}, 96}),
    [](const auto& info) { return std::string(info.param.name); });

// A long chunk is read into blocks that grow with the track and leave little room unused.
TEST(TrackChunk, RecordsOfALongChunkTakeLittleMoreThanTheirSize) {
    Bytes chunk = {0x00, 0x90, 0x3C, 0x40};
    // Each round adds a three-byte note in running status, one tick after the last. The modulo
    // keeps the second data byte at 127 or below, since a higher one would end the track as
    // damage.
    for (int i = 0; i < 50000; ++i)
        chunk.insert(chunk.end(), {0x01, 0x3C, static_cast<std::uint8_t>(i % 128)});
    chunk.insert(chunk.end(), kEnd.begin(), kEnd.end());
    auto track = parse(chunk);
    // The first note, 50,000 more and the end of track.
    ASSERT_EQ(track->Count(), 50002);
    // At most a tenth more than the records need. Multiplying before dividing keeps the integer
    // arithmetic from rounding the factor down to 1.
    EXPECT_LE(track->Events().BytesHeld(), 50002 * sizeof(TTrackEvent) * 11 / 10);
    // Few blocks are possible only if they get larger as the track does; small blocks of one size
    // would pass the memory limit above but fail here.
    EXPECT_LE(track->Events().BlockCount(), 14u);
}

TEST(TrackChunk, TimesStopAtTheLargest32BitTime) {
    Bytes chunk;
    // Each delta is 268,435,455 ticks. Eight of them make 2,147,483,640, which is 7 below the
    // largest 32-bit value; the ninth would make 2,415,919,095 and is held at the limit instead of
    // turning negative.
    for (int i = 0; i < 9; ++i)
        chunk.insert(chunk.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x40});
    auto track = parse(chunk);
    std::vector<EventRecord> events = eventsOf(*track);
    ASSERT_EQ(events.size(), 9u);
    EXPECT_EQ(events[7].time, 8 * 0x0FFFFFFF);
    EXPECT_EQ(events[8].time, std::numeric_limits<std::int32_t>::max());
}

TEST(TrackChunk, SysExLongerThanADataBlockGetsABlockOfItsOwn) {
    Bytes payload(25000);
    // Values stay below 128 so that the 0xF7 set afterwards is the only status byte in the
    // message.
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i % 128);
    payload.back() = 0xF7;
    const Bytes text(12000, 'z');
    auto track = parse(smftest::concat({{0x00, 0xF0},
                                        smftest::vlq(25000),
                                        payload,
                                        {0x00, 0xFF, 0x01},
                                        smftest::vlq(12000),
                                        text,
                                        {0x00, 0x90, 0x3C, 0x40},
                                        kEnd}));
    std::vector<EventRecord> events = eventsOf(*track);
    ASSERT_EQ(events.size(), 3u);
    // The stored data is one byte longer than the length in the chunk, 25,001 bytes, because the
    // 0xF0 is kept in front of the payload.
    EXPECT_EQ(events[0].data, smftest::concat({{0xF0}, payload}));
    EXPECT_EQ(events[1].data, text);
    EXPECT_EQ(events[2], ch(0, 0x90, {0x3C, 0x40}));
    // The SysEx and the text each get a block of their own; the note after them adds none.
    EXPECT_EQ(track->DataPool().OwnBlockCount(), 2u);
}

// Every cut of a chunk reads a leading part of its events, never bytes beyond the cut.
TEST(TrackChunk, EveryTruncationReadsALeadingPartOfTheEvents) {
    const Bytes full = smftest::concat(
        {{0x00, 0xFF, 0x03, 0x04, 'N',  'a',  'm',  'e',  0x00, 0xC0, 0x05, 0x00, 0x90, 0x3C, 0x40,
          0x83, 0x60, 0x3C, 0x00, 0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x81, 0x00, 0xE0,
          0x00, 0x40, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x10, 0xB0, 0x07, 0x64},
         kEnd});
    // The whole chunk serves as the reference, so the loop compares the parser with itself. The
    // count of 8 guards against a reference that is already cut short.
    const std::vector<EventRecord> all = eventsOf(*parse(full));
    ASSERT_EQ(all.size(), 8u);
    for (std::size_t cut = 0; cut <= full.size(); ++cut) {
        // Exactly `cut` bytes in the array, so a read beyond them shows under the sanitizer.
        std::vector<EventRecord> got = eventsOf(*parse(Bytes(full.begin(), full.begin() + cut)));
        ASSERT_LE(got.size(), all.size()) << "cut " << cut;
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], all[i]) << "cut " << cut << " event " << i;
    }
}

class RecordingProgress : public ProgressDisplay {
public:
    // The start position is not put into the list, so an empty list means that setPosition was
    // never called.
    explicit RecordingProgress(int start) : m_position(start) {}
    int position() const override { return m_position; }
    void setPosition(int position) override {
        m_position = position;
        positions.push_back(position);
    }
    std::vector<int> positions;

private:
    int m_position;
};

struct ProgressCase {
    int base;
    int share;
    // A lowest above highest, as in 1 and 0, marks a case in which no call may come.
    int lowest;
    int highest;
};

class ChunkProgress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ChunkProgress, AdvancesWithinItsShareAFewTimes) {
    const ProgressCase& c = GetParam();
    Bytes chunk;
    for (int i = 0; i < 20000; ++i)
        chunk.insert(chunk.end(), {0x00, 0x90, 0x3C, 0x40}); // 80,000 bytes: f = 10
    RecordingProgress progress(c.base);
    parse(chunk, &progress, c.share);
    if (c.highest < c.lowest) {
        EXPECT_TRUE(progress.positions.empty());
        return;
    }
    ASSERT_FALSE(progress.positions.empty());
    // Limits how often the display is updated: a share of 100 allows 11 calls and a share of 50
    // allows 6, for 20,000 events.
    EXPECT_LE(progress.positions.size(), static_cast<std::size_t>(c.share / 10 + 1));
    EXPECT_TRUE(std::is_sorted(progress.positions.begin(), progress.positions.end()));
    EXPECT_GE(progress.positions.front(), c.lowest);
    EXPECT_LE(progress.positions.back(), c.highest);
    // The last position must come within a fifth of the share of the highest one. From 20 with a
    // share of 50 that means at least 60, so a parser that reports only near the start fails.
    EXPECT_GE(progress.positions.back(), c.highest - c.share / 5);
}

INSTANTIATE_TEST_SUITE_P(Shares, ChunkProgress,
                         ::testing::Values(ProgressCase{0, 100, 0, 100},
                                           ProgressCase{20, 50, 20, 70},
                                           ProgressCase{80, 50, 80, 100}, // held to 100
                                           ProgressCase{100, 25, 1, 0},   // nothing left to show
                                           ProgressCase{0, 0, 1, 0}));

} // namespace
