// The player's control logic on the real timer and the loopback device: loading, the recorder
// and its merge, virtual play, the tempo factor controls, loop, and stops that leave no note.

#include "PlayerTestSupport.h"
#include "support/MidiTestSupport.h"

#include "platform/Error.h"
#include "platform/mmsystem.h"
#include "player/PlayerControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace player_test;
using testing_support::ScopedLoopback;

// Takes the place of the player's window and notes what the player tells it, so that tests can
// check the calls and their order. The field keep is the answer it gives when asked whether to
// keep a recording.
struct RecordingView : PlayerView {
    std::vector<std::string> status;
    std::vector<std::string> errors;
    std::vector<std::string> offeredSaves;
    std::vector<std::string> fileNames;
    std::vector<std::pair<int, int>> marks; // key, velocity
    std::vector<int> pitch, modulation, foot;
    int keepQuestions = 0;
    bool keep = true;
    int stops = 0;
    int clears = 0;
    int loaded = 0;

    void ShowStatus(const std::string& text) override { status.push_back(text); }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void FileNameChanged(const std::string& name) override { fileNames.push_back(name); }
    void FileLoaded(const std::string&) override { ++loaded; }
    void PlayStopped() override { ++stops; }
    bool AskKeepRecording() override {
        ++keepQuestions;
        return keep;
    }
    void OfferToSave(const std::string& name) override { offeredSaves.push_back(name); }
    void ClearIncomingNotes() override { ++clears; }
    void MarkIncoming(BYTE key, BYTE velocity) override { marks.push_back({key, velocity}); }
    void MovePitchLever(int v) override { pitch.push_back(v); }
    void MoveModulationLever(int v) override { modulation.push_back(v); }
    void MoveFootLever(int v) override { foot.push_back(v); }
};

Message operator+(Message a, const Message& b) {
    // The first message is taken by value, so appending to it leaves the caller's message as it
    // was.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string saveSong(TSMF& smf, const std::string& name) {
    // The name stays visible to the tests, since the player's status text and its offer to save
    // use it. A file of the same name from an earlier test is overwritten.
    const auto path = std::filesystem::path(::testing::TempDir()) / name;
    smf.SaveToFile(path.string());
    return path.string();
}

class PlayerControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(midiOutOpen(&out, 0, nullptr, 0, 0), MMSYSERR_NOERROR);
        player.SetMidiOut(out);
        player.SetAccuracy(1);
    }
    void TearDown() override {
        // The player was given the output handle, so it closes its file before the device goes.
        player.Close();
        midiOutClose(out);
    }
    void loadDense(int notes = 60, double bpm = 600) {
        // A failed assertion in this helper leaves the helper alone; the test that called it runs
        // on.
        auto song = makeDenseSong(notes, bpm);
        ASSERT_TRUE(player.Load(saveSong(*song, "dense.mid"))) << view.status.back();
    }
    bool waitStopped() {
        // Without a file this stays false, so the wait runs out after 10 seconds and the test
        // fails instead of reading a null pointer.
        return waitReal([&] { return player.SMF() && player.SMF()->Stopped(); }, 10000);
    }
    void settle() {
        ASSERT_TRUE(waitReal([&] { return platform::outputPlayedAll(out); }));
    }
    // Records `messages` while the song plays, then stops.
    void record(const std::vector<Message>& messages) {
        // Recording also starts the song, since no play call is needed for the position to move.
        // The song must be long enough to be still running when the last message has been handed
        // over.
        player.RecordPressed();
        ASSERT_TRUE(player.IsRecording());
        for (const Message& m : messages) {
            // Messages wait until the song has left tick 0, so that they are recorded while it
            // runs.
            ASSERT_TRUE(waitReal([&] { return player.SMF()->GetPosTicks() > 0; }));
            if (m[0] == 0xF0)
                player.RecordSysEx(m.data(), WORD(m.size()));
            else
                player.RecordShort(m[0], m[1], m.size() > 2 ? m[2] : 0);
            // The pause keeps the messages apart in time.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        player.StopClicked();
        // After this wait the question about keeping the recording has been asked and the answer
        // carried out, so callers check the tracks right away.
        ASSERT_TRUE(waitStopped());
    }
    // Gives a track in a form that can be compared: the track name as FF 03 and its text, SysEx
    // whole, the rest as three bytes. A program change therefore shows a third byte from its
    // event, and other meta events appear without their data.
    static std::vector<Message> trackMessages(const TTrack& track) {
        std::vector<Message> messages;
        for (PTrackEvent e = track.Head(); e && !isEndOfTrack(*e); e = e->Next) {
            if (e->Status == 0xFF && e->Data1 == 3)
                messages.push_back(Message{0xFF, 3} + Message(e->DataPtr, e->DataPtr + e->Length));
            else if (e->Status == 0xF0)
                messages.emplace_back(e->DataPtr, e->DataPtr + e->Length);
            else
                messages.push_back({e->Status, e->Data1, e->Data2});
        }
        return messages;
    }

    // The order matters: the loopback is there before the device is opened, and the player holds a
    // reference to the view, so the view is built before it and destroyed after it.
    ScopedLoopback loop;
    HMIDIOUT out = 0;
    RecordingView view;
    PlayerControl player{view};
};

