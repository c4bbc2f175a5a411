// Tempo map and time conversion: the default tempo, segment-wise rounding, scaled forms, long
// songs and odd tempo values, and agreement with a plain scan of the map.

#include "SmfTestSupport.h"

#include "smf/EventMask.h"
#include "smf/TSMF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// One tempo change: an absolute tick and the microseconds per quarter note, which must fit in
// three bytes to survive the encoding in song().
struct Tempo {
    std::int32_t time;
    std::uint32_t value;
};

// A format-1 object: a conductor track with the tempo changes and a track whose one note ends
// at `length`.
std::unique_ptr<TSMF> song(std::uint16_t division, const std::vector<Tempo>& tempos,
                           std::int32_t length) {
    auto smf = std::make_unique<TSMF>(1, division);
    auto conductor = std::make_unique<TTrack>();
    for (const Tempo& t : tempos) {
        // A tempo is stored with its highest byte first, so 500000 becomes 07 A1 20.
        const std::uint8_t bytes[] = {static_cast<std::uint8_t>(t.value >> 16),
                                      static_cast<std::uint8_t>(t.value >> 8),
                                      static_cast<std::uint8_t>(t.value)};
        conductor->InsertMeta(t.time, 0x51, bytes, 3);
    }
    auto notes = std::make_unique<TTrack>();
    notes->AddShortMsg(0, 0x90, 60, 100);
    // This note sets the song's length, provided that no tempo change lies behind it.
    notes->AddShortMsg(length, 0x80, 60, 0);
    smf->AddTrack(std::move(conductor));
    smf->AddTrack(std::move(notes));
    return smf;
}

long double roundEven(long double x) {
    // nearbyint follows the current rounding mode, by default to nearest with halves to even, so
    // 2.5 gives 2. std::round would give 3 and disagree with the expected conversions.
    return std::nearbyint(x);
}

// TicksToMs as a plain scan: every entry at or before the tick closes a segment.
std::int64_t scanTicksToMs(const std::vector<Tempo>& map, std::uint16_t division, std::int64_t t,
                           std::int64_t length) {
    if (t > length)
        t = length;
    std::int64_t sum = 0;
    std::int64_t start = 0;
    // The first entry's tempo holds from tick 0 whatever its own time is, so the loop starts at
    // entry 1. The map must not be empty.
    std::uint32_t tempo = map[0].value;
    for (std::size_t i = 1; i < map.size() && map[i].time <= t; ++i) {
        // Each segment is rounded before it is added. For tempo 500000 up to tick 960 and 250000
        // after it, at division 480, tick 1440 gives 1000 + 250 = 1250 ms. Entries on the same
        // tick close segments of length 0 and add nothing, and the last of them sets the tempo
        // that follows.
        sum += static_cast<std::int64_t>(roundEven((map[i].time - start) / 1000.0L *
                                                   (tempo / static_cast<long double>(division))));
        start = map[i].time;
        tempo = map[i].value;
    }
    return sum + static_cast<std::int64_t>(roundEven((t - start) / 1000.0L *
                                                     (tempo / static_cast<long double>(division))));
}

TEST(TempoMap, AFileWithoutTempoGains120BpmAtTickZeroOfItsFirstTrack) {
    TSMF smf(0, 96);
    auto track = std::make_unique<TTrack>();
    track->AddShortMsg(10, 0x90, 60, 100);
    smf.AddTrack(std::move(track));
    EXPECT_EQ(smf.CurrentTempo(), 500000);
    EXPECT_DOUBLE_EQ(smf.CurrentBPM(), 120.0);
    ASSERT_EQ(smf.TempoList().size(), 1u);
    // The note lies at tick 10, so an event inserted at tick 0 becomes the new head of the track.
    PTrackEvent inserted = smf.GetTrack(0)->Head();
    EXPECT_EQ(smf.TempoList()[0], inserted);
    EXPECT_EQ(inserted->Time, 0);
    EXPECT_EQ(TSMF::TempoOf(*inserted), 500000u);
    // It is part of the song from now on and is written with it.
    smftest::TempDir dir;
    smf.SaveToFile(dir.file("t.mid"));
    TSMF again;
    again.LoadFromFile(dir.file("t.mid"));
    EXPECT_EQ(smftest::mergedEvents(again, emMeta, 16).front().data,
              (smftest::Bytes{0x07, 0xA1, 0x20}));
}

