// The player window on the offscreen platform: loading and its captions and buttons, the recent
// files menu, the position and tempo texts, the tempo factor controls, the save question at
// close, and play, pause, seek and stop from the buttons leaving no note sounding.

#include "PlayerTestSupport.h"
#include "support/MidiTestSupport.h"
#include "support/Pictures.h"

#include "controls/SpinButton.h"
#include "controls/TKeyboard.h"
#include "controls/TMidiKeyb.h"
#include "platform/mmsystem.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ScrollLever.h"
#include "windows/ProgramObjects.h"
#include "windows/player/TPlayer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <map>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace player_test;
using testing_support::ScopedLoopback;

// Writes the song under gtest's temporary folder and returns the full path for Load. The same name
// gives the same path, so a test that needs several files must name them apart.
std::string saveSong(TSMF& smf, const std::string& name) {
    const auto path = std::filesystem::path(::testing::TempDir()) / name;
    smf.SaveToFile(path.string());
    return path.string();
}

class PlayerWindowTest : public ::testing::Test {
protected:
    // A failed open is a fatal failure here: gtest then skips the test body but still runs
    // TearDown.
    void SetUp() override {
        ASSERT_EQ(midiOutOpen(&out, 0, nullptr, 0, 0), MMSYSERR_NOERROR);
        window.SetCaptionPrefix("CS1x ");
        window.SetMidiOut(out);
        window.SetAccuracy(1);
        window.SetClockEnabled(false);
        window.show();
    }
    // The window goes first because it still holds the handle it got from SetMidiOut.
    void TearDown() override {
        window.close();
        midiOutClose(out);
    }
    // Only writes the file; the caller loads it. Tests that must catch the player while it runs
    // ask for 400 notes at 300 bpm instead of the short, fast default.
    std::string dense(const std::string& name = "dense.mid", int notes = 60, double bpm = 600) {
        auto song = makeDenseSong(notes, bpm);
        return saveSong(*song, name);
    }
    // Yields false after 10 seconds, and also as long as no song is loaded: the null check comes
    // first because Control().SMF() is null after a failed load.
    bool waitStopped() {
        return waitReal([&] { return window.Control().SMF() && window.Control().SMF()->Stopped(); },
                        10000);
    }

    // Members are destroyed in reverse order, so the window goes while the dialog script and the
    // loopback still exist.
    ScopedLoopback loop;
    HMIDIOUT out = 0;
    // Supplies the results of the dialogs from files and answers, and records what was asked in
    // fileDialogs and boxes.
    platform::ui::DialogScript dialogs;
    TPlayer window;
};

TEST_F(PlayerWindowTest, LoadEnablesTheCommandsAndNamesTheFile) {
    EXPECT_EQ(window.windowTitle(), "CS1x Player");
    EXPECT_FALSE(window.BPlay()->isEnabled());
    ASSERT_TRUE(window.Load(dense()));
    EXPECT_EQ(window.windowTitle(), "CS1x Player - dense.mid");
    EXPECT_EQ(window.PStatus()->text(), "Loaded dense.mid succesfully.");
    for (QToolButton* b : {window.BPlay(), window.BStop(), window.BRec()})
        EXPECT_TRUE(b->isEnabled());
    EXPECT_TRUE(window.SaveAs1()->isEnabled());
    EXPECT_TRUE(window.SBPosition()->isEnabled());
    EXPECT_TRUE(window.RecentItem(1)->isVisible());
    EXPECT_EQ(window.RecentItem(1)->text(), "&1 dense.mid");
    EXPECT_FALSE(window.RecentItem(2)->isVisible());
    EXPECT_EQ(window.ETempo()->text(), "600.00");
    // The leading spaces belong to the text, so the comparison depends on them.
    EXPECT_EQ(window.PlayTimeText(), "         0:00:0");
    EXPECT_EQ(window.BarText(), "         1:1:000");
    EXPECT_FALSE(window.LTotalTime()->text().isEmpty());
}

TEST_F(PlayerWindowTest, FailedLoadLeavesTheCommandsOffAndTheCaptionBare) {
    // A good file comes first, so that the buttons and the caption have something to lose when the
    // second load fails.
    ASSERT_TRUE(window.Load(dense()));
    const auto path = std::filesystem::path(::testing::TempDir()) / "broken.mid";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before Load reads it.
    std::ofstream(path) << "RIFF and nothing else";
    EXPECT_FALSE(window.Load(path.string()));
    EXPECT_EQ(window.PStatus()->text(), "Error: File is no Standard Midi File");
    EXPECT_EQ(window.windowTitle(), "CS1x Player");
    for (QToolButton* b : {window.BPlay(), window.BStop(), window.BRec()})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(window.SaveAs1()->isEnabled());
    EXPECT_EQ(window.Control().SMF(), nullptr);
}

