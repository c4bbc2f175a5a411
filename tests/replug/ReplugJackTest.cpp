// The program on JACK (dummy driver) against the cs1x-sim program, killed and started again the
// way a MIDI interface is pulled out and plugged in or a synthesizer is switched off and on:
// the panel shows the program disconnected, naming the port; it reconnects by itself when the
// ports are back, and afterwards the synthesizer's current performance is the editor's edit
// buffer.

#include "ReplugFixture.h"

#include "smf/TSMF.h"
#include "windows/player/TPlayer.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <fstream>

namespace replug_test {
namespace {

TEST_F(ReplugJackTest, KilledWhileIdleIsShownAndReconnectedWithTheEditBufferKept) {
    startOnline(false);
    if (HasFatalFailure())
        return;
    // The editor's buffer holds an edit the synthesizer has; a synthesizer started afresh
    // has lost it.
    core().Editor().SetCommon(0x16, 17);
    killSim();
    const double lostMs = waitDisconnected();
    dialogs.boxes.clear();
    startSim();
    ASSERT_FALSE(HasFatalFailure());
    const double backMs = waitReconnected();
    report("idle", lostMs, backMs);
    EXPECT_TRUE(dialogs.boxes.empty()) << "nothing was running, so nothing is reported";
    expectSynthHoldsEditBuffer();
    const auto notes = monitorNotes();
    ASSERT_GE(notes.size(), 2u);
    EXPECT_NE(notes.front().find("went away"), std::string::npos) << notes.front();
    EXPECT_NE(notes.back().find("Reconnected"), std::string::npos) << notes.back();
    EXPECT_NE(notes.back().find("sent again"), std::string::npos) << notes.back();
}

TEST_F(ReplugJackTest, KilledHardIsShownOnceTheServerTakesItsPortsAwayAndReconnected) {
    startOnline(false);
    if (HasFatalFailure())
        return;
    core().Editor().SetCommon(0x16, 71);
    killSim(SIGKILL);
    waitDisconnected();
    startSim();
    ASSERT_FALSE(HasFatalFailure());
    waitReconnected();
    expectSynthHoldsEditBuffer();
}

TEST_F(ReplugJackTest, KilledDuringALiveEditEndsWithTheSynthHoldingEveryEdit) {
    startOnline(false);
    if (HasFatalFailure())
        return;
    // A slider dragged on and on: a new value every few milliseconds, through the kill, the
    // wait and the reconnect.
    int value = 0;
    QTimer drag;
    drag.setInterval(5);
    QObject::connect(&drag, &QTimer::timeout, [&value] {
        value = (value + 1) % 128;
        core().Editor().SetCommon(0x17, BYTE(value));
    });
    drag.start();
    pumpUntil([&value] { return value > 20; }, kGuardMs);
    killSim();
    const double lostMs = waitDisconnected();
    const int valueWhenLost = value;
    pumpUntil([&] { return value > valueWhenLost + 10 || value < valueWhenLost; }, kGuardMs);
    startSim();
    ASSERT_FALSE(HasFatalFailure());
    const double backMs = waitReconnected();
    const int valueWhenBack = value;
    pumpUntil([&] { return value != valueWhenBack; }, kGuardMs);
    drag.stop();
    report("live edit", lostMs, backMs);
    expectSynthHoldsEditBuffer();
}

TEST_F(ReplugJackTest, KilledDuringAWholeBankSendCancelsItSayingWhyAndReconnects) {
    startOnline(false);
    if (HasFatalFailure())
        return;
    core().Editor().SetCommon(0x16, 99);
    // The sim dies as soon as the send is under way, and comes back after the send ended.
    bool killed = false;
    QMetaObject::Connection underWay =
        QObject::connect(&core(), &core::Core::sendStarting, [&](const std::vector<int>&) {
            QObject::disconnect(underWay);
            QTimer::singleShot(200, [&] {
                killSim();
                killed = true;
            });
        });
    dialogs.boxes.clear();
    EXPECT_FALSE(core().SendItems(core::ItemSet::UserBank())) << "the send ends cancelled";
    ASSERT_TRUE(killed);
    EXPECT_EQ(onlineLook(), "disconnected");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].text.find(inName()) != std::string::npos ||
                dialogs.boxes[0].text.find(outName()) != std::string::npos)
        << dialogs.boxes[0].text;
    EXPECT_NE(dialogs.boxes[0].text.find("cancelled"), std::string::npos) << dialogs.boxes[0].text;
    EXPECT_EQ(dialogs.boxes[0].helpTopic, 49);
    startSim();
    ASSERT_FALSE(HasFatalFailure());
    waitReconnected();
    expectSynthHoldsEditBuffer();
}

