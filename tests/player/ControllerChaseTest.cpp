// Controller chase: the state in force at a position, worked out from the song's events before
// it, and sent after a seek before the song plays on, on the real timer through the loopback.

#include "PlayerTestSupport.h"
#include "support/MidiTestSupport.h"

#include "platform/mmsystem.h"
#include "smf/ControllerChase.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace player_test;
using testing_support::ScopedLoopback;

// The values are given by position, so they depend on the member order of TTrackEvent. Messages
// with one data byte, such as 0xC0 and 0xD0, leave d2 at 0.
TTrackEvent shortEvent(BYTE status, BYTE d1, BYTE d2 = 0) {
    return TTrackEvent{nullptr, 0, status, d1, d2, 0, nullptr};
}

TEST(ControllerChaseTest, TheStateInForceComesOutInItsOrder) {
    std::vector<BYTE> volume1{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x09, 100, 0xF7};
    // This differs from volume1 in the third byte, 0x13 against 0x10, and in the value, but has
    // the same address 60 00 09. The expected list holds this one alone, so a later message
    // replaces an earlier one by address, whatever the third byte.
    std::vector<BYTE> volume2{0xF0, 0x43, 0x13, 0x4B, 0x60, 0x00, 0x09, 50, 0xF7};
    std::vector<BYTE> gmOn{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // The event points into the vector and holds no copy, so the vectors must outlive the loop
    // that hands the events over.
    auto sysEx = [](std::vector<BYTE>& bytes) {
        return TTrackEvent{nullptr, 0, 0xF0, 0, 0, std::uint32_t(bytes.size()), bytes.data()};
    };
    smf::ControllerChase chase;
    for (const TTrackEvent& e : {
             shortEvent(0x92, 60, 100), // a note only marks channel 3 as used
             shortEvent(0xB0, 7, 100), shortEvent(0xC0, 5), shortEvent(0xB0, 0, 63),
             shortEvent(0xB0, 32, 65), sysEx(volume1), sysEx(gmOn),
             shortEvent(0xB0, 7, 90),  // the later value counts
             shortEvent(0xB0, 6, 12),  // data entry is not chased
             shortEvent(0xB0, 123, 0), // nor a channel mode message
             shortEvent(0xE0, 0, 0x50), shortEvent(0xD0, 30), sysEx(volume2),
             TTrackEvent{nullptr, 0, 0xFF, 0x51, 0, 0, nullptr}, // meta: passed over
         })
        chase.Take(e);
    // SysEx goes first, then channel after channel: bank (controllers 0 and 32), program, other
    // controllers, bend, pressure. The program came in before the bank above, yet goes out after
    // it, because a MIDI program change picks from the bank selected before it.
    const std::vector<Message> expected{
        gmOn,          volume2, // by the order of their last message
        {0xB0, 0, 63}, {0xB0, 32, 65}, {0xC0, 5}, {0xB0, 7, 90}, {0xE0, 0, 0x50},
        {0xD0, 30},    {0xE2, 0, 64},  {0xD2, 0}, // centre and none for a channel that only played
                                                  // notes
    };
    EXPECT_EQ(chase.Messages(), expected);
    // Without events not even the centre and zero defaults come out; a channel must have been used
    // to get them.
    EXPECT_TRUE(smf::ControllerChase().Messages().empty());
}

// Two channels with bank, program, controllers, bend, pressure and SysEx set-up changing
// along the song, and notes on channel 1 at ticks 100, 300 and 500.
std::unique_ptr<TSMF> makeSetUpSong() {
    // At 96 ticks a beat and 600 beats a minute a beat lasts 100 ms and a tick about 1.04 ms, so
    // the whole song up to tick 510 plays in a little over half a second of real time.
    auto smf = std::make_unique<TSMF>(1, 96);
    auto conductor = std::make_unique<TTrack>();
    conductor->AddTempo(0, 600);
    smf->AddTrack(std::move(conductor));
    auto track = std::make_unique<TTrack>();
    const std::array<BYTE, 9> volume100{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x09, 100, 0xF7};
    const std::array<BYTE, 9> volume50{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x09, 50, 0xF7};
    const std::array<BYTE, 6> gmOn{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    struct At {
        std::int32_t time;
        std::vector<BYTE> bytes;
    };
    // Times are absolute and must not go down, since the loop below turns them into deltas.
    // Entries with the same time keep their order here.
    const std::vector<At> events{
        {0, {0xB0, 0, 63}},
        {0, {0xB0, 32, 65}},
        {0, {0xC0, 5}},
        {0, {0xB0, 7, 100}},
        {0, {0xC1, 10}},
        {0, {0xE1, 100, 64}},
        {10, {volume100.begin(), volume100.end()}},
        {20, {gmOn.begin(), gmOn.end()}},
        {100, {0x90, 60, 100}},
        {110, {0x80, 60, 0}},
        {200, {volume50.begin(), volume50.end()}},
        {250, {0xB0, 7, 80}},
        {250, {0xC0, 6}},
        {250, {0xD1, 30}},
        {300, {0x90, 62, 100}},
        {310, {0x80, 62, 0}},
        {450, {0xB0, 1, 64}},
        {450, {0xB0, 7, 60}},
        {500, {0x90, 64, 100}},
        {510, {0x80, 64, 0}},
    };
    std::int32_t last = 0;
    for (const At& e : events) {
        // The track takes the distance from the event before: the note-off at 110 and the SysEx at
        // 200 give a delta of 90, and equal times give 0.
        const std::int32_t delta = e.time - last;
        last = e.time;
        // SysEx is handed over whole, with its 0xF0 and 0xF7. Program changes and channel pressure
        // have two bytes in the list, so their missing third byte becomes 0 instead of being read
        // past the end.
        if (e.bytes[0] == 0xF0)
            track->AddSysEx(delta, e.bytes.data(), std::uint32_t(e.bytes.size()));
        else
            track->AddShortMsg(delta, e.bytes[0], e.bytes[1], e.bytes.size() > 2 ? e.bytes[2] : 0);
    }
    smf->AddTrack(std::move(track));
    return smf;
}

class ControllerChasePlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(midiOutOpen(&out, 0, nullptr, 0, 0), MMSYSERR_NOERROR);
        song->SetMidiOut(out);
        song->SetPeriod(1);
    }
    void TearDown() override {
        // The song was given the output handle, so it has to be gone before the handle is closed.
        song.reset();
        midiOutClose(out);
    }
    // What the loopback heard from a play after a seek to `target`, up to the first note-on.
    std::vector<Message> beforeFirstNote(std::int32_t target) {
        // What earlier seeks in the same test sent must not be taken for this run's messages.
        loop->clearSent();
        song->Seek(target);
        song->Play();
        EXPECT_TRUE(waitReal([&] { return song->Stopped(); }, 10000));
        // A stopped song does not mean that the device has put out what was queued, so the record
        // is read after both waits.
        EXPECT_TRUE(waitReal([&] { return platform::outputPlayedAll(out); }));
        std::vector<Message> heard;
        for (const Message& m : withoutSilencing(sentMessages(*loop))) {
            // A note-on with velocity 0 is a note-off in MIDI and does not end the search.
            if ((m[0] & 0xF0) == 0x90 && m.size() == 3 && m[2] > 0)
                return heard;
            heard.push_back(m);
        }
        // The test is marked as failed, but what was heard is still returned so that the
        // comparison can print it.
        ADD_FAILURE() << "no note after the seek to " << target;
        return heard;
    }

    // The loopback comes first so that it is in place before SetUp opens the device and is taken
    // down after the other members.
    ScopedLoopback loop;
    HMIDIOUT out = 0;
    std::unique_ptr<TSMF> song = makeSetUpSong();
};

