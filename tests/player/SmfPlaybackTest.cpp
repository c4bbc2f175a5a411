// The playback side of the MIDI file on the real multimedia timer, through the loopback device:
// every event once and in order, stop and resume, seeks, the tempo factor, loop and clock.

#include "PlayerTestSupport.h"
#include "support/MidiTestSupport.h"

#include "platform/mmsystem.h"

#include <gtest/gtest.h>

namespace {

using namespace player_test;
using testing_support::ScopedLoopback;

// The tests drive a TSMF through a loopback output and compare what the loopback heard, and what
// the callbacks recorded, with a list built from the song itself. attach() connects a song to the
// output and the counters, play() runs it until it has stopped, and settle() then waits for the
// output to finish. A test that needs another song has to assign it before attach(), since the
// callbacks are set on the TSMF object itself.
class SmfPlaybackTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without an open
    // output.
    void SetUp() override { ASSERT_EQ(midiOutOpen(&out, 0, nullptr, 0, 0), MMSYSERR_NOERROR); }
    void TearDown() override {
        song.reset(); // stops and waits before the output goes
        midiOutClose(out);
    }
    void attach(TSMF& smf) {
        smf.SetMidiOut(out);
        smf.SetPeriod(1);
        smf.OnStop = [this](TSMF&) { ++stops; };
        smf.OnNotesOff = [this](TSMF&) { ++notesOff; };
        smf.OnPosition = [this](TSMF&, std::int32_t ms, std::int32_t ticks) {
            positions.push_back({ms, ticks});
        };
        smf.OnSysEx = [this](TSMF&, const BYTE* data, WORD length) {
            sysex.emplace_back(data, data + length);
        };
        smf.SetOnMidiEvent([this](TSMF&, BYTE, BYTE, BYTE) { ++shortEvents; });
    }
    // The ASSERT returns from this helper alone, so after a timeout the calling test still goes on
    // to its own checks.
    void play() {
        song->Play();
        ASSERT_TRUE(waitReal([&] { return song->Stopped(); }, 10000)) << "the song did not end";
    }
    // The loopback has heard everything the output worker was given.
    void settle() {
        // A song can be stopped while its last messages are still on their way out, so a
        // comparison of complete lists needs this wait as well as the one for Stopped().
        ASSERT_TRUE(waitReal([&] { return platform::outputPlayedAll(out); }));
    }

    ScopedLoopback loop;
    HMIDIOUT out = 0;
    // Declared before the counters and lists, so by member order it would be destroyed after them.
    // The reset in TearDown ends it while the targets of its callbacks still exist.
    std::unique_ptr<TSMF> song = makeDenseSong();
    int stops = 0;
    int notesOff = 0;
    int shortEvents = 0;
    // Milliseconds first, ticks second.
    std::vector<std::pair<std::int32_t, std::int32_t>> positions;
    std::vector<Message> sysex;
};

TEST_F(SmfPlaybackTest, EveryEventArrivesOnceInOrderWithItsBytesThenTheStop) {
    attach(*song);
    const auto expected = songMessages(*song);
    play();
    settle();
    // The controller resets follow the last event of a finished song. They are compared here,
    // whereas later tests strip them with withoutSilencing().
    auto wanted = expected;
    for (const Message& m : controllerResets())
        wanted.push_back(m);
    EXPECT_EQ(sentMessages(*loop), wanted);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(notesOff, 1);
    EXPECT_EQ(song->SysExCount(), 6u);
    EXPECT_EQ(sysex.size(), 6u);
    EXPECT_EQ(sysex.front(), (Message{0xF0, 0x43, 0x10, 0x4B, 0x00, 0x00, 0x01, 0xF7}));
    // The expected list holds SysEx and short messages together. The six SysEx go to OnSysEx, so a
    // list of 100 would mean 94 calls for short events.
    EXPECT_EQ(std::size_t(shortEvents), expected.size() - 6);
    EXPECT_FALSE(positions.empty());
    EXPECT_TRUE(song->IsAtEnd());
    EXPECT_FALSE(song->IsPlaying());
}

