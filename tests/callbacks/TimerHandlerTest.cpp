// The playback timer callback, tick by tick, on a clock and an output the test drives: the
// position, the due events, the note table, failures, seeks, tempo changes, the timing clock
// and the stop.

#include "callbacks/TimerHandler.h"
#include "callbacks/PlayerBlock.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/MmTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <vector>

namespace {

constexpr UINT kTimerId = 77;
constexpr HMIDIOUT kOut = 5;

// What the callback sent, and whether the output takes it.
struct FakeOutput {
    std::vector<DWORD> sent; // short messages; a SysEx is recorded as 0xF0000000 | length
    std::vector<platform::MidiDue> dues; // the due time of each message sent
    std::vector<UINT> killed;
    bool refuse = false;
    // Runs one more tick from inside the next short message, as an overlapping timer tick.
    std::function<void()> reenter;
};
FakeOutput* g_output = nullptr;

MMRESULT fakeShort(HMIDIOUT handle, DWORD message, const platform::MidiDue& due) {
    EXPECT_EQ(handle, kOut);
    if (g_output->reenter) {
        auto again = std::move(g_output->reenter);
        g_output->reenter = nullptr;
        again();
    }
    if (g_output->refuse)
        return MIDIERR_NOTREADY;
    g_output->sent.push_back(message);
    g_output->dues.push_back(due);
    return MMSYSERR_NOERROR;
}
MMRESULT fakeLong(HMIDIOUT handle, MIDIHDR* header, UINT size, const platform::MidiDue& due) {
    EXPECT_EQ(handle, kOut);
    EXPECT_EQ(size, sizeof(MIDIHDR));
    if (g_output->refuse)
        return MIDIERR_NOTREADY;
    g_output->sent.push_back(0xF0000000u | header->dwBufferLength);
    g_output->dues.push_back(due);
    return MMSYSERR_NOERROR;
}
MMRESULT fakeKill(UINT id) {
    g_output->killed.push_back(id);
    return TIMERR_NOCANDO;
}
const KestrilTimerServices kFakeServices{fakeShort, fakeLong, fakeKill};

struct Posted {
    UINT message;
    WPARAM w;
    LPARAM l;
    bool operator==(const Posted&) const = default;
};

DWORD noteOn(int channel, int key, int velocity) {
    return DWORD(0x90 + channel) | DWORD(key) << 8 | DWORD(velocity) << 16;
}
DWORD controller(int channel, int number, int value) {
    return DWORD(0xB0 + channel) | DWORD(number) << 8 | DWORD(value) << 16;
}

class TimerHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_output = &output;
        KestrilUseTimerServices(&kFakeServices);
        KestrilResetTimer();
        block.Window = window.handle();
        block.MidiOut = kOut;
        block.TempoFactor = 100.0;
        block.Division = 96;
        block.Tempo = 500000;
    }
    void TearDown() override {
        KestrilUseTimerServices(nullptr);
        KestrilResetTimer();
        platform::processMessagesOnce();
        g_output = nullptr;
    }

    // Event storage that never moves, and the play list over it in the order added.
    TTrackEvent& add(std::int32_t time, BYTE status, BYTE d1 = 0, BYTE d2 = 0) {
        TTrackEvent& e = events.emplace_back();
        e = TTrackEvent{nullptr, time, status, d1, d2, 0, nullptr};
        return e;
    }
    void addTempo(std::int32_t time, std::int32_t tempo) {
        auto& bytes =
            data.emplace_back(std::vector<BYTE>{BYTE(tempo >> 16), BYTE(tempo >> 8), BYTE(tempo)});
        TTrackEvent& e = add(time, 0xFF, 0x51);
        e.Length = 3;
        e.DataPtr = bytes.data();
    }
    void addSysEx(std::int32_t time, std::vector<BYTE> bytes) {
        auto& stored = data.emplace_back(std::move(bytes));
        TTrackEvent& e = add(time, 0xF0);
        e.Length = DWORD(stored.size());
        e.DataPtr = stored.data();
        MIDIHDR& h = headers.emplace_back();
        h = MIDIHDR{};
        h.lpData = reinterpret_cast<char*>(stored.data());
        h.dwBufferLength = e.Length;
    }
    void link() {
        entries.clear();
        std::size_t header = 0;
        for (TTrackEvent& e : events)
            entries.push_back(
                TPlayEntry{&e, e.Status == 0xF0 ? &headers[header++] : nullptr, nullptr});
        for (std::size_t i = 0; i + 1 < entries.size(); ++i)
            entries[i].NextEntry = &entries[i + 1];
    }
    // Starts playing from the first entry (or `from`) at `position` ms of the song.
    void start(std::size_t from = 0, std::int32_t positionMs = 0) {
        link();
        block.Current = &entries[from];
        block.StartTime = std::int32_t(clock.clock().now()) - positionMs;
        block.ClockOrigin = block.StartTime.load();
        block.Playing = 1;
    }
    void tick(DWORD advanceMs = 0) {
        clock.clock().advance(advanceMs);
        TIMERHANDLER(kTimerId, 0, reinterpret_cast<DWORD_PTR>(&block), 0, 0);
    }
    std::vector<Posted> deliver() {
        posted.clear();
        platform::processMessagesOnce();
        return posted;
    }
    std::vector<UINT> deliveredNumbers() {
        std::vector<UINT> numbers;
        for (const Posted& p : deliver())
            numbers.push_back(p.message);
        return numbers;
    }
    std::size_t countSent(DWORD message) const {
        return std::size_t(std::count(output.sent.begin(), output.sent.end(), message));
    }
    TPlayEntry* entry(std::size_t i) { return &entries[i]; }

    platform::ScopedManualClock clock{100000};
    FakeOutput output;
    PlayerBlock block;
    std::deque<TTrackEvent> events;
    std::deque<std::vector<BYTE>> data;
    std::deque<MIDIHDR> headers;
    std::vector<TPlayEntry> entries;
    std::vector<Posted> posted;
    platform::HiddenWindow window{[this](UINT m, WPARAM w, LPARAM l) {
        posted.push_back({m, w, l});
    }};
};