TEST_F(PlayerControlTest, LoadReportsSuccessAndTheFileLoadedHookMayComplain) {
    int hookCalls = 0;
    player.OnFileLoaded = [&](TSMF& smf) {
        ++hookCalls;
        EXPECT_EQ(smf.TrackCount(), 3);
        // An error thrown by the hook is shown to the user but does not undo the load: Load still
        // returns true and the last status reports success.
        throw platform::Error("Not a CS1x file");
    };
    loadDense();
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(view.errors, (std::vector<std::string>{"Not a CS1x file"}));
    ASSERT_GE(view.status.size(), 2u);
    EXPECT_EQ(view.status.front(), "Loading Midifile...");
    EXPECT_EQ(view.status.back(), "Loaded dense.mid succesfully.");
    EXPECT_EQ(view.loaded, 1);
    // With tracks 0 to 2 in the file, 3 is the index the recording's track will get once it is
    // merged.
    EXPECT_EQ(player.RecordTarget(), 3);
    EXPECT_FALSE(player.HasUnsavedRecording());
}

TEST_F(PlayerControlTest, FailedLoadLeavesNoFileAndShowsTheMessage) {
    const auto path = std::filesystem::path(::testing::TempDir()) / "not-midi.mid";
    std::ofstream(path) << "this is no MIDI file at all";
    EXPECT_FALSE(player.Load(path.string()));
    // A failed load leaves the pointer null and the file name empty, and the calls below have to
    // cope with that.
    EXPECT_EQ(player.SMF(), nullptr);
    EXPECT_EQ(view.status.back(), "Error: File is no Standard Midi File");
    ASSERT_FALSE(view.fileNames.empty());
    EXPECT_EQ(view.fileNames.back(), "");
    EXPECT_EQ(view.loaded, 0);
    player.PlayPressed(); // nothing to play: nothing happens
    EXPECT_FALSE(player.IsRecording());
}

TEST_F(PlayerControlTest, RecordingsKeptTwiceAfterOneLoadGoIntoOneNamedTrack) {
    loadDense(400, 300);
    record({{0x90, 60, 100}, {0x80, 60, 0}});
    EXPECT_EQ(view.keepQuestions, 1);
    // The reference is used after both recordings, which works because they are merged into the
    // song already loaded and no new one is made.
    TSMF& smf = *player.SMF();
    ASSERT_EQ(smf.TrackCount(), 4);
    EXPECT_TRUE(player.HasUnsavedRecording());
    const Message name =
        Message{0xFF, 3} + Message{'b', 'y', ' ', 'L', 'o', 'r', 'i', 'm', 'b', 'e', 'l'};
    EXPECT_EQ(trackMessages(*smf.GetTrack(3)),
              (std::vector<Message>{name, {0x90, 60, 100}, {0x80, 60, 0}}));

    // The target track exists by now, so this recording must join it and must not bring a second
    // name event.
    record({{0xB0, 7, 90}, {0xF0, 0x43, 0x10, 0xF7}});
    EXPECT_EQ(view.keepQuestions, 2);
    ASSERT_EQ(smf.TrackCount(), 4) << "the second recording made a track of its own";
    const auto messages = trackMessages(*smf.GetTrack(3));
    EXPECT_EQ(std::count(messages.begin(), messages.end(), name), 1);
    // The name, two messages from the first recording and two from the second. Their order is left
    // open, because both ran from real time and may interleave.
    EXPECT_EQ(messages.size(), 5u);
    EXPECT_NE(std::find(messages.begin(), messages.end(), Message{0xF0, 0x43, 0x10, 0xF7}),
              messages.end());
    EXPECT_EQ(player.RecordTrack(), nullptr);

    // The merged play list plays the recording too, from the start.
    player.StopClicked();
    EXPECT_EQ(smf.GetPosTicks(), 0);
    player.PlayPressed();
    ASSERT_TRUE(waitStopped());
    settle();
    const auto sent = sentMessages(*loop);
    EXPECT_NE(std::find(sent.begin(), sent.end(), Message{0xB0, 7, 90}), sent.end());

    // Closing with a kept but unsaved recording offers to save it under the name it was loaded
    // from.
    player.Close();
    EXPECT_EQ(view.offeredSaves, (std::vector<std::string>{"dense.mid"}));
}