TEST(TempoMap, AnObjectWithoutTracksConvertsAt120Bpm) {
    TSMF smf;
    EXPECT_EQ(smf.GetLengthTicks(), 1);
    EXPECT_EQ(smf.CurrentTempo(), 500000);
    EXPECT_EQ(smf.TicksToMs(1000), 500) << "division 1: half a second per tick, up to the end";
    // There is no track to hold an inserted event, so the default tempo applies while the list
    // stays empty.
    EXPECT_EQ(smf.TempoList().size(), 0u);
}

// One song and the results expected from it, as pairs of tick and value. The factor is a
// percentage of the speed and touches the scaled results alone; an empty list skips its check.
struct ConversionCase {
    const char* name;
    std::uint16_t division;
    std::vector<Tempo> tempos;
    std::int32_t length;
    double factor;
    std::vector<std::pair<std::int32_t, std::int32_t>> ticksToMs;
    std::vector<std::pair<std::int32_t, std::int32_t>> tempoAt;
    std::vector<std::pair<std::int32_t, std::int32_t>> scaledTicksToMs;
};

class Conversions : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversions, GiveTheSegmentWiseResults) {
    const ConversionCase& c = GetParam();
    auto smf = song(c.division, c.tempos, c.length);
    smf->SetTempoFactor(c.factor);
    for (auto [ticks, ms] : c.ticksToMs)
        EXPECT_EQ(smf->TicksToMs(ticks), ms) << "TicksToMs " << ticks;
    for (auto [ticks, tempo] : c.tempoAt)
        EXPECT_EQ(smf->TempoAt(ticks), tempo) << "TempoAt " << ticks;
    for (auto [ticks, ms] : c.scaledTicksToMs)
        EXPECT_EQ(smf->TicksToMsScaled(ticks), ms) << "TicksToMsScaled " << ticks;
}