struct PositionCase {
    WORD division;
    std::int32_t tempo;
    std::int32_t elapsed;
    std::int32_t ticks;
};

class TimerPositionTest : public TimerHandlerTest,
                          public ::testing::WithParamInterface<PositionCase> {};

TEST_P(TimerPositionTest, PositionFollowsElapsedTimeAndTempo) {
    const PositionCase& c = GetParam();
    block.Division = c.division;
    block.Tempo = c.tempo;
    add(0x7FFFFFFF, 0x90, 60, 1);
    start();
    tick(DWORD(c.elapsed));
    EXPECT_EQ(block.Elapsed.load(), c.elapsed);
    EXPECT_EQ(block.PosTicks.load(), c.ticks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimerPositionTest,
    ::testing::Values(PositionCase{96, 500000, 1000, 192}, // two quarters in a second
                      PositionCase{480, 500000, 1, 1},     // 0.96 rounds up
                      PositionCase{1, 2000, 1, 0},         // 0.5: halves go to even
                      PositionCase{1, 2000, 3, 2},         // 1.5 goes to 2
                      // 40 minutes at 960 ticks per quarter: beyond a 32-bit product
                      PositionCase{960, 500000, 2400000, 4608000}));

TEST_F(TimerHandlerTest, DueEventsAreSentOnceInOrderAndAnnounced) {
    block.NotifyEvents = 1;
    add(0, 0xC0, 5);
    add(0, 0x90, 60, 100);
    addSysEx(10, {0xF0, 0x43, 0x10, 0xF7});
    add(10, 0xF7);       // other events are not sent
    add(10, 0xFF, 0x01); // a text meta event
    add(100, 0x80, 60, 0);
    add(200, 0xB0, 7, 90); // after the end of this test
    start();
    tick(0);
    EXPECT_EQ(output.sent, (std::vector<DWORD>{0x05C0, noteOn(0, 60, 100)}));
    tick(20); // 20 ms: tick 3.84 rounds to 4, the SysEx at 10 not yet
    EXPECT_EQ(output.sent.size(), 2u);
    tick(90); // 110 ms: tick 21
    EXPECT_EQ(output.sent.back(), 0xF0000004u);
    EXPECT_EQ(block.Current.load(), entry(5));
    const auto messages = deliver();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], (Posted{pmShortSent, 0, 0x05C0}));
    EXPECT_EQ(messages[1], (Posted{pmShortSent, 0, LPARAM(noteOn(0, 60, 100))}));
    EXPECT_EQ(messages[2], (Posted{pmPosition, 0, 21}));
    EXPECT_EQ(messages[3],
              (Posted{pmSysExSent, 4, LPARAM(reinterpret_cast<std::intptr_t>(data[0].data()))}));
    tick(500); // the note-off at 100
    EXPECT_EQ(output.sent.back(), DWORD(0x80 | 60 << 8));
    EXPECT_EQ(block.Current.load(), entry(6));
}