TEST_F(PlayerWindowTest, RecentFilesMenuFollowsTheLoadsAndLoadsFromItsItems) {
    // Loading a, b, c gives the menu order c, b, a. Triggering entry 3 then lifts a to the top and
    // moves the others down: a, c, b.
    const std::string a = dense("a.mid"), b = dense("b.mid"), c = dense("c.mid");
    for (const auto& p : {a, b, c})
        ASSERT_TRUE(window.Load(p));
    ASSERT_TRUE(window.Load(c)); // first already: no change
    EXPECT_EQ(window.RecentItem(1)->text(), "&1 c.mid");
    EXPECT_EQ(window.RecentItem(3)->text(), "&3 a.mid");
    window.RecentItem(3)->trigger(); // entry 3 loads and moves to the top
    EXPECT_EQ(window.windowTitle(), "CS1x Player - a.mid");
    EXPECT_EQ(window.RecentItem(1)->text(), "&1 a.mid");
    EXPECT_EQ(window.RecentItem(2)->text(), "&2 c.mid");
    EXPECT_EQ(window.RecentItem(3)->text(), "&3 b.mid");
}

TEST_F(PlayerWindowTest, OpenUsesTheDialogAndItsFilter) {
    const std::string path = dense("opened.mid");
    dialogs.files.push_back(path);
    window.Open1Click();
    ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
    EXPECT_EQ(dialogs.fileDialogs[0].title, "Open Midi-File");
    EXPECT_EQ(dialogs.fileDialogs[0].defaultSuffix, "mid");
    EXPECT_EQ(window.windowTitle(), "CS1x Player - opened.mid");
    // The next dialog starts in the file's folder and proposes it.
    dialogs.files.push_back(std::nullopt);
    // The script gives this dialog no file, so only what it proposes matters. Both dialogs stay
    // recorded, hence index 1.
    window.Open1Click();
    EXPECT_EQ(dialogs.fileDialogs[1].directory, std::filesystem::path(path).parent_path().string());
    EXPECT_EQ(dialogs.fileDialogs[1].fileName, "opened.mid");
}

TEST_F(PlayerWindowTest, BarPositionAndPlayedTimeAtDivision480) {
    auto song = std::make_unique<TSMF>(0, 480);
    auto track = std::make_unique<TTrack>();
    track->AddTempo(0, 120);
    // The note at tick 4000 sets the length against which the position lever is measured.
    track->AddShortMsg(4000, 0x90, 60, 1);
    song->AddTrack(std::move(track));
    ASSERT_TRUE(window.Load(saveSong(*song, "d480.mid")));
    TSMF& smf = *window.Control().SMF();
    for (auto [ticks, text] :
         {std::pair{1920, "         2:1:000"}, std::pair{2160, "         2:1:060"},
          std::pair{2440, "         2:2:010"}}) {
        // At 480 ticks per quarter and four beats per bar, bar 2 begins at 1920. The last field
        // counts 120ths of a beat: 2160 is 240 ticks into the beat, shown as 060, and 2440 is 40
        // ticks into beat 2, shown as 010.
        smf.Seek(ticks);
        EXPECT_EQ(window.BarText().toStdString(), text);
    }
    EXPECT_EQ(window.PlayTimeText(), "         0:02:5"); // 2440 ticks at 120 bpm: 2542 ms
    EXPECT_EQ(window.SBPosition()->value(), 244);        // 2440 / 4000 of 400
}

TEST_F(PlayerWindowTest, TempoFactorControlsShowTheFactorInForce) {
    ASSERT_TRUE(window.Load(dense()));
    QLineEdit* factor = window.ETempoFactor();
    factor->setText("1");
    // Return takes the typed number over and rewrites it with two decimals.
    QTest::keyClick(factor, Qt::Key_Return);
    EXPECT_EQ(factor->text(), "1.00");
    emit window.SBTempo()->DownClick(); // 0 is refused
    EXPECT_EQ(factor->text(), "1.00");
    factor->setText("999");
    QTest::keyClick(factor, Qt::Key_Return);
    emit window.SBTempo()->UpClick(); // 1000 is refused
    EXPECT_EQ(factor->text(), "999.00");
    factor->setText("quick");
    QTest::keyClick(factor, Qt::Key_Return);
    // Text that is no number leaves the factor alone, and the field shows the old one again.
    EXPECT_EQ(factor->text(), "999.00");
    // Escape also restores the factor in force, but writes it without decimals, unlike Return.
    QTest::keyClick(factor, Qt::Key_Escape);
    EXPECT_EQ(factor->text(), "999");
    QTest::mouseDClick(factor, Qt::LeftButton);
    EXPECT_EQ(factor->text(), "100.00");
    EXPECT_EQ(window.Control().TempoFactor(), 100.0);
}