TEST_F(SmfPlaybackTest, PlayAtTheEndStartsAgainFromTheFirstEvent) {
    attach(*song);
    const auto expected = songMessages(*song);
    play();
    settle();
    // The loopback keeps what it heard, so without this the second run would be compared together
    // with the first. The stop counter is not reset, hence 2 at the end.
    loop->clearSent();
    play();
    settle();
    EXPECT_EQ(withoutSilencing(sentMessages(*loop)), expected);
    EXPECT_EQ(stops, 2);
}

TEST_F(SmfPlaybackTest, StopResumesWhereItStoppedAndASecondStopRewinds) {
    song = makeDenseSong(400, 300); // several seconds
    attach(*song);
    const auto expected = songMessages(*song);
    song->Play();
    // Waiting for 60 messages puts the stop in the middle of the music, where the position is past
    // 0 and notes can be sounding.
    ASSERT_TRUE(loop->waitSent(60, 5000));
    song->StopPlaying();
    ASSERT_TRUE(waitReal([&] { return song->Stopped(); }));
    settle();
    const auto first = sentMessages(*loop);
    EXPECT_EQ(soundingNotes(first), 0) << "a note was left sounding by the stop";
    const std::int32_t stoppedAt = song->GetPosTicks();
    EXPECT_GT(stoppedAt, 0);
    EXPECT_FALSE(song->IsAtEnd());

    loop->clearSent();
    play();
    settle();
    // The stop adds silencing messages between the two halves. With those removed, the halves
    // joined must equal one uninterrupted run, which shows a repeated event as well as a lost one.
    auto both = withoutSilencing(first);
    for (const Message& m : withoutSilencing(sentMessages(*loop)))
        both.push_back(m);
    EXPECT_EQ(both, expected) << "resuming repeated or lost events";

    // Cleared so that the last entry can only come from the stop below. That stop reports its
    // position before it returns, so no wait is needed.
    positions.clear();
    song->StopPlaying(); // stopped already: back to the start
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), (std::pair<std::int32_t, std::int32_t>{0, 0}));
    EXPECT_EQ(song->GetPosTicks(), 0);
}

TEST_F(SmfPlaybackTest, SeeksBeyondTheEndsStopAtTheEnds) {
    attach(*song);
    const std::int32_t length = song->GetLengthTicks();
    // Seek() clamps to the song: length + 1000 lands on length, and -50 lands on 0. On a stopped
    // song the position is reported before the call returns.
    song->Seek(length + 1000);
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back().second, length);
    EXPECT_EQ(positions.back().first, song->TicksToMsScaled(length));
    EXPECT_TRUE(song->IsAtEnd());
    song->Seek(-50);
    EXPECT_EQ(positions.back(), (std::pair<std::int32_t, std::int32_t>{0, 0}));
    EXPECT_FALSE(song->IsAtEnd());
}

TEST_F(SmfPlaybackTest, SeekWhileStoppedWaitsForPlayAndSkipsTheEventsBefore) {
    attach(*song);
    const auto all = songMessages(*song);
    const std::int32_t target = song->GetLengthTicks() / 2;
    song->Seek(target);
    EXPECT_TRUE(loop->sent().empty());
    play();
    settle();
    std::vector<Message> expected;
    // Builds the expected list from the events at or after the target, so one exactly on the
    // target still counts. Statuses 0x80 to 0xF0 are kept, which leaves out meta events (0xFF).
    for (PTrackEvent e = song->FindFirst(emAll, 16); e; e = song->FindNext(emAll, 16)) {
        if (e->Time < target || e->Status < 0x80 || e->Status > 0xF0 ||
            (e->Status > 0xEF && e->Status != 0xF0))
            continue;
        Message m = e->Status == 0xF0 ? Message(e->DataPtr, e->DataPtr + e->Length)
                                      : Message{e->Status, e->Data1};
        if (e->Status < 0xF0 && !hasOneDataByte(e->Status))
            m.push_back(e->Data2);
        expected.push_back(m);
    }
    // If no event lay before the target, a seek that did nothing would pass the comparison too.
    ASSERT_LT(expected.size(), all.size());
    EXPECT_EQ(withoutSilencing(sentMessages(*loop)), expected);
}