TEST_F(TimerHandlerTest, PositionIsPostedOncePerTenthOfASecond) {
    add(100000, 0x90, 60, 1);
    start();
    for (int i = 0; i < 100; ++i)
        tick(3); // 300 ms in 3 ms ticks
    auto numbers = deliveredNumbers();
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), pmPosition), 3);
}

TEST_F(TimerHandlerTest, TimingClockEveryTwentyTicksAtDivision480) {
    block.Division = 480;
    add(100000, 0x90, 60, 1);
    block.ClockState = csStartNow;
    block.Pending = 1;
    start();
    tick(0);
    ASSERT_EQ(output.sent, (std::vector<DWORD>{0xFA, 0xF8}));
    std::int32_t lastClockTick = 0;
    for (int ms = 1; ms <= 1000; ++ms) {
        const std::size_t before = output.sent.size();
        tick(1);
        const std::int32_t pos = block.PosTicks.load();
        if (output.sent.size() > before) {
            EXPECT_EQ(output.sent.back(), 0xF8u);
            EXPECT_EQ(pos / 20, lastClockTick + 1) << "at " << ms << " ms";
            lastClockTick = pos / 20;
        } else {
            EXPECT_EQ(pos / 20, lastClockTick) << "a clock is missing at " << ms << " ms";
        }
    }
    EXPECT_EQ(block.PosTicks.load(), 960);
    EXPECT_EQ(countSent(0xF8), 1u + 48u);
}

TEST_F(TimerHandlerTest, NoteOnWithVelocityZeroClearsTheNoteTable) {
    add(0, 0x90, 60, 100);
    add(0, 0x91, 62, 90);
    add(10, 0x90, 60, 0);  // ends the note like a note-off
    add(10, 0x81, 62, 64); // note-off
    add(10, 0x92, 64, 80);
    add(100000, 0xB0, 7, 1);
    start();
    tick(200);
    output.sent.clear();
    block.Playing = 0;
    tick(1);
    ASSERT_GE(output.sent.size(), 1u);
    EXPECT_EQ(output.sent[0], noteOn(2, 64, 0));
    EXPECT_EQ(countSent(noteOn(0, 60, 0)), 0u);
    EXPECT_EQ(countSent(noteOn(1, 62, 0)), 0u);
}

TEST_F(TimerHandlerTest, StopSilencesThreeNotesResetsControllersStopsClockAndKillsTheTimer) {
    add(0, 0x93, 40, 100);
    add(0, 0x90, 72, 100);
    add(0, 0x9F, 20, 100);
    add(100000, 0xB0, 7, 1);
    block.ClockState = csStartNow;
    block.Pending = 1;
    start();
    tick(0);
    tick(5);
    deliver();
    output.sent.clear();
    block.Playing = 0;
    tick(1);
    std::vector<DWORD> expected{noteOn(15, 20, 0), noteOn(3, 40, 0), noteOn(0, 72, 0)};
    for (int c = 0; c < 16; ++c)
        expected.push_back(controller(c, 121, 0));
    expected.push_back(0xFC);
    EXPECT_EQ(output.sent, expected);
    EXPECT_EQ(deliveredNumbers(), (std::vector<UINT>{pmNotesOff, pmStopped}));
    EXPECT_EQ(output.killed, (std::vector<UINT>{kTimerId}));
}