// In OneTempo, 192 ticks at division 96 are two quarter notes of 500 ms, so 1000 ms, and factor
// 200 halves the scaled result to 500. In LargeProducts, 1000000 ticks times 16777215 exceed 32
// bits, while the result 174762656.25 rounds to 174762656 and fits. In LongerThan32BitMs, 200000
// ticks would take 3355443000 ms, which is past the largest 32-bit value.
INSTANTIATE_TEST_SUITE_P(
    Cases, Conversions,
    ::testing::Values(
        ConversionCase{"OneTempo",
                       96,
                       {{0, 500000}},
                       192,
                       200,
                       {{96, 500}, {192, 1000}, {0, 0}},
                       {{0, 500000}},
                       {{192, 500}}},
        ConversionCase{"TwoTempos",
                       480,
                       {{0, 500000}, {960, 250000}},
                       1440,
                       100,
                       {{1440, 1250}, {960, 1000}, {1200, 1125}},
                       {{959, 500000}, {960, 250000}, {5000, 250000}},
                       {}},
        // The first tempo applies from tick 0 even when its event lies later.
        ConversionCase{"FirstTempoLater",
                       480,
                       {{480, 600000}},
                       960,
                       100,
                       {{480, 600}},
                       {{0, 600000}, {480, 600000}},
                       {}},
        // A tick beyond the end converts as the end.
        ConversionCase{"BeyondTheEnd", 96, {{0, 500000}}, 192, 100, {{1000, 1000}}, {}, {}},
        // Three one-tick segments of 1/3 ms each round to 0 one by one (unsegmented: 1 ms).
        ConversionCase{"EachSegmentRoundsOnItsOwn",
                       3,
                       {{0, 1000}, {1, 1000}, {2, 1000}},
                       3,
                       100,
                       {{3, 0}, {2, 0}},
                       {},
                       {}},
        // Halves go to even: 0.5 ms -> 0, 1.5 ms -> 2, 2.5 ms -> 2, 3.5 ms -> 4.
        ConversionCase{"HalvesToEven",
                       2,
                       {{0, 1}},
                       10000,
                       100,
                       {{1000, 0}, {3000, 2}, {5000, 2}, {7000, 4}},
                       {},
                       {}},
        // Products of ticks and tempo far beyond 32 bits, results within.
        ConversionCase{"LargeProducts",
                       96,
                       {{0, 0xFFFFFF}},
                       1000000,
                       100,
                       {{1000000, 174762656}, {100000, 17476266}},
                       {{999999, 0xFFFFFF}},
                       {}},
        // Tempo 0 makes its segment take no time.
        ConversionCase{"TempoZero",
                       96,
                       {{0, 500000}, {96, 0}, {192, 500000}},
                       288,
                       100,
                       {{96, 500}, {150, 500}, {192, 500}, {288, 1000}},
                       {{100, 0}},
                       {}},
        // A song longer than 24.8 days of milliseconds stops at the largest 32-bit value.
        ConversionCase{"LongerThan32BitMs",
                       1,
                       {{0, 0xFFFFFF}},
                       200000,
                       100,
                       {{100000, 1677721500}, {200000, std::numeric_limits<std::int32_t>::max()}},
                       {},
                       {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TempoMap, ScaledFormsAndBeatsPerMinute) {
    auto smf = song(480, {{0, 500000}, {960, 250000}}, 1920);
    smf->SetTempoFactor(200);
    EXPECT_EQ(smf->TempoAtScaled(0), 250000);
    EXPECT_EQ(smf->CurrentTempoScaled(), 250000);
    EXPECT_DOUBLE_EQ(smf->CurrentBPMScaled(), 240.0);
    // BPMAt includes the factor although its name does not say so: tick 1000 has tempo 250000,
    // which is 240 beats per minute, and factor 200 doubles it to 480.
    EXPECT_DOUBLE_EQ(smf->BPMAt(1000), 480.0);
    // The first 960 ticks take 1000 ms and the other 960 take 500 ms; the scaled length is half of
    // the sum.
    EXPECT_EQ(smf->LengthMs(), 1500);
    EXPECT_EQ(smf->LengthMsScaled(), 750);
    // MsToTicks follows the factor. At factor 200 a quarter note lasts 250 ms, so 1000 ms are 4
    // quarters of 480 ticks, or 1920; at factor 100 they are 2 quarters, or 960.
    EXPECT_EQ(smf->MsToTicks(1000), 1920);
    smf->SetTempoFactor(100);
    EXPECT_EQ(smf->MsToTicks(1000), 960);
    EXPECT_DOUBLE_EQ(smf->CurrentBPM(), 120.0);
    smf->SetTempoFactor(300);
    // 500000 / 3 is 166666.67 and rounds up, where cutting off the fraction would give 166666.
    EXPECT_EQ(smf->TempoAtScaled(0), 166667);
}

TEST(TempoMap, TheFactorStaysWithinItsRange) {
    TSMF smf;
    // Both ends of the range are excluded, and NaN is refused as well. A refused value leaves the
    // factor as it was, here the initial 100, so each round starts from the same state.
    for (double refused : {0.0, -5.0, 1000.0, 5000.0, std::nan("")}) {
        smf.SetTempoFactor(refused);
        EXPECT_EQ(smf.GetTempoFactor(), 100.0) << refused;
    }
    smf.SetTempoFactor(999.5);
    EXPECT_EQ(smf.GetTempoFactor(), 999.5);
}

TEST(TempoMap, TempoZeroDividesByNothing) {
    auto smf = song(96, {{0, 0}}, 96);
    EXPECT_EQ(smf->CurrentTempo(), 0);
    // Where the tempo is a divisor, 0 counts as 1 microsecond: 60000000 / 1 beats per minute.
    // MsToTicks(1) likewise gives 1000 / 1 * 96 = 96000 ticks, far beyond the song's end at 96.
    // TicksToMs only multiplies by the tempo, so it keeps the real 0.
    EXPECT_DOUBLE_EQ(smf->CurrentBPM(), 60000000.0);
    EXPECT_EQ(smf->TicksToMs(96), 0);
    EXPECT_EQ(smf->MsToTicks(1), 96000);
    EXPECT_DOUBLE_EQ(TSMF::TempoToBPM(0), 60000000.0);
}

TEST(TempoMap, ASetTempoEventWithoutThreeBytesSaysNoTempo) {
    TSMF smf(1, 96);
    auto track = std::make_unique<TTrack>();
    const std::uint8_t two[] = {0x07, 0xA1};
    track->AddMeta(0, 0x51, two, 2);
    track->AddShortMsg(96, 0x90, 60, 1);
    smf.AddTrack(std::move(track));
    // TempoOf gives 0 for an event of the wrong length, yet such an event must not enter the map
    // as tempo 0, or the conversion below would give 0 ms instead of 500.
    EXPECT_EQ(TSMF::TempoOf(*smf.GetTrack(0)->Head()), 0u);
    EXPECT_EQ(smf.CurrentTempo(), 500000) << "the default tempo is inserted";
    EXPECT_EQ(smf.TicksToMs(96), 500);
}

// Tempo maps of many random changes: every tick converts as a plain scan of the whole map does,
// whether the ticks come in order (the walk) or at random (seeking). Every other map has
// divisions and tempos that make many segments end exactly on half a millisecond.
TEST(TempoMap, AgreesWithAPlainScanOfTheMap) {
    // The fixed seed repeats the same maps in each run, so a failing tick can be found again.
    std::mt19937 random(11);
    const std::uint16_t roundDivisions[] = {1, 2, 4, 5, 8, 10, 16, 25, 40, 96, 125, 480, 1000};
    for (int round = 0; round < 40; ++round) {
        const bool halves = round % 2 == 1;
        const std::uint16_t division = halves ? roundDivisions[random() % std::size(roundDivisions)]
                                              : static_cast<std::uint16_t>(1 + random() % 960);
        std::vector<Tempo> map;
        // The first change may lie as late as tick 99, which also tries out the rule that its
        // tempo holds from tick 0.
        std::int32_t time = static_cast<std::int32_t>(random() % 100);
        for (int i = 0, n = 1 + static_cast<int>(random() % 200); i < n; ++i) {
            // Multiples of 125 reach exact halves easily: tempo 125 at division 1 makes 4 ticks
            // last 0.5 ms. The other maps draw from all three-byte values. Tempo 0 can come up in
            // both kinds.
            const std::uint32_t tempo = halves ? static_cast<std::uint32_t>(random() % 4000) * 125
                                               : static_cast<std::uint32_t>(random() % 0x1000000);
            map.push_back({time, tempo});
            // About a third of the changes share their tick with the one before, so the later of
            // two equal times must win.
            time += static_cast<std::int32_t>(random() % 3 == 0 ? 0 : random() % 5000);
        }
        // The length is never less than the time of the last change, so the closing note alone
        // decides it.
        const std::int32_t length = time + static_cast<std::int32_t>(random() % 5000);
        auto smf = song(division, map, length);
        ASSERT_EQ(smf->GetLengthTicks(), length);
        // Ascending ticks in steps of 1 to 97, running up to 10 ticks past the end to cover the
        // limit at the song's length.
        for (std::int32_t t = 0; t <= length + 10;
             t += 1 + static_cast<std::int32_t>(random() % 97))
            ASSERT_EQ(smf->TicksToMs(t), scanTicksToMs(map, division, t, length)) << "tick " << t;
        for (int k = 0; k < 300; ++k) {
            // The + 1 lets the last tick itself be drawn.
            const auto t =
                static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(length + 1));
            ASSERT_EQ(smf->TicksToMs(t), scanTicksToMs(map, division, t, length)) << "tick " << t;
            std::uint32_t expected = map[0].value;
            // The last entry at or before the tick wins, by the same test as in scanTicksToMs, so
            // a change already holds on its own tick.
            for (std::size_t i = 1; i < map.size() && map[i].time <= t; ++i)
                expected = map[i].value;
            ASSERT_EQ(static_cast<std::uint32_t>(smf->TempoAt(t)), expected) << "tick " << t;
        }
    }
}

// A change of the track set is seen by the next conversion.
TEST(TempoMap, FollowsChangesOfTheTrackSet) {
    auto smf = song(96, {{0, 500000}}, 96);
    // Converting before the replacement matters: results kept from this call would show up as
    // stale values below.
    EXPECT_EQ(smf->TicksToMs(96), 500);
    EXPECT_EQ(smf->GetLengthTicks(), 96);
    auto faster = std::make_unique<TTrack>();
    const std::uint8_t bytes[] = {0x03, 0xD0, 0x90}; // 250,000
    faster->AddMeta(0, 0x51, bytes, 3);
    faster->AddShortMsg(192, 0x90, 1, 1);
    ASSERT_TRUE(smf->ReplaceTrack(0, std::move(faster)));
    EXPECT_EQ(smf->GetLengthTicks(), 192);
    EXPECT_EQ(smf->TicksToMs(96), 250);
    ASSERT_EQ(smf->TempoList().size(), 1u);
    // The list points at events inside the tracks, so after the replacement it must name the new
    // track's head and not an event of the track that was replaced.
    EXPECT_EQ(smf->TempoList()[0], smf->GetTrack(0)->Head());
}

} // namespace