TEST_F(ControllerChasePlayTest, AfterEachSeekTheStateInForceGoesOutBeforeTheNextNote) {
    song->SetChase(true);
    const Message volume100{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x09, 100, 0xF7};
    const Message volume50{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x09, 50, 0xF7};
    const Message gmOn{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const Message bend1{0xE1, 100, 64}, centre0{0xE0, 0, 64};
    struct Row {
        std::int32_t target;
        std::vector<Message> heard; // the chase, then the song's own events up to the note
    };
    // In the row for 480, controller 7 is 60 because the value at tick 450 replaces 100 and 80,
    // and volume50 from tick 200 follows gmOn from tick 20. At 150 the only volume SysEx so far is
    // the one from tick 10, so it stands before gmOn. The first channel has no bend or pressure of
    // its own and gets centre and 0.
    const std::vector<Row> rows{
        {480,
         {gmOn,
          volume50,
          {0xB0, 0, 63},
          {0xB0, 32, 65},
          {0xC0, 6},
          {0xB0, 1, 64},
          {0xB0, 7, 60},
          centre0,
          {0xD0, 0},
          {0xC1, 10},
          bend1,
          {0xD1, 30}}},
        {150,
         {volume100,
          gmOn,
          {0xB0, 0, 63},
          {0xB0, 32, 65},
          {0xC0, 5},
          {0xB0, 7, 100},
          centre0,
          {0xD0, 0},
          {0xC1, 10},
          bend1,
          {0xD1, 0},
          // the song goes on from 150: tick 200 and 250 before the note at 300
          volume50,
          {0xB0, 7, 80},
          {0xC0, 6},
          {0xD1, 30}}},
        {260,
         {gmOn,
          volume50,
          {0xB0, 0, 63},
          {0xB0, 32, 65},
          {0xC0, 6},
          {0xB0, 7, 80},
          centre0,
          {0xD0, 0},
          {0xC1, 10},
          bend1,
          {0xD1, 30}}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(beforeFirstNote(row.target), row.heard) << "seek to " << row.target;
}

TEST_F(ControllerChasePlayTest, WithoutTheOptionASeekSendsOnlyTheSongFromThere) {
    EXPECT_FALSE(song->Chase());
    // Nothing lies between 260 and the note at 300. From 150 the events at 200 and 250 come first,
    // and they go out as the song has them, without any defaults added.
    EXPECT_EQ(beforeFirstNote(260), std::vector<Message>{});
    EXPECT_EQ(beforeFirstNote(150),
              (std::vector<Message>{{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x09, 50, 0xF7},
                                    {0xB0, 7, 80},
                                    {0xC0, 6},
                                    {0xD1, 30}}));
}

} // namespace

namespace {

TEST_F(ControllerChasePlayTest, ASeekWhilePlayingSendsTheChaseBeforeTheNextNote) {
    song->SetChase(true);
    song->Play();
    // Past tick 120 the set-up and the first note, which ends at 110, have been played, so the
    // seek jumps forward from a song in full run.
    ASSERT_TRUE(waitReal([&] { return song->GetPosTicks() > 120; }));
    song->Seek(480);
    ASSERT_TRUE(waitReal([&] { return song->Stopped(); }, 10000));
    ASSERT_TRUE(waitReal([&] { return platform::outputPlayedAll(out); }));
    // The song's own GM On lies at tick 20, before the seek; the last one heard is the chase's.
    const std::vector<Message> heard = withoutSilencing(sentMessages(*loop));
    const Message gmOn{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // The record also holds the play from the start, so the search runs backwards to find the last
    // GM On.
    const auto chase = std::find(heard.rbegin(), heard.rend(), gmOn);
    ASSERT_NE(chase, heard.rend());
    std::vector<Message> fromChase;
    // The base of a reverse iterator points one element behind the one found, so one step back
    // gives the GM On itself. From there the messages are collected in playing order up to the
    // note at tick 500.
    for (auto it = chase.base() - 1; it != heard.end(); ++it) {
        if ((*it)[0] == 0x90 && (*it)[2] > 0)
            break;
        fromChase.push_back(*it);
    }
    const std::vector<Message> expected{gmOn,
                                        {0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x09, 50, 0xF7},
                                        {0xB0, 0, 63},
                                        {0xB0, 32, 65},
                                        {0xC0, 6},
                                        {0xB0, 1, 64},
                                        {0xB0, 7, 60},
                                        {0xE0, 0, 64},
                                        {0xD0, 0},
                                        {0xC1, 10},
                                        {0xE1, 100, 64},
                                        {0xD1, 30}};
    EXPECT_EQ(fromChase, expected);
    EXPECT_EQ(heard.back(), (Message{0x80, 64, 0})) << "the song went on to its last note";
}

} // namespace