TEST_F(TimerHandlerTest, EndOfTheListStopsWithoutClockStopWhenNoClockRan) {
    add(0, 0x90, 60, 100);
    add(10, 0xFF, 0x2F);
    start();
    tick(0);
    tick(50);
    EXPECT_EQ(block.Playing.load(), 0);
    EXPECT_EQ(block.Current.load(), nullptr);
    EXPECT_EQ(countSent(noteOn(0, 60, 0)), 1u);
    EXPECT_EQ(countSent(0xFC), 0u);
    EXPECT_EQ(output.sent.size(), 1u + 1u + 16u);
    auto numbers = deliveredNumbers();
    ASSERT_GE(numbers.size(), 2u);
    EXPECT_EQ(std::vector<UINT>(numbers.end() - 2, numbers.end()),
              (std::vector<UINT>{pmNotesOff, pmStopped}));
    EXPECT_EQ(output.killed, (std::vector<UINT>{kTimerId}));
}

TEST_F(TimerHandlerTest, SeekWhilePlayingSilencesAndRestartsTheClockAtTheNextQuarter) {
    add(0, 0x90, 60, 100);
    add(48, 0x90, 61, 100); // skipped by the seek
    add(960, 0x90, 62, 100);
    add(1000, 0x90, 63, 100);
    add(100000, 0xB0, 7, 1);
    block.ClockState = csStartNow;
    block.Pending = 1;
    start();
    tick(0);
    tick(100); // tick 19
    output.sent.clear();
    deliver();
    // Jump to tick 950 (mid-quarter): 931 ticks = 4848.96 ms at this tempo.
    block.NewTempo = 500000;
    block.SeekEntry = entry(2);
    block.SeekMs = 4849;
    block.SeekTicks = 931;
    block.ClockState = csStartAtQuarter;
    block.Pending = 1;
    const std::int32_t origin = block.ClockOrigin.load();
    tick(0);
    EXPECT_EQ(block.PosTicks.load(), 950);
    EXPECT_EQ(block.ClockOrigin.load(), origin - 4849);
    EXPECT_EQ(block.Current.load(), entry(2));
    EXPECT_EQ(block.SeekTicks.load(), 0);
    std::vector<DWORD> expected{noteOn(0, 60, 0)};
    for (int c = 0; c < 16; ++c)
        expected.push_back(controller(c, 121, 0));
    expected.push_back(0xFC);
    EXPECT_EQ(output.sent, expected);
    auto numbers = deliveredNumbers();
    EXPECT_EQ(numbers.front(), pmNotesOff);
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), pmTempo), numbers.end());
    // No clock until the position crosses tick 960; then Start and a clock in one tick.
    output.sent.clear();
    tick(26); // tick 955
    EXPECT_EQ(countSent(0xFA), 0u);
    EXPECT_EQ(countSent(0xF8), 0u);
    tick(26); // tick 960: the quarter note and the note-on there
    ASSERT_GE(output.sent.size(), 2u);
    EXPECT_EQ(output.sent[0], 0xFAu);
    EXPECT_EQ(output.sent[1], 0xF8u);
    EXPECT_EQ(countSent(noteOn(0, 62, 100)), 1u);
    EXPECT_EQ(countSent(noteOn(0, 61, 100)), 0u);
    EXPECT_EQ(block.Pending.load(), 0);
}