TEST_F(PlayerWindowTest, ChannelFieldTakesOnlyOneToSixteen) {
    QLineEdit* channel = window.EChannel();
    EXPECT_EQ(channel->text(), "1");
    // The key is appended to the "1" already there. The field counts channels from 1 and the
    // control from 0, so "12" becomes 11.
    QTest::keyClicks(channel, "2"); // "12"
    EXPECT_EQ(window.Control().Channel(), 11);
    channel->clear();
    QTest::keyClicks(channel, "17");
    EXPECT_EQ(window.Control().Channel(), 0); // "1" was taken, "17" is ignored
    QTest::keyClick(channel, Qt::Key_Escape);
    EXPECT_EQ(channel->text(), "1");
    // SetChannel counts from 0, so 15 is shown as 16, the upper end, where UpClick has no effect.
    window.SetChannel(15);
    emit window.SBChannel()->UpClick();
    EXPECT_EQ(channel->text(), "16");
    emit window.SBChannel()->DownClick();
    EXPECT_EQ(channel->text(), "15");
}

TEST_F(PlayerWindowTest, ClosingAfterAKeptRecordingAsksToSave) {
    ASSERT_TRUE(window.Load(dense("rec.mid", 400, 300)));
    window.close(); // after loading only: no question
    EXPECT_TRUE(dialogs.boxes.empty());

    window.show();
    ASSERT_TRUE(window.Load(dense("rec.mid", 400, 300)));
    // The answers are used in order: Yes keeps the recording, No declines to save at close.
    dialogs.answers = {platform::ui::Answer::Yes, platform::ui::Answer::No};
    window.BRec()->click();
    ASSERT_TRUE(window.Control().IsRecording());
    EXPECT_FALSE(window.BPlay()->isEnabled());
    // Waits until the position has left tick 0, so the note is recorded while the song is really
    // running.
    ASSERT_TRUE(waitReal([&] { return window.Control().SMF()->GetPosTicks() > 0; }));
    window.Control().RecordShort(0x90, 64, 90);
    window.BRec()->click(); // released: stop
    ASSERT_TRUE(waitStopped());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Do you want to keep the recording ?");
    EXPECT_TRUE(window.BPlay()->isEnabled());
    EXPECT_FALSE(window.BRec()->isChecked());
    // The kept recording counts as a change to the song, so this close asks, while the one after
    // mere loading did not.
    window.close();
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].text, "Do you want to save the changes to rec.mid ?");
}

// A save is the new baseline: right after Save As nothing asks to save again, neither at the
// next load nor at closing; a recording kept after the save asks again.
TEST_F(PlayerWindowTest, SaveAsIsTheNewBaselineOfTheSaveQuestion) {
    ASSERT_TRUE(window.Load(dense("baseline.mid", 400, 300)));
    auto keepARecording = [&] {
        dialogs.answers = {platform::ui::Answer::Yes};
        window.BRec()->click();
        ASSERT_TRUE(window.Control().IsRecording());
        ASSERT_TRUE(waitReal([&] { return window.Control().SMF()->GetPosTicks() > 0; }));
        window.Control().RecordShort(0x90, 64, 90);
        window.BRec()->click();
        ASSERT_TRUE(waitStopped());
    };
    keepARecording();
    ASSERT_TRUE(window.Control().HasUnsavedRecording());
    const auto saved = std::filesystem::path(::testing::TempDir()) / "baseline-saved.mid";
    dialogs.files.push_back(saved.string());
    window.SaveAs1Click();
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_FALSE(window.Control().HasUnsavedRecording());
    dialogs.boxes.clear();
    window.close();
    EXPECT_TRUE(dialogs.boxes.empty()) << "saved: closing asks nothing";

    window.show();
    ASSERT_TRUE(window.Load(saved.string()));
    keepARecording();
    dialogs.files.push_back(saved.string());
    window.SaveAs1Click();
    dialogs.boxes.clear();
    ASSERT_TRUE(window.Load(dense("next.mid")));
    EXPECT_TRUE(dialogs.boxes.empty()) << "saved: the next load asks nothing";
    keepARecording();
    dialogs.boxes.clear();
    dialogs.answers = {platform::ui::Answer::No};
    window.close();
    ASSERT_EQ(dialogs.boxes.size(), 1u) << "a recording kept after the save asks again";
    EXPECT_EQ(dialogs.boxes[0].text, "Do you want to save the changes to next.mid ?");
}