TEST_F(PlayerControlTest, EmptyOrRefusedRecordingIsDiscarded) {
    loadDense(200, 300);
    record({}); // nothing recorded: not asked
    EXPECT_EQ(view.keepQuestions, 0);
    EXPECT_EQ(player.SMF()->TrackCount(), 3);
    view.keep = false;
    // This time there is something to keep, so the question comes, but the answer no throws the
    // recording away. The file counts as unchanged and closing it offers nothing.
    record({{0x90, 61, 1}});
    EXPECT_EQ(view.keepQuestions, 1);
    EXPECT_EQ(player.SMF()->TrackCount(), 3);
    EXPECT_FALSE(player.HasUnsavedRecording());
    player.Close();
    EXPECT_TRUE(view.offeredSaves.empty());
}

TEST_F(PlayerControlTest, OnlyChannelMessagesAreRecordedAndOnlyWhileRecording) {
    loadDense(200, 300);
    // This comes before recording starts and must leave no trace in the track checked below.
    player.RecordShort(0x90, 60, 100); // not recording
    player.RecordPressed();
    ASSERT_TRUE(waitReal([&] { return player.SMF()->GetPosTicks() > 0; }));
    // 0xF8 and 0xFE are MIDI real-time messages without a channel, and both are dropped.
    player.RecordShort(0xF8, 0, 0);
    player.RecordShort(0xFE, 0, 0);
    player.RecordShort(0x91, 62, 70);
    player.StopClicked();
    ASSERT_TRUE(waitStopped());
    ASSERT_EQ(player.SMF()->TrackCount(), 4);
    const auto messages = trackMessages(*player.SMF()->GetTrack(3));
    // The track name and the one channel message that was accepted.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], (Message{0x91, 62, 70}));
}

TEST_F(PlayerControlTest, RecordingTurnsLoopOffUntilTheStop) {
    loadDense(200, 300);
    player.SetLoopBox(true);
    EXPECT_TRUE(player.SMF()->Loop());
    player.RecordPressed();
    EXPECT_FALSE(player.SMF()->Loop());
    // The box keeps the wish while the song stays unlooped, and the stop puts it into force again.
    player.SetLoopBox(true); // a click while recording leaves the recording unlooped
    EXPECT_FALSE(player.SMF()->Loop());
    player.StopClicked();
    ASSERT_TRUE(waitStopped());
    EXPECT_TRUE(player.SMF()->Loop());
    EXPECT_EQ(view.stops, 1);
}

// The channel counts from 0, so 2 is the channel of the 0x92 note in the test. The last field is
// the expected result.
struct VirtualCase {
    int channel;
    bool virtualPlay;
    bool allChannels;
    bool marked;
};

class VirtualPlayTest : public PlayerControlTest,
                        public ::testing::WithParamInterface<VirtualCase> {};

TEST_P(VirtualPlayTest, NoteOnChannelThreeMarksTheKeyOnlyForItsChannel) {
    const VirtualCase& c = GetParam();
    auto song = std::make_unique<TSMF>(0, 96);
    auto track = std::make_unique<TTrack>();
    track->AddTempo(0, 600);
    track->AddShortMsg(0, 0x92, 64, 99); // channel 3
    track->AddShortMsg(5, 0x82, 64, 0);
    song->AddTrack(std::move(track));
    ASSERT_TRUE(player.Load(saveSong(*song, "virtual.mid")));
    player.SetChannel(c.channel);
    player.SetVirtualPlay(c.virtualPlay);
    player.SetAllChannels(c.allChannels);
    player.PlayPressed();
    ASSERT_TRUE(waitStopped());
    if (c.marked)
        EXPECT_EQ(view.marks, (std::vector<std::pair<int, int>>{{64, 99}, {64, 0}}));
    else
        EXPECT_TRUE(view.marks.empty());
}

// The rows are the song's own channel, another one, another one with all channels on, and two with
// virtual play off. The last shows that all channels alone marks nothing.
INSTANTIATE_TEST_SUITE_P(Channels, VirtualPlayTest,
                         ::testing::Values(VirtualCase{2, true, false, true},
                                           VirtualCase{0, true, false, false},
                                           VirtualCase{0, true, true, true},
                                           VirtualCase{2, false, false, false},
                                           VirtualCase{5, false, true, false}));