TEST_F(TimerHandlerTest, ClockStartsAtOnceOnTheFirstEntryOrAtTheNextQuarterNote) {
    add(0, 0x90, 60, 100);
    add(100000, 0xB0, 7, 1);
    block.ClockState = csStartNow;
    block.Pending = 1;
    start();
    tick(0);
    ASSERT_GE(output.sent.size(), 2u);
    EXPECT_EQ(output.sent[0], 0xFAu);
    EXPECT_EQ(output.sent[1], 0xF8u);
    EXPECT_EQ(block.ClockState.load(), csIdle);

    // Resuming in the middle of a quarter note (tick 48 of 96): Start comes with tick 96.
    KestrilResetTimer();
    output.sent.clear();
    block.ClockState = csStartAtQuarter;
    block.Pending = 1;
    start(1, 250); // 250 ms: tick 48
    for (int i = 0; i < 16; ++i) {
        tick(20);
        const std::int32_t pos = block.PosTicks.load();
        if (pos < 96) {
            EXPECT_EQ(countSent(0xFA), 0u) << "at tick " << pos;
        }
    }
    ASSERT_EQ(countSent(0xFA), 1u);
    auto start = std::find(output.sent.begin(), output.sent.end(), 0xFAu);
    ASSERT_NE(start + 1, output.sent.end());
    EXPECT_EQ(*(start + 1), 0xF8u);
}

TEST_F(TimerHandlerTest, TempoEventTakesEffectOnTheNextTickWithoutAJump) {
    addTempo(96, 250000);
    add(100000, 0xB0, 7, 1);
    block.TempoFactor = 200.0; // double speed: the scaled tempo is half the written one
    block.Tempo = 1000000;
    start();
    tick(0);
    tick(2000); // 2000 ms at 1,000,000 µs per quarter: tick 192, the tempo event passed
    EXPECT_EQ(block.PosTicks.load(), 192);
    EXPECT_EQ(block.Tempo.load(), 1000000);
    EXPECT_EQ(block.NewTempo.load(), 250000);
    tick(10);
    EXPECT_EQ(block.Tempo.load(), 125000);
    EXPECT_EQ(block.NewTempo.load(), 0);
    const std::int32_t before = block.PosTicks.load();
    EXPECT_EQ(before, 193); // 2010 ms at the old tempo
    tick(500);              // half a second at the new scaled tempo: four quarters more
    EXPECT_EQ(block.PosTicks.load(), before + 4 * 96);
    auto messages = deliver();
    EXPECT_NE(std::find(messages.begin(), messages.end(), Posted{pmTempo, 0, 125000}),
              messages.end());
}

// A tempo change restarts the song time in whole milliseconds; the part below the millisecond
// (and below the tick) is carried, so the position a second later is that of the exact
// continuation. Rounded to whole milliseconds, it would be one tick off in both cases.
struct TempoChangeCase {
    std::int32_t fromTempo;
    std::int32_t eventTick;
    std::int32_t toTempo;
    std::int32_t passedAtMs; // the first tick at or after the event
    std::int32_t expectedTicks;
};

class TimerTempoRemainderTest : public TimerHandlerTest,
                                public ::testing::WithParamInterface<TempoChangeCase> {};

TEST_P(TimerTempoRemainderTest, PositionAfterATempoChangeKeepsTheSubMillisecondTime) {
    const TempoChangeCase& c = GetParam();
    block.Division = 960;
    block.Tempo = c.fromTempo;
    addTempo(c.eventTick, c.toTempo);
    add(0x7FFFFFFF, 0xB0, 7, 1);
    start();
    tick(DWORD(c.passedAtMs));
    ASSERT_EQ(block.NewTempo.load(), c.toTempo);
    tick(1); // applied here, from the position of this tick
    ASSERT_EQ(block.Tempo.load(), c.toTempo);
    tick(1000);
    EXPECT_EQ(block.PosTicks.load(), c.expectedTicks);
    EXPECT_EQ(block.Elapsed.load() + block.StartTime.load(),
              std::int32_t(clock.clock().now())); // StartTime stays whole milliseconds
}