// Closed while it plays and opened again without a file, the window shows every button up.
TEST_F(PlayerWindowTest, ReopenedAfterClosingDuringPlaybackEveryButtonIsUp) {
    ASSERT_TRUE(window.Load(dense("closed.mid", 400, 300)));
    window.BPlay()->click();
    ASSERT_TRUE(window.BPlay()->isChecked());
    ASSERT_TRUE(loop->waitSent(10, 5000));
    window.close();
    window.show();
    for (QToolButton* b : {window.BPlay(), window.BStop(), window.BRec()}) {
        EXPECT_FALSE(b->isChecked());
        EXPECT_FALSE(b->isDown());
        EXPECT_FALSE(b->isEnabled());
    }
    // Recording, the same.
    ASSERT_TRUE(window.Load(dense("closed.mid", 400, 300)));
    dialogs.answers = {platform::ui::Answer::No};
    window.BRec()->click();
    ASSERT_TRUE(window.BRec()->isChecked());
    window.close();
    window.show();
    EXPECT_FALSE(window.BRec()->isChecked());
    EXPECT_FALSE(window.BPlay()->isChecked());
}

// Enter and leaving the channel field show the channel in force in place of a refused entry.
TEST_F(PlayerWindowTest, TheChannelFieldShowsTheChannelInForceAfterEnterAndOnLeaving) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QLineEdit* channel = window.EChannel();
    struct Row {
        const char* typed;
        bool leave; // else Enter
        const char* shown;
        int channel;
    };
    // Typing takes each number 1..16 as it stands ("9" of "99"), and ignores other text.
    for (Row row : {Row{"99", false, "9", 8}, Row{"0", true, "9", 8}, Row{"12", false, "12", 11},
                    Row{"abc", true, "12", 11}}) {
        SCOPED_TRACE(row.typed);
        channel->setFocus();
        channel->selectAll();
        for (const char* c = row.typed; *c; ++c)
            QTest::keyClick(window.windowHandle(), *c);
        if (row.leave)
            window.ETempoFactor()->setFocus();
        else
            QTest::keyClick(window.windowHandle(), Qt::Key_Return);
        EXPECT_EQ(channel->text(), row.shown);
        EXPECT_EQ(window.Control().Channel(), row.channel);
    }
}

// The narrow window's title is cut: its hint shows the file name in full, over any part of
// the window without a hint of its own.
TEST_F(PlayerWindowTest, TheHintShowsTheFileNameInFull) {
    const std::string name = "a song with a name far too long for the title.mid";
    ASSERT_TRUE(window.Load(dense(name)));
    EXPECT_EQ(window.toolTip().toStdString(), name);
    QLabel* status = window.PStatus();
    ASSERT_TRUE(status->toolTip().isEmpty());
    const QPoint at = status->rect().center();
    QHelpEvent hover(QEvent::ToolTip, at, status->mapToGlobal(at));
    QApplication::sendEvent(status, &hover);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text().toStdString(), name);
    QToolTip::hideText();
    const auto broken = std::filesystem::path(::testing::TempDir()) / "broken.mid";
    std::ofstream(broken) << "RIFF";
    EXPECT_FALSE(window.Load(broken.string()));
    EXPECT_TRUE(window.toolTip().isEmpty());
}