TEST_F(SmfPlaybackTest, RefusedTempoFactorsChangeNothing) {
    attach(*song);
    // Zero, a negative value, 1000 and 1500 are out of range, while 100 is the factor already in
    // force. None of them may leave a request in the block or report a position.
    for (double factor : {0.0, -5.0, 1000.0, 1500.0, 100.0}) {
        positions.clear();
        song->SetTempoFactor(factor);
        EXPECT_EQ(song->GetTempoFactor(), 100.0) << factor;
        EXPECT_EQ(song->Block().Pending.load(), 0) << factor;
        EXPECT_EQ(song->Block().NewTempo.load(), 0) << factor;
        EXPECT_TRUE(positions.empty()) << factor;
    }
}

TEST_F(SmfPlaybackTest, TempoFactorWhilePlayingContinuesWithoutAJump) {
    platform::ScopedManualClock clock(50000);
    song = std::make_unique<TSMF>(1, 480);
    auto track = std::make_unique<TTrack>();
    track->AddTempo(0, 120);
    // This distant note keeps the song running: at 480 ticks per quarter and 120 beats per minute,
    // tick 100000 is about 104 seconds in.
    track->AddShortMsg(100000, 0x90, 60, 1);
    song->AddTrack(std::move(track));
    attach(*song);
    song->Play();
    const PlayerBlock& block = song->Block();
    // The tempo must be in force before the clock moves, or the 300 ms could be counted
    // differently. At 500000 µs per quarter they give 300000 * 480 / 500000 = 288 ticks.
    ASSERT_TRUE(
        waitReal([&] { return block.Tempo.load() == 500000 && block.Pending.load() == 0; }));
    clock.clock().advance(300);
    ASSERT_TRUE(waitReal([&] { return block.PosTicks.load() == 288; })) << block.PosTicks.load();

    // Factor 200 halves the quarter to 250000 µs. The 288 ticks then stand for 150 ms instead of
    // 300, so ClockOrigin has to move 150 ms later for the position to stay.
    song->SetTempoFactor(200);
    ASSERT_TRUE(waitReal([&] { return block.Tempo.load() == 250000; }));
    EXPECT_EQ(block.PosTicks.load(), 288) << "the position jumped";
    // The played time now counts from the scaled time of the position.
    EXPECT_EQ(std::int32_t(timeGetTime()) - block.ClockOrigin.load(), song->TicksToMsScaled(288));
    clock.clock().advance(100); // twice as fast: 192 ticks
    EXPECT_TRUE(waitReal([&] { return block.PosTicks.load() == 288 + 192; }))
        << block.PosTicks.load();
    // The manual clock is destroyed at the end of this body, before TearDown drops the song, so
    // playback has to end here.
    song->StopAndWait();
    EXPECT_TRUE(song->Stopped());
}

TEST_F(SmfPlaybackTest, LoopPlaysAgainFromTheStartUntilStopped) {
    attach(*song);
    song->SetLoop(true);
    const auto expected = songMessages(*song);
    song->Play();
    // The stop may land in a third pass, so the slices below compare the first two and ignore what
    // follows.
    ASSERT_TRUE(waitReal(
        [&] { return withoutSilencing(sentMessages(*loop)).size() >= 2 * expected.size(); },
        10000));
    EXPECT_EQ(stops, 0) << "the loop reported a stop";
    song->StopPlaying();
    ASSERT_TRUE(waitReal([&] { return song->Stopped(); }));
    settle();
    EXPECT_EQ(stops, 1);
    const auto sent = withoutSilencing(sentMessages(*loop));
    ASSERT_GE(sent.size(), 2 * expected.size());
    EXPECT_EQ(std::vector<Message>(sent.begin(), sent.begin() + long(expected.size())), expected);
    EXPECT_EQ(std::vector<Message>(sent.begin() + long(expected.size()),
                                   sent.begin() + long(2 * expected.size())),
              expected);
    EXPECT_EQ(soundingNotes(sentMessages(*loop)), 0);
}