INSTANTIATE_TEST_SUITE_P(Cases, TimerTempoRemainderTest,
                         ::testing::Values(
                             // 2 ticks a millisecond; applied at 5001 ms, tick 10002 (4584.25 ms at
                             // the new tempo), then 2181.82 ticks in 1000 ms: 12183.82
                             TempoChangeCase{480000, 10000, 440000, 5000, 12184},
                             // 2.18 ticks a millisecond; applied at 5001 ms, tick 10911.27 (5455.64
                             // ms at the new tempo), then 2000 ticks in 1000 ms: 12911.27
                             TempoChangeCase{440000, 10909, 480000, 5000, 12911}));

// What the timer hands on carries the moment the event is due by the file's tempo map, not the
// moment of the tick that sends it: tick 0 lies at StartTime, a set-tempo event changes the
// schedule at its own tick (the position follows one tick later), and what silences the
// output goes at once, after everything before it.
struct DueCase {
    const char* name;
    std::int32_t tick;  // the event's tick
    std::int64_t dueUs; // after the start, at D = 96 and 500,000 µs per quarter
};

TEST_F(TimerHandlerTest, EachEventCarriesTheMomentOfItsTickByTheTempoMap) {
    const std::vector<DueCase> cases{
        {"first tick", 0, 0},
        {"a quarter", 96, 500000},
        {"between ticks of the timer", 100, 520833},
        // The tempo event at 192 (1 s) halves the quarter to 250,000 µs: 2,604.17 µs a tick.
        {"just after the tempo event", 193, 1002604},
        {"a quarter after it", 288, 1250000},
    };
    for (const DueCase& c : cases) {
        if (c.tick == 193)
            addTempo(192, 250000);
        add(c.tick, 0x90, BYTE(c.tick % 128), 1);
    }
    add(100000, 0xB0, 7, 1);
    start();
    const std::int64_t startUs = std::int64_t(block.StartTime.load()) * 1000;
    tick(0);
    tick(1000); // 192 ticks: the first three notes
    tick(10);   // 194 at the old tempo: the tempo event and the note at 193 pass together
    tick(600);
    ASSERT_EQ(output.dues.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(output.dues[i].kind, platform::MidiDue::Kind::Scheduled) << cases[i].name;
        EXPECT_EQ(output.dues[i].timeUs - startUs, cases[i].dueUs) << cases[i].name;
        // Not on a timer's thread: only the allowance for the clock's step and the waking.
        EXPECT_EQ(output.dues[i].slackUs, 1500) << cases[i].name;
    }
    output.dues.clear();
    output.sent.clear();
    block.Playing = 0;
    tick(1);
    ASSERT_FALSE(output.dues.empty());
    for (const platform::MidiDue& due : output.dues) {
        EXPECT_EQ(due.kind, platform::MidiDue::Kind::Live);
        EXPECT_EQ(due.timeUs, std::int64_t(clock.clock().now()) * 1000);
    }
}

// A seek sets the position anew and the schedule with it: what follows is due from the moment
// the jump lands on. The timing clock goes at the moment of its tick.
TEST_F(TimerHandlerTest, AfterASeekEventsAreDueFromTheNewPositionAndClocksAtTheirTicks) {
    block.Division = 96;
    add(0, 0x90, 60, 1);
    add(960, 0x90, 61, 1);
    add(1008, 0x90, 62, 1);
    add(100000, 0xB0, 7, 1);
    block.ClockState = csStartNow;
    block.Pending = 1;
    start();
    const std::int64_t startUs = std::int64_t(block.StartTime.load()) * 1000;
    tick(0);
    ASSERT_GE(output.dues.size(), 3u); // the note, Start and the first clock
    for (const platform::MidiDue& due : output.dues)
        EXPECT_EQ(due.timeUs, startUs);
    tick(10); // 10 ms: tick 1.92, no clock yet (every 4 ticks)
    tick(11); // 21 ms: tick 4.03, clock 1 at tick 4 (20.83 ms)
    ASSERT_EQ(output.sent.back(), 0xF8u);
    EXPECT_EQ(output.dues.back().timeUs - startUs, 20833);
    // Jump to tick 960 (5 s) at 31 ms of playing (tick 6).
    output.dues.clear();
    output.sent.clear();
    block.SeekTicks = 960 - 6;
    block.SeekMs = 5000 - 31;
    block.SeekEntry = entry(1);
    block.NewTempo = 500000;
    block.Pending = 1;
    tick(10);
    const std::int64_t landedUs = std::int64_t(clock.clock().now()) * 1000;
    tick(250); // 48 ticks on: the note at 1008
    std::vector<std::int64_t> noteDues;
    for (std::size_t i = 0; i < output.sent.size(); ++i)
        if ((output.sent[i] & 0xF0) == 0x90 && (output.sent[i] >> 16) != 0)
            noteDues.push_back(output.dues[i].timeUs - landedUs);
    // 31 ms of playing plus the 4,969 ms of the jump: tick 960 lies at the landing moment.
    EXPECT_EQ(noteDues, (std::vector<std::int64_t>{0, 250000}));
}