// Every command of the File menu is reached by a letter of its own.
TEST_F(PlayerWindowTest, EveryFileCommandHasAMnemonicOfItsOwn) {
    ASSERT_TRUE(window.Load(dense("mnemonics.mid")));
    auto* file = qobject_cast<QMenu*>(window.SaveAs1()->parent());
    ASSERT_NE(file, nullptr);
    std::map<QChar, QString> letters;
    for (QAction* item : file->actions()) {
        if (item->isSeparator() || !item->isVisible())
            continue;
        const QString text = item->text();
        const qsizetype amp = text.indexOf('&');
        ASSERT_TRUE(amp >= 0 && amp + 1 < text.size()) << text.toStdString() << " has no mnemonic";
        const QChar letter = text.at(amp + 1).toLower();
        auto [at, added] = letters.emplace(letter, text);
        EXPECT_TRUE(added) << text.toStdString() << " and " << at->second.toStdString();
    }
    EXPECT_EQ(window.ScrollingMessage1()->text(), "Scrolling &Message...");
    // Alt+F, M opens the scrolling message.
    int opened = 0;
    window.OnScrollingMessage = [&] { ++opened; };
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(window.windowHandle(), Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }));
    // The open menu and the window, for people to look at.
    const QString folder = QStringLiteral(LORIMBEL_PICTURE_DIR);
    for (qreal ratio : {1.0, 2.0}) {
        EXPECT_GT(testing_support::coloursIn(
                      testing_support::savePicture(*file, folder, "player-file-menu", ratio), 2),
                  2u);
        EXPECT_GT(testing_support::coloursIn(
                      testing_support::savePicture(window, folder, "player", ratio), 2),
                  2u);
    }
    QTest::keyClick(file, Qt::Key_M);
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened == 1; }));
}

TEST_F(PlayerWindowTest, PlayPauseSeekAndStopFromTheButtonsLeaveNoNoteSounding) {
    ASSERT_TRUE(window.Load(dense("long.mid", 400, 300)));
    for (int round = 0; round < 3; ++round) {
        window.BPlay()->click();
        ASSERT_TRUE(window.BPlay()->isChecked());
        ASSERT_FALSE(window.BRec()->isEnabled());
        // The loopback counts from the start of the test, not of the round, so the threshold
        // rises: 30, 60, 90.
        ASSERT_TRUE(loop->waitSent(std::size_t(30 * (round + 1)), 5000));
        // Acts out a drag of the lever in its order: the scroll is reported, the value is set,
        // then the scroll ends. The targets are 100, 150 and 200.
        emit window.SBPosition()->UserScrolled(100 + 50 * round);
        window.SBPosition()->setValue(100 + 50 * round);
        emit window.SBPosition()->ScrollEnded();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        window.BPlay()->click(); // released: pause
        ASSERT_TRUE(waitStopped());
        // Stopped does not yet mean that the port has played out. Counting earlier could miss
        // note-offs still waiting and report notes as sounding.
        ASSERT_TRUE(waitReal([&] { return platform::outputPlayedAll(out); }));
        EXPECT_EQ(soundingNotes(sentMessages(*loop)), 0) << "round " << round;
        EXPECT_FALSE(window.BPlay()->isChecked());
        EXPECT_TRUE(window.BRec()->isEnabled());
    }
    // The last round left the player paused, so Stop has nothing to halt and goes back to tick 0.
    window.BStop()->click(); // stopped: rewinds
    EXPECT_EQ(window.Control().SMF()->GetPosTicks(), 0);
    EXPECT_EQ(window.PlayTimeText(), "         0:00:0");
}

// Virtual play marks the played notes on the mouse keyboard, also as the player's own for the
// keyboard's colours of where notes come from.
TEST_F(PlayerWindowTest, VirtualPlayShowsThePlayedNotesAsThePlayersOwn) {
    TMidiKeyb keyboardWindow;
    MidiKeyb = &keyboardWindow;
    // Declared after keyboardWindow and so destroyed before it: the global MidiKeyb is null by the
    // time the keyboard goes, also when an ASSERT leaves the test early.
    struct Detach {
        ~Detach() { MidiKeyb = nullptr; }
    } detach;
    TKeyboard& keys = keyboardWindow.Keyboard1();
    keys.SetShowSources(true);
    ASSERT_TRUE(window.Load(dense("virtual.mid", 400, 300)));
    window.CBVirtPlay()->setChecked(true);
    window.CBAllChannels()->setChecked(true);
    window.BPlay()->click();
    // Serves twice: as the condition waited for during play, and at the end to show that no key is
    // still marked.
    auto anyShown = [&] {
        for (int note = 0; note < 128; ++note)
            if (keys.SourceCount(TNoteSource::Player, note) > 0)
                return true;
        return false;
    };
    EXPECT_TRUE(waitReal(anyShown, 5000));
    // The notes must be counted under Player alone; a count under Synth would give the keys the
    // colour of another source.
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ(keys.SourceCount(TNoteSource::Synth, note), 0) << note;
    window.BStop()->click();
    ASSERT_TRUE(waitStopped());
    window.CBVirtPlay()->setChecked(false);
    EXPECT_FALSE(anyShown()) << "switching virtual play off clears the keys";
}

} // namespace