TEST_F(ReplugJackTest, KilledDuringPlaybackThePlayerGoesOnOnTheReconnectedPort) {
    startOnline(false);
    if (HasFatalFailure())
        return;
    // A song of one note held for twenty beats (ten seconds).
    QTemporaryDir folder;
    const std::string song = folder.filePath("held.mid").toStdString();
    const unsigned char file[] = {0x4d, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00,
                                  0x00, 0x00, 0x01, 0x00, 0x60, 0x4d, 0x54, 0x72, 0x6b,
                                  0x00, 0x00, 0x00, 0x0d, 0x00, 0x90, 0x3c, 0x40, 0x8f,
                                  0x00, 0x80, 0x3c, 0x00, 0x00, 0xff, 0x2f, 0x00};
    std::ofstream(song, std::ios::binary).write(reinterpret_cast<const char*>(file), sizeof file);
    ASSERT_TRUE(Player->Load(song));
    Player->BPlay()->click();
    ASSERT_TRUE(pumpUntil([] { return Player->Control().SMF()->GetPosTicks() > 0; }, kGuardMs));
    EXPECT_EQ(Player->Control().OutHandle(), MidiOutPort->Handle);
    core().Editor().SetCommon(0x16, 88);
    killSim();
    waitDisconnected();
    EXPECT_EQ(Player->Control().OutHandle(), 0) << "the player sends nowhere meanwhile";
    EXPECT_TRUE(Player->Control().SMF()->IsPlaying());
    startSim();
    ASSERT_FALSE(HasFatalFailure());
    waitReconnected();
    EXPECT_NE(MidiOutPort->Handle, 0);
    EXPECT_EQ(Player->Control().OutHandle(), MidiOutPort->Handle);
    expectSynthHoldsEditBuffer();
    Player->BStop()->click();
    EXPECT_TRUE(pumpUntil([] { return !Player->Control().SMF()->IsPlaying(); }, kGuardMs));
}

TEST_F(ReplugJackTest, ASynthThatComesBackWithAnotherDeviceNumberIsFoundBySearching) {
    startOnline(true);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(DeviceNumber, 0);
    core().Editor().SetCommon(0x16, 5);
    killSim();
    waitDisconnected();
    startSim({"--device", "7"});
    ASSERT_FALSE(HasFatalFailure());
    waitReconnected();
    EXPECT_EQ(DeviceNumber, 6) << "shown as 7";
    expectSynthHoldsEditBuffer();
}

TEST_F(ReplugJackTest, AskedBeforeTheEditBufferIsSentAgainWhenTheSettingSaysSo) {
    startOnline(false);
    if (HasFatalFailure())
        return;
    core().AskBeforeResend = true;
    core().Editor().SetCommon(0x16, 33);
    const std::vector<BYTE> edited = performanceData(core().EditBuffer());
    killSim();
    waitDisconnected();
    dialogs.boxes.clear();
    dialogs.answers = {platform::ui::Answer::No};
    startSim();
    ASSERT_FALSE(HasFatalFailure());
    waitReconnected();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find("Send the editor's performance"), std::string::npos);
    // Not sent: the synthesizer kept its own.
    ASSERT_TRUE(core().ReceiveCurrent());
    EXPECT_NE(performanceData(core().EditBuffer()), edited);
}

TEST_F(ReplugJackTest, AClickWhileWaitingGoesOfflineAndStopsWaiting) {
    startOnline(false);
    if (HasFatalFailure())
        return;
    killSim();
    waitDisconnected();
    Form1->BOnLine->click();
    EXPECT_EQ(core().ConnectionState(), core::Connection::Offline);
    EXPECT_EQ(onlineLook(), "");
    EXPECT_FALSE(Form1->BOnLine->isChecked());
    startSim();
    ASSERT_FALSE(HasFatalFailure());
    // The ports are back, but the user left the program offline: it stays so.
    ASSERT_TRUE(
        pumpUntil([&] { return listed(inName(), true) && listed(outName(), false); }, kGuardMs));
    for (int i = 0; i < 3; ++i)
        core().Watch().Check();
    EXPECT_EQ(core().ConnectionState(), core::Connection::Offline);
    EXPECT_FALSE(core().IsOnline());
}

} // namespace
} // namespace replug_test