TEST_F(TimerHandlerTest, RefusedShortMessageIsRetriedTwentyTimesThenSkipped) {
    add(0, 0x90, 60, 100);
    add(0, 0x90, 61, 100);
    add(100000, 0xB0, 7, 1);
    output.refuse = true;
    start();
    for (int i = 0; i < 20; ++i)
        tick(1);
    EXPECT_EQ(block.Current.load(), entry(0));
    auto numbers = deliveredNumbers();
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), pmShortFailed), 0);
    tick(1); // the 21st refusal: skipped, and the next event begins its own count
    EXPECT_EQ(block.Current.load(), entry(1));
    numbers = deliveredNumbers();
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), pmShortFailed), 1);
    output.refuse = false;
    tick(1);
    EXPECT_EQ(output.sent, (std::vector<DWORD>{noteOn(0, 61, 100)}));
    // The skipped note never sounded: a stop silences only the one that did.
    output.sent.clear();
    block.Playing = 0;
    tick(1);
    EXPECT_EQ(countSent(noteOn(0, 60, 0)), 0u);
    EXPECT_EQ(countSent(noteOn(0, 61, 0)), 1u);
}

TEST_F(TimerHandlerTest, RefusedSysExIsAnnouncedOnEveryTryAndSkippedAfterTwentyOne) {
    addSysEx(0, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
    add(100000, 0xB0, 7, 1);
    output.refuse = true;
    start();
    for (int i = 0; i < 21; ++i)
        tick(1);
    EXPECT_EQ(block.Current.load(), entry(1));
    auto numbers = deliveredNumbers();
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), pmSysExSent), 21);
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), pmLongFailed), 1);
    EXPECT_EQ(numbers.back(), pmLongFailed);
}

TEST_F(TimerHandlerTest, WithoutAnOutputTheListPlaysSilently) {
    block.MidiOut = 0;
    block.NotifyEvents = 1;
    add(0, 0x90, 60, 100);
    add(10, 0xFF, 0x2F);
    start();
    tick(0);
    tick(200);
    EXPECT_TRUE(output.sent.empty());
    auto numbers = deliveredNumbers();
    EXPECT_EQ(numbers, (std::vector<UINT>{pmShortSent, pmPosition, pmNotesOff, pmStopped}));
    // The table was cleared on the stop: a later stop with an output sends no stale note-off.
    block.MidiOut = kOut;
    start(1);
    block.Playing = 0;
    tick(1);
    EXPECT_EQ(output.sent.size(), 16u);
}

TEST_F(TimerHandlerTest, OverlappingTickUpdatesThePositionButLeavesTheEvents) {
    add(0, 0x90, 60, 100);
    add(0, 0x90, 61, 100);
    add(100000, 0xB0, 7, 1);
    start();
    output.reenter = [this] {
        tick(10);
        EXPECT_EQ(block.PosTicks.load(), 2); // steps 1-4 ran
    };
    tick(0);
    EXPECT_EQ(output.sent, (std::vector<DWORD>{noteOn(0, 60, 100), noteOn(0, 61, 100)}));
    EXPECT_EQ(block.Current.load(), entry(2));
}

} // namespace