TEST_F(PlayerControlTest, VirtualPlayMovesTheLeversAndHandsMessagesToTheHook) {
    auto song = std::make_unique<TSMF>(0, 96);
    auto track = std::make_unique<TTrack>();
    track->AddTempo(0, 600);
    // The high data byte counts 128 each: 0x60 * 128 is 12288, less the centre 8192 gives 4096,
    // and the lever is moved to -4096 because its direction is reversed.
    track->AddShortMsg(0, 0xE0, 0, 0x60); // bend up: 0x3000 - 0x2000
    track->AddShortMsg(1, 0xB0, 1, 27);   // modulation
    track->AddShortMsg(1, 0xB0, 16, 100); // foot controller
    track->AddShortMsg(1, 0xB0, 7, 100);  // volume: no lever
    song->AddTrack(std::move(track));
    ASSERT_TRUE(player.Load(saveSong(*song, "levers.mid")));
    player.SetVirtualPlay(true);
    player.PlayPressed();
    ASSERT_TRUE(waitStopped());
    EXPECT_EQ(view.pitch, (std::vector<int>{-(0x60 * 128 - 8192)}));
    // These levers are reversed as well, by taking the value from 127: modulation 27 puts its
    // lever at 100, and foot controller 100 puts its lever at 27.
    EXPECT_EQ(view.modulation, (std::vector<int>{100}));
    EXPECT_EQ(view.foot, (std::vector<int>{27}));

    // With a hook attached the controllers go to it instead of the levers.
    view.modulation.clear();
    std::vector<Message> hooked;
    player.OnMidiEvent = [&](BYTE s, BYTE d1, BYTE d2) { hooked.push_back({s, d1, d2}); };
    player.PlayPressed();
    ASSERT_TRUE(waitStopped());
    EXPECT_TRUE(view.modulation.empty());
    // The hook gets all four messages, the bend and the volume included. It also shows that
    // playing after the end begins again at the start.
    EXPECT_EQ(hooked.size(), 4u);
}

TEST_F(PlayerControlTest, TempoFactorControlsKeepTheFactorWithinItsRange) {
    // Before any file the factor is kept for the file to come.
    EXPECT_EQ(player.TempoFactor(), 100.0);
    EXPECT_TRUE(player.SetTempoFactorText(" 150 "));
    EXPECT_EQ(player.TempoFactor(), 150.0);
    loadDense();
    // The factor set before there was a file is handed to the one just loaded.
    EXPECT_EQ(player.SMF()->GetTempoFactor(), 150.0);
    EXPECT_FALSE(player.SetTempoFactorText("fast"));
    EXPECT_FALSE(player.SetTempoFactorText(""));
    EXPECT_EQ(player.TempoFactor(), 150.0);
    // The range is tested from both edges: a step from 1 to 0 and one from 999 to 1000 are refused
    // and leave the factor as it was, not moved to some nearest value.
    player.SetTempoFactor(1.0);
    player.StepTempoFactor(-1); // 0 is refused
    EXPECT_EQ(player.TempoFactor(), 1.0);
    player.SetTempoFactor(999.0);
    player.StepTempoFactor(+1); // 1000 is refused
    EXPECT_EQ(player.TempoFactor(), 999.0);
    // The result says whether the text is a number and not whether it was taken: 0 gives true, yet
    // the factor stays at 999.
    EXPECT_TRUE(player.SetTempoFactorText("0"));
    EXPECT_EQ(player.TempoFactor(), 999.0);
}

TEST_F(PlayerControlTest, PlayPauseSeekAndStopNeverLeaveANoteSounding) {
    loadDense(400, 300);
    const std::vector<int> positions{300, 50, 200, 0};
    for (std::size_t round = 0; round < positions.size(); ++round) {
        player.PlayPressed();
        // The record is not cleared between rounds, so the number waited for grows: 30, 60, 90,
        // 120. It must stay whole, or a note begun in one round and ended in another would be
        // counted wrongly.
        ASSERT_TRUE(loop->waitSent(30 * (round + 1), 5000));
        player.ScrollPosition(positions[round], false); // dragging: no move
        player.ScrollPosition(positions[round], true);
        // The song gets a moment to play on from the new position, so that the pause can fall
        // among sounding notes.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        player.StopClicked(); // pause
        ASSERT_TRUE(waitStopped());
        // The closing note-offs must have gone out before the sounding notes are counted.
        settle();
        EXPECT_EQ(soundingNotes(sentMessages(*loop)), 0) << "round " << round;
    }
    player.StopClicked(); // stopped: rewinds
    EXPECT_EQ(player.SMF()->GetPosTicks(), 0);
}

TEST_F(PlayerControlTest, SettingsReachTheFileWhenItIsCreated) {
    // These are set while no file is loaded, so the player has to keep them and hand them to the
    // song when it is created, as it does with the output from SetUp.
    player.SetClockEnabled(true);
    player.SetAccuracy(6);
    player.SetLoopBox(true);
    loadDense();
    EXPECT_TRUE(player.SMF()->SendClock());
    EXPECT_EQ(player.SMF()->Period(), 6);
    EXPECT_TRUE(player.SMF()->Loop());
    EXPECT_EQ(player.SMF()->MidiOut(), out);
    // With a file loaded the change reaches it at once, without loading it again.
    player.SetAccuracy(3);
    EXPECT_EQ(player.SMF()->Period(), 3);
}

} // namespace