TEST_F(SmfPlaybackTest, ClockStartsWithTheFirstTickAndStopsWithTheSong) {
    attach(*song);
    song->SetSendClock(true);
    play();
    settle();
    const auto sent = sentMessages(*loop);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], Message{0xFA});
    EXPECT_EQ(sent[1], Message{0xF8});
    EXPECT_EQ(sent.back(), Message{0xFC});
    // MIDI has 24 clocks to the quarter, so 960 ticks would give about 240 of them.
    const auto clocks = std::count(sent.begin(), sent.end(), Message{0xF8});
    // 96 ticks per quarter, 4 ticks per clock, over the whole song (give or take the last tick).
    EXPECT_NEAR(double(clocks), song->GetLengthTicks() / 4.0, 3.0);
}

TEST_F(SmfPlaybackTest, SeeksAndStopsWhilePlayingNeverLeaveANoteSounding) {
    song = makeDenseSong(400, 300);
    attach(*song);
    const std::int32_t length = song->GetLengthTicks();
    // Each round stops once, so the next Play() resumes instead of starting over. The loopback is
    // not cleared, so the awaited total grows: 20, 40, 60, 80.
    for (int round = 0; round < 4; ++round) {
        song->Play();
        ASSERT_TRUE(loop->waitSent(std::size_t(20 * (round + 1)), 5000));
        song->Seek(round % 2 ? length / 3 : length / 5);
        // Gives the song time to play on from the new place, so the stop can meet notes begun
        // after the seek.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        song->StopPlaying();
        ASSERT_TRUE(waitReal([&] { return song->Stopped(); }));
        settle();
        EXPECT_EQ(soundingNotes(sentMessages(*loop)), 0) << "round " << round;
    }
}

// A device that has no room holds everything back while the song plays on: the timer's
// messages wait in the port, in order. A stop then still silences every note that sounds,
// and once the device takes messages again, all of them arrive: the song up to the stop, then
// the silencing.
TEST_F(SmfPlaybackTest, AStopWhileTheDeviceIsFullSilencesEverySoundingNote) {
    song = makeDenseSong(400, 300);
    attach(*song);
    const auto expected = songMessages(*song);
    song->Play();
    ASSERT_TRUE(loop->waitSent(20, 5000));
    loop->failSends(MIDIERR_NOTREADY);
    ASSERT_TRUE(waitReal([&] { return loop->refusedSends() > 0; }));
    // The position moves on while nothing reaches the device.
    const std::int32_t refusedAt = song->GetPosTicks();
    ASSERT_TRUE(waitReal([&] { return song->GetPosTicks() > refusedAt + 20; }));
    song->StopPlaying();
    ASSERT_TRUE(waitReal([&] { return song->Stopped(); }));
    loop->failSends(0);
    settle();
    const auto heard = sentMessages(*loop);
    EXPECT_EQ(soundingNotes(heard), 0);
    // The song's messages in order, none missing, before the stop's.
    const auto played = withoutSilencing(heard);
    ASSERT_LE(played.size(), expected.size());
    EXPECT_EQ(played, std::vector<Message>(expected.begin(),
                                           expected.begin() + std::ptrdiff_t(played.size())));
    EXPECT_GT(played.size(), 20u);
    const auto resets = controllerResets();
    EXPECT_EQ(std::vector<Message>(heard.end() - std::ptrdiff_t(resets.size()), heard.end()),
              resets);
}

TEST_F(SmfPlaybackTest, ChangingTheTracksWhilePlayingStopsFirst) {
    song = makeDenseSong(400, 300);
    attach(*song);
    song->Play();
    ASSERT_TRUE(loop->waitSent(20, 5000));
    // ReplaceTrack() returns with the song already stopped, so the checks after it need no wait.
    ASSERT_TRUE(song->ReplaceTrack(1, std::make_unique<TTrack>()));
    EXPECT_FALSE(song->IsPlaying());
    EXPECT_TRUE(song->Stopped());
    song->Play();
    // One message more than before shows that playback has resumed, so MergeAllTracks() meets a
    // running song.
    ASSERT_TRUE(loop->waitSent(sentMessages(*loop).size() + 1, 5000));
    song->MergeAllTracks();
    EXPECT_FALSE(song->IsPlaying());
    settle();
    EXPECT_EQ(soundingNotes(sentMessages(*loop)), 0);
    // One stop for each of the two edits, as the test never stops the song itself.
    EXPECT_EQ(stops, 2);
}

} // namespace
