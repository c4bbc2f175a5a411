// The player's tools in the running program on the offscreen platform: the file information
// window, the scrolling-message dialog, and the CS1x set-up data of a loaded file (the checks
// and what goes on the wire after a load, the "Set initial Parameters" dialog and what its OK
// writes), and a file with set-up data written by the program played into the virtual CS1x.
// Pictures of the three windows are saved for people to look at.

#include "cs1x/PerformanceData.h"
#include "midi/TMidiOutput.h"
#include "platform/ui/Dialogs.h"
#include "player/ScrollingMessage.h"
#include "sim/Simulator.h"
#include "smf/EventMask.h"
#include "smf/TSMF.h"
#include "smf/TTrack.h"
#include "support/Pictures.h"
#include "support/ProgramFixture.h"
#include "windows/ProgramObjects.h"
#include "windows/editor/TPEdit.h"
#include "windows/player/TPlayer.h"
#include "windows/player/TSMFInfo.h"
#include "windows/player/TScrMsg.h"
#include "windows/player/TSetSMFInit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <set>

namespace {

using Bytes = std::vector<BYTE>;

// Runs the whole program with its dialogs answered by callbacks and its MIDI output caught by a
// loopback device or a simulated synthesizer. A test builds a song event by event, saves it to a
// temporary file and loads it into the player; it then compares the message boxes, the bytes sent,
// the dialog's controls and the events left in the loaded file. Boxes and sent bytes collect in
// shared lists that are emptied when read, so each reading covers what happened since the one
// before. The program's windows and device number are globals, which the fixture sets up again for
// each test.
std::string tempPath(const std::string& name) {
    return (std::filesystem::path(::testing::TempDir()) / name).string();
}

// A song built event by event, saved where the player can open it.
class SongFile {
public:
    explicit SongFile(int tracks = 2) : smf(1, 480) {
        for (int i = 0; i < tracks; ++i)
            smf.AddTrack(std::make_unique<TTrack>());
    }
    // Takes one complete message, status byte first, and returns the song so calls can be chained.
    // The message needs at least two bytes and the track must exist already. Events on the same
    // tick are expected to keep the order of the calls, which several tests below depend on.
    SongFile& at(std::int32_t time, const Bytes& m, int track = 0) {
        TTrack& t = *smf.GetTrack(track);
        // SysEx goes in whole, from F0 to F7. AfterEqual puts it behind events already on that
        // tick, so a set-up sequence written at tick 0 is not reversed.
        if (m[0] == 0xF0)
            t.InsertSysEx(time, m.data(), std::uint32_t(m.size()), TiePlacement::AfterEqual);
        else
            t.InsertShortMsg(time, m[0], m[1], m.size() > 2 ? m[2] : 0);
        return *this;
    }
    SongFile& text(std::int32_t time, BYTE type, const std::string& s, int track = 0) {
        smf.GetTrack(track)->InsertMeta(time, type, reinterpret_cast<const BYTE*>(s.data()),
                                        std::uint32_t(s.size()));
        return *this;
    }
    std::string save(const std::string& name) {
        const std::string path = tempPath(name);
        smf.SaveToFile(path);
        return path;
    }
    TSMF smf;
};

// Every channel message and SysEx of a file in time order.
std::vector<Bytes> messagesOf(TSMF& smf, std::int32_t upTo = INT32_MAX) {
    std::vector<Bytes> all;
    for (PTrackEvent e = smf.FindFirst(emAll & ~emMeta, kAllChannels); e && e->Time <= upTo;
         e = smf.FindNext(emAll & ~emMeta, kAllChannels)) {
        // Program changes and other one-data-byte messages are returned with two bytes, so they
        // compare equal to the literals in the tests; a padded third byte would make them differ.
        if (e->Status >= 0xF0)
            all.emplace_back(e->DataPtr, e->DataPtr + e->Length);
        else if (hasOneDataByte(e->Status))
            all.push_back({e->Status, e->Data1});
        else
            all.push_back({e->Status, e->Data1, e->Data2});
    }
    return all;
}

// Builds a nine-byte parameter change that sets the byte at `low` to `value`. The device number
// goes into the low half of the third byte: device 3 turns 0x10 into 0x13, and the tests look
// there to see whether a number was replaced.
Bytes system(BYTE low, BYTE value, BYTE device = 0) {
    return {0xF0, 0x43, BYTE(0x10 | device), 0x4B, 0x50, 0x00, low, value, 0xF7};
}

class PlayerToolsTest : public testing_support::ProgramFixture {
protected:
    // Both devices are added before startProgram runs in SetUp, so the program finds them when it
    // starts.
    PlayerToolsTest() {
        addLoopback();
        addVirtualCS1x();
    }
    void SetUp() override {
        ProgramFixture::SetUp();
        // A fatal failure inside a called function leaves only that function, so it is tested for
        // after each step; otherwise the next step would use windows or ports that do not exist.
        if (HasFatalFailure())
            return;
        startProgram();
        if (HasFatalFailure())
            return;
        closePorts();
        openPortsNamed("Loopback", "Loopback");
        if (HasFatalFailure())
            return;
        // The player gets the handle of the port just opened, since the ports open at program
        // start were closed above.
        Player->SetMidiOut(MidiOutPort->Handle);
        Player->show();
        // Boxes and bytes from the start of the program are dropped, so a test that expects none
        // sees only its own. The device number is a global that tests change, so it goes back to 0
        // here.
        dialogs.boxes.clear();
        loopback->clearSent();
        DeviceNumber = 0;
    }
    void TearDown() override {
        // Player can still be null when SetUp gave up early. Its output is set to 0 before the
        // ports close, so it does not keep the handle of a closed port.
        if (Player)
            Player->SetMidiOut(0);
        closePorts();
        ProgramFixture::TearDown();
    }

    // What went out since the last call, once `count` messages did (or after a short wait).
    std::vector<Bytes> wire(std::size_t count) {
        if (count == 0)
            QTest::qWait(60);
        else
            loopback->waitSent(count, 3000);
        std::vector<Bytes> messages;
        for (const auto& sent : loopback->sent())
            messages.push_back(sent.bytes);
        loopback->clearSent();
        return messages;
    }
    // Reading empties the list, so a second call returns only boxes that came up in between.
    std::vector<std::string> boxTexts() {
        std::vector<std::string> texts;
        for (const auto& box : dialogs.boxes)
            texts.push_back(box.text);
        dialogs.boxes.clear();
        return texts;
    }
    static TSMF& file() { return *Player->Control().SMF(); }

    // Runs "&Set Init-params" with `answer` acting in the dialog.
    void setInitParams(std::function<int(TSetSMFInit&)> answer) {
        modal->answer = [answer](QDialog& dialog) {
            return answer(dynamic_cast<TSetSMFInit&>(dialog));
        };
        Player->SetInitParams1()->trigger();
    }
    // Here the callback returns nothing: the dialog's own result is passed on, so pressing OK
    // inside `act` counts only if the dialog accepted it.
    void scrollingMessage(std::function<void(TScrMsg&)> act) {
        modal->answer = [act](QDialog& dialog) {
            auto& d = dynamic_cast<TScrMsg&>(dialog);
            act(d);
            return d.result();
        };
        Player->ScrollingMessage1()->trigger();
    }

    // The window drawn as a picture, saved as NAME.png in the build's pictures folder.
    static QImage savePicture(QWidget& window, const QString& name) {
        const QImage image = window.grab().toImage();
        const QString folder = QStringLiteral(LORIMBEL_PICTURE_DIR);
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(folder + "/" + name + ".png"));
        return image;
    }
    static std::size_t colours(const QImage& image) { return testing_support::coloursIn(image, 3); }
};

// --- After a load ---

TEST_F(PlayerToolsTest, AFileWithoutNotesIsReportedAndNothingIsSent) {
    SongFile song;
    // The only key message is a note-off, which does not count as a note.
    song.at(0, system(0x17, 3)).at(10, {0x80, 60, 0});
    ASSERT_TRUE(Player->Load(song.save("quiet.mid")));
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"quiet.mid contains no notes !"}));
    EXPECT_TRUE(wire(0).empty());
    EXPECT_TRUE(Player->BPlay()->isEnabled()) << "the file stays loaded and playable";
    // The callback would accept, but the command stops at the same message, and the empty `shown`
    // list proves that no dialog opened.
    setInitParams([](TSetSMFInit&) { return int(QDialog::Accepted); });
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"quiet.mid contains no notes !"}));
    EXPECT_TRUE(modal->shown.empty());
}

TEST_F(PlayerToolsTest, AGmFileIsReportedAndKeepsItsDeviceNumbers) {
    Form1->ReplaceDevNum = true;
    DeviceNumber = 5;
    SongFile song;
    // The first SysEx is the standard GM System On message. It wins over ReplaceDevNum: the second
    // message keeps device 0 although the program is set to 5, and no set-up data goes out.
    song.at(0, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}).at(1, system(0x17, 1)).at(2, {0x90, 60, 9});
    ASSERT_TRUE(Player->Load(song.save("gm.mid")));
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"gm.mid is made for GM mode !"}));
    EXPECT_TRUE(wire(0).empty());
    EXPECT_EQ(messagesOf(file())[1], system(0x17, 1));
}

TEST_F(PlayerToolsTest, TheSetUpPartGoesOutWithNewDeviceNumbersAndThePanelFollows) {
    Form1->ReplaceDevNum = true;
    DeviceNumber = 3;
    SongFile song;
    const Bytes dumpLike{0xF0, 0x43, 0x00, 0x7A, 0x01, 0x02, 0xF7}; // any model, 7 bytes
    // The set-up part is what lies before the first note at tick 3. At equal times track 0 comes
    // before track 1, which fixes the order of the six messages expected below. The note-off at
    // tick 3 and the SysEx at tick 4 are not sent.
    song.at(0, system(0x06, 0x03))
        .at(0, dumpLike, 1)
        .at(1, {0xB0, 0, 63})
        .at(1, {0xB0, 32, 65})
        .at(2, {0xC0, 12})
        .at(2, {0xB4, 7, 90}, 1) // another channel goes out as it is
        .at(3, {0x90, 60, 100})
        .at(3, {0x80, 61, 0}, 1)
        .at(4, system(0x17, 3)); // after the first note
    ASSERT_TRUE(Player->Load(song.save("setup.mid")));
    EXPECT_TRUE(boxTexts().empty());
    // Both kinds of SysEx get device 3: 0x10 becomes 0x13 in the parameter change and 0x00 becomes
    // 0x03 in the other. The channel messages are unchanged.
    EXPECT_EQ(wire(6), (std::vector<Bytes>{system(0x06, 0x03, 3),
                                           {0xF0, 0x43, 0x03, 0x7A, 0x01, 0x02, 0xF7},
                                           {0xB0, 0, 63},
                                           {0xB0, 32, 65},
                                           {0xC0, 12},
                                           {0xB4, 7, 90}}));
    // Bank 63/65 followed by program 12 selects user performance 12, and the panel shows the same
    // choice.
    EXPECT_EQ(SelectedPerformance, 12);
    EXPECT_TRUE(Form1->BUser->isChecked());
    // The file itself holds the new device number, also after the first note.
    EXPECT_EQ(messagesOf(file()).back(), system(0x17, 3, 3));
}

// --- Set initial Parameters ---

TEST_F(PlayerToolsTest, TheDialogShowsWhatTheFileHolds) {
    // The receive channel is stored from 0, so 2 means channel 3 on the labels and status bytes B2
    // and C2 in the song. The program change on C0 must therefore not affect the dialog.
    Form1->UtilityData(0x00) = 2;
    SongFile song;
    song.at(0, system(0x06, 0x03))
        .at(0, {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7F, 0x00, 0xF7})
        .at(1, {0xB2, 32, 65})
        .at(1, {0xC2, 9})
        .at(1, {0xC0, 3}) // another channel
        .at(2, system(0x17, 7))
        .at(2, {0xB2, 121, 0})
        .at(5, {0x90, 60, 100});
    ASSERT_TRUE(Player->Load(song.save("shown.mid")));
    // Throws away what the load itself sent, so that the check after the dialog sees only the
    // dialog's output.
    wire(0);
    // The expectations sit inside the callback and would pass unnoticed if the dialog never
    // opened; the flag catches that.
    bool asked = false;
    setInitParams([&](TSetSMFInit& d) {
        asked = true;
        EXPECT_EQ(d.windowTitle(), "Set initial Parameters");
        EXPECT_TRUE(d.CBPFMMode->isChecked());
        EXPECT_TRUE(d.CBResetParams->isChecked());
        EXPECT_TRUE(d.CBResetParams->isEnabled());
        EXPECT_TRUE(d.CBUserPreset->isChecked());
        EXPECT_TRUE(d.RBUser->isChecked());
        // The performance comes from the program change C2 9, and the 65 before it selects the
        // user list, so the preset list stays at 0 and disabled.
        EXPECT_EQ(d.CBUserPFM->currentIndex(), 9);
        EXPECT_TRUE(d.CBUserPFM->isEnabled());
        EXPECT_EQ(d.CBPresetPFM->currentIndex(), 0);
        EXPECT_FALSE(d.CBPresetPFM->isEnabled());
        EXPECT_EQ(d.CBUserPFM->count(), 128);
        EXPECT_EQ(d.CBPresetPFM->count(), 128);
        EXPECT_EQ(d.CBUserPFM->itemText(0).toStdString(),
                  "001 " + cs1x::PerformanceLabel(0, Form1->UserBank, PEdit->EditBuffer));
        EXPECT_TRUE(d.CBPresetPFM->itemText(127).startsWith("128 "));
        EXPECT_FALSE(d.CBMasterVol->isChecked());
        EXPECT_FALSE(d.CBChannelVol->isChecked());
        EXPECT_TRUE(d.CBController->isChecked());
        EXPECT_FALSE(d.CBPFMRecvCh->isChecked());
        EXPECT_TRUE(d.CBScene->isChecked());
        EXPECT_EQ(d.CBSceneCombo->currentText(), "both");
        EXPECT_FALSE(d.CBCurrent->isChecked());
        EXPECT_TRUE(d.RBCurrEditor->isChecked());
        EXPECT_FALSE(d.RBCurrFile->isEnabled());
        // The song holds no performance data, so this choice stays disabled, also after CBCurrent
        // is ticked further down.
        EXPECT_EQ(d.RBCurrFile->text(), " Currently in the midi-file: (none)");
        // Index 128 lies one past the user performances 0 to 127 and names the one in the editor's
        // buffer.
        EXPECT_EQ(d.RBCurrEditor->text().toStdString(),
                  " Currently in PFM-Editor: " +
                      cs1x::PerformanceLabel(128, Form1->UserBank, PEdit->EditBuffer));
        EXPECT_EQ(d.LChannel1->text(), "3");
        EXPECT_EQ(d.LChannel2->text(), "3");
        // The clicks enable what goes with them.
        d.CBPFMMode->click();
        EXPECT_FALSE(d.CBResetParams->isEnabled());
        // Choosing the other bank swaps which of the two lists is enabled.
        d.RBPreset->click();
        EXPECT_TRUE(d.CBPresetPFM->isEnabled());
        EXPECT_FALSE(d.CBUserPFM->isEnabled());
        // This click turns the box off, which disables the bank buttons and also the list that was
        // enabled a moment ago.
        d.CBUserPreset->click();
        EXPECT_FALSE(d.RBPreset->isEnabled());
        EXPECT_FALSE(d.CBPresetPFM->isEnabled());
        d.CBScene->click();
        EXPECT_FALSE(d.CBSceneCombo->isEnabled());
        d.CBCurrent->click();
        EXPECT_TRUE(d.RBCurrEditor->isEnabled());
        EXPECT_FALSE(d.RBCurrFile->isEnabled());
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(asked);
    EXPECT_EQ(modal->shown, (std::vector<std::string>{"Set initial Parameters"}));
    EXPECT_TRUE(wire(0).empty()) << "cancel changes and sends nothing";
    // The eight messages put into the song are all that it holds.
    EXPECT_EQ(messagesOf(file()).size(), 8u);
}

TEST_F(PlayerToolsTest, OkWritesTheChosenSetUpAndSendsIt) {
    // Receive channel 1, counted from 0, makes B1 and C1 the messages the dialog owns. B5 belongs
    // to another channel and has to survive.
    Form1->UtilityData(0x00) = 1;
    DeviceNumber = 2;
    SongFile song;
    // A note on the very first tick leaves no room before it, so the set-up has to go in behind it
    // on the same tick.
    song.at(0, {0x90, 60, 100}) // the first note at tick 0 in track 0
        .at(0, {0xB1, 7, 10})
        .at(0, {0xB5, 7, 10}, 1)
        .at(0, {0xC1, 4}, 1);
    ASSERT_TRUE(Player->Load(song.save("written.mid")));
    wire(0);
    setInitParams([](TSetSMFInit& d) {
        // Both boxes start ticked because the song has a volume and a program change on the
        // receive channel, even though they lie in different tracks.
        EXPECT_TRUE(d.CBChannelVol->isChecked());
        EXPECT_TRUE(d.CBUserPreset->isChecked());
        d.CBChannelVol->click(); // off
        d.CBPFMRecvCh->click();  // on
        d.CBScene->click();      // on
        d.CBSceneCombo->setCurrentIndex(2);
        d.RBPreset->click();
        d.CBPresetPFM->setCurrentIndex(20);
        d.CBCurrent->click(); // the editor's performance
        EXPECT_TRUE(d.RBCurrEditor->isChecked());
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(boxTexts().empty());
    // The order is receive channel, bank, program, scene. Bank 0x3F/0x40 stands for the presets,
    // where the user bank has 65 (0x41) as its second value. The SysEx messages carry device 2.
    const std::vector<Bytes> inserted{
        system(0x00, 1, 2), {0xB1, 0x00, 0x3F}, {0xB1, 0x20, 0x40}, {0xC1, 20}, system(0x17, 2, 2)};
    // Track 0 keeps its note first; the other channel's messages stay in track 1.
    std::vector<Bytes> track0;
    for (PTrackEvent e = file().GetTrack(0)->Head(); e != file().GetTrack(0)->EndOfTrack();
         e = e->Next)
        if (e->Status != 0xFF)
            track0.push_back(e->Status >= 0xF0           ? Bytes(e->DataPtr, e->DataPtr + e->Length)
                             : hasOneDataByte(e->Status) ? Bytes{e->Status, e->Data1}
                                                         : Bytes{e->Status, e->Data1, e->Data2});
    // One note, the five messages above and seven SysEx messages with the editor's performance
    // make 13. Index 6 is thus the first of the seven, and its third byte holds device number 2.
    ASSERT_EQ(track0.size(), 1 + inserted.size() + 7);
    EXPECT_EQ(track0[0], (Bytes{0x90, 60, 100}));
    EXPECT_EQ(std::vector<Bytes>(track0.begin() + 1, track0.begin() + 6), inserted);
    EXPECT_EQ(track0[6].size(), 57u);
    EXPECT_EQ(track0[6][2], 0x02);
    // At once sent: the new set-up of track 0 (the merged walk takes track 0 first, the note
    // skipped), then the other channel's controller; the file's own program change and
    // volume on the receive channel are gone.
    std::vector<Bytes> sent = wire(13);
    ASSERT_EQ(sent.size(), 13u);
    EXPECT_EQ(std::vector<Bytes>(sent.begin(), sent.begin() + 5),
              (std::vector<Bytes>{system(0x00, 1, 2),
                                  {0xB1, 0x00, 0x3F},
                                  {0xB1, 0x20, 0x40},
                                  {0xC1, 20},
                                  system(0x17, 2, 2)}));
    EXPECT_EQ(sent[5].size(), 57u);
    EXPECT_EQ(sent[12], (Bytes{0xB5, 7, 10}));
    EXPECT_TRUE(Form1->BPreset->isChecked());

    // Running the command again and confirming what it proposes leaves the file as it is.
    const std::vector<Bytes> once = messagesOf(file());
    setInitParams([](TSetSMFInit& d) {
        EXPECT_TRUE(d.CBCurrent->isChecked());
        EXPECT_TRUE(d.RBCurrFile->isChecked());
        EXPECT_TRUE(d.RBCurrFile->isEnabled());
        EXPECT_TRUE(d.RBCurrFile->text().startsWith(" Currently in the midi-file: "));
        EXPECT_EQ(d.CBPresetPFM->currentIndex(), 20);
        EXPECT_EQ(d.CBSceneCombo->currentIndex(), 2);
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(messagesOf(file()), once);
}

// --- Scrolling message ---

TEST_F(PlayerToolsTest, TheScrollingMessageDialogOffersTheFilesNoteValues) {
    SongFile song;
    song.at(10, {0x90, 60, 100}).at(2000, {0x80, 60, 0});
    ASSERT_TRUE(Player->Load(song.save("scroll.mid")));
    bool asked = false;
    scrollingMessage([&](TScrMsg& d) {
        asked = true;
        // The buttons carry their length in ticks, derived from the song's 480 ticks per quarter
        // note: 480, 240 and 120. The slider runs from 60 to 960, an eighth of a quarter note to
        // two quarter notes.
        EXPECT_EQ(TScrMsg::Tag(d.B1_4), 480);
        EXPECT_EQ(TScrMsg::Tag(d.B1_8), 240);
        EXPECT_EQ(TScrMsg::Tag(d.B1_16), 120);
        EXPECT_EQ(d.SBSpeed->minimum(), 60);
        EXPECT_EQ(d.SBSpeed->maximum(), 960);
        EXPECT_EQ(d.SBSpeed->value(), 240);
        EXPECT_EQ(d.SBSpeed->pageStep(), 60);
        EXPECT_EQ(d.LSpeed->text(), "240 ticks");
        // A button is bold while the slider has exactly its value. At the proposed 240 that is the
        // eighth note; at 300, set below, it is none of them.
        EXPECT_TRUE(d.B1_8->font().bold());
        EXPECT_FALSE(d.B1_4->font().bold());
        d.B1_4->click();
        EXPECT_EQ(d.SBSpeed->value(), 480);
        EXPECT_TRUE(d.B1_4->font().bold());
        EXPECT_FALSE(d.B1_8->font().bold());
        d.SBSpeed->setValue(300);
        EXPECT_FALSE(d.B1_4->font().bold());
        EXPECT_EQ(TScrMsg::Tag(d.RBBegin), 0);
        EXPECT_TRUE(d.RBBegin->isChecked());
        EXPECT_TRUE(d.NoMessageTrack);
        // isHidden is asked instead of isVisible, because a control inside a dialog that is not on
        // screen is never visible, whether it was hidden or not.
        EXPECT_TRUE(d.CBOverwrite->isHidden());
        EXPECT_TRUE(d.LOverwrite->isHidden());
        d.BOKClick(); // no text: nothing
        // With an empty text OK does not accept the dialog, and the track count below stays at 2.
        EXPECT_EQ(d.result(), int(QDialog::Rejected));
    });
    EXPECT_TRUE(asked);
    EXPECT_EQ(file().TrackCount(), 2);

    // With the player moved to tick 1000 the current position, rounded to a beat, is proposed.
    file().Seek(1000);
    scrollingMessage([](TScrMsg& d) {
        EXPECT_EQ(TScrMsg::Tag(d.RBBegin), 0);
        // 1000 ticks are a little over two beats of 480, so 960 is proposed.
        EXPECT_EQ(TScrMsg::Tag(d.RBCurrent), 960);
        EXPECT_TRUE(d.RBCurrent->isChecked());
    });
}

// The note-value buttons turn bold when chosen: in the program's font each shows its whole
// text in bold, inside its group, and the groups and buttons stay apart inside the dialog.
TEST_F(PlayerToolsTest, TheSpeedButtonsShowTheirWholeTextInBold) {
    SongFile song;
    song.at(0, {0x90, 60, 100}).at(2000, {0x80, 60, 0});
    ASSERT_TRUE(Player->Load(song.save("speed-buttons.mid")));
    scrollingMessage([](TScrMsg& d) {
        const QRect dialog(QPoint(0, 0), d.size());
        for (QPushButton* b : {d.B1_4, d.B1_8, d.B1_16}) {
            // The width is measured with a bold copy of the button's own font, because bold text
            // is wider and a button that fits its text at first could cut it off once chosen.
            QFont bold = b->font();
            bold.setBold(true);
            QStyleOptionButton option;
            option.initFrom(b);
            option.rect = b->rect();
            option.text = b->text();
            option.fontMetrics = QFontMetrics(bold);
            // The style is asked for the area left for the text inside the frame; the full width
            // of the button would be too generous.
            const QRect contents =
                b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
            EXPECT_LE(QFontMetrics(bold).horizontalAdvance(b->text()), contents.width())
                << b->text().toStdString();
            // A widget's geometry is relative to its parent, so the buttons are compared with a
            // rectangle at 0,0 of the group's size, and the controls further down with one of the
            // dialog's size.
            EXPECT_TRUE(QRect(QPoint(0, 0), d.GBSpeed->size()).contains(b->geometry()))
                << b->text().toStdString();
        }
        // QRect::right() is the last column inside the rectangle, so buttons that touch pass and
        // buttons that overlap by two columns or more fail.
        EXPECT_LE(d.B1_4->geometry().right(), d.B1_8->geometry().left());
        EXPECT_LE(d.B1_8->geometry().right(), d.B1_16->geometry().left());
        EXPECT_FALSE(d.GBSpeed->geometry().intersects(d.GBBegin->geometry()));
        EXPECT_FALSE(d.GBSpeed->geometry().intersects(d.CBOverwrite->geometry()));
        for (QWidget* w : std::initializer_list<QWidget*>{d.Label1, d.MScrMsg, d.GBSpeed, d.GBBegin,
                                                          d.CBOverwrite, d.LOverwrite, d.BOK,
                                                          d.BCancel, d.BHelp})
            EXPECT_TRUE(dialog.contains(w->geometry())) << w->metaObject()->className();
    });
}

TEST_F(PlayerToolsTest, OkWritesTheMessageAndASecondOkAddsOrReplaces) {
    SongFile song;
    song.at(0, {0x90, 60, 100}).at(4000, {0x80, 60, 0});
    ASSERT_TRUE(Player->Load(song.save("message.mid")));
    SMFInfo->show();
    Player->FillInfo();
    // Adding the message track moves the record target up by one; the later runs reuse that track
    // and must leave the target alone.
    const int recordTarget = Player->Control().RecordTarget();
    scrollingMessage([](TScrMsg& d) {
        // The line break is dropped: the steps below show ABC.
        d.MScrMsg->setPlainText("A\nBC");
        d.BOKClick();
    });
    ASSERT_EQ(file().TrackCount(), 3);
    EXPECT_EQ(player::FindMessageTrack(file()), 2);
    EXPECT_EQ(Player->Control().RecordTarget(), recordTarget + 1);
    // The information window was open and filled before, so this shows that OK also refreshes it.
    EXPECT_EQ(SMFInfo->InfoList->item(0)->text(), "Track 02 Name: Lorimbel Scrolling Message");
    // Rebuilds the display texts from the new track. Each SysEx carries one character: byte 6 is
    // its position and byte 7 the character. Position 0 begins a new step, so the first SysEx must
    // have it, or found.back() would be called on an empty list.
    auto steps = [] {
        std::vector<std::pair<std::int32_t, std::string>> found;
        const TTrack& t = *file().GetTrack(2);
        for (PTrackEvent e = t.Head(); e != t.EndOfTrack(); e = e->Next) {
            if (e->Status != 0xF0)
                continue;
            if (e->DataPtr[6] == 0)
                found.push_back({e->Time, ""});
            found.back().second += char(e->DataPtr[7]);
        }
        return found;
    };
    // The display is eight characters wide. It starts blank, then one character enters from the
    // right every 240 ticks, the proposed speed, so three characters make four steps.
    EXPECT_EQ(steps(),
              (std::vector<std::pair<std::int32_t, std::string>>{
                  {0, "        "}, {240, "       A"}, {480, "      AB"}, {720, "     ABC"}}));

    for (bool overwrite : {false, true}) {
        scrollingMessage([overwrite](TScrMsg& d) {
            EXPECT_FALSE(d.NoMessageTrack);
            EXPECT_EQ(d.MessageTrackIndex, 2);
            EXPECT_FALSE(d.CBOverwrite->isHidden());
            d.CBOverwrite->setChecked(overwrite);
            d.MScrMsg->setPlainText("Z");
            d.RBCurrent->setChecked(true);
            d.BOKClick();
        });
        EXPECT_EQ(file().TrackCount(), 3);
        EXPECT_EQ(Player->Control().RecordTarget(), recordTarget + 1);
    }
    // Added: four steps of ABC and two of Z; then replaced: only Z's two.
    EXPECT_EQ(steps(), (std::vector<std::pair<std::int32_t, std::string>>{{0, "        "},
                                                                          {240, "       Z"}}));
}

// --- File information ---

TEST_F(PlayerToolsTest, TheInformationWindowListsTheFile) {
    SongFile song(4);
    song.text(0, 3, "Piano", 3)
        .text(0, 2, "(c) us")
        .text(0, 1, "tab\there", 1)
        .at(480, {0x90, 60, 100}, 3)
        .text(490, 1, "after the note")
        .at(960, {0x80, 60, 0}, 3);
    ASSERT_TRUE(Player->Load(song.save("info.mid")));
    QAction* info = nullptr;
    for (QAction* a : Player->findChildren<QAction*>())
        if (a->text() == "&Info")
            info = a;
    ASSERT_NE(info, nullptr);
    info->trigger();
    ASSERT_TRUE(SMFInfo->isVisible());
    EXPECT_EQ(SMFInfo->windowTitle(), "CS1x File Info - info.mid");
    QStringList lines;
    for (int i = 0; i < SMFInfo->InfoList->count(); ++i)
        lines << SMFInfo->InfoList->item(i)->text();
    // The song sets no tempo, so the MIDI default of 120 applies: its 960 ticks are two beats,
    // which last one second.
    EXPECT_EQ(lines,
              (QStringList{"Copyright: (c) us", "Track 01 Text: tabhere", "Track 03 Name: Piano",
                           "", "Number of Tracks: 4", "Tempo: 120.00", "Time:0:01:000"}));
    const QImage picture = savePicture(*SMFInfo, "FileInfo");
    EXPECT_GT(colours(picture), 2u);
    // A failed load empties it.
    Player->Load(tempPath("does-not-exist.mid"));
    EXPECT_EQ(SMFInfo->InfoList->count(), 0);
}

TEST_F(PlayerToolsTest, PicturesOfTheTwoDialogs) {
    SongFile song;
    song.at(0, system(0x06, 0x03)).at(0, {0xC0, 5}).at(10, {0x90, 60, 100});
    ASSERT_TRUE(Player->Load(song.save("pictures.mid")));
    scrollingMessage([this](TScrMsg& d) {
        d.MScrMsg->setPlainText("Lorimbel plays");
        d.show();
        // ASSERT is possible here because this callback returns nothing. The next one returns the
        // dialog's answer, so it has to use EXPECT.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        EXPECT_GT(colours(savePicture(d, "ScrollingMessage")), 2u);
        d.hide();
    });
    setInitParams([this](TSetSMFInit& d) {
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        EXPECT_EQ(d.size(), QSize(249, 308));
        EXPECT_GT(colours(savePicture(d, "SetInitParams")), 2u);
        d.hide();
        return int(QDialog::Rejected);
    });
}

// --- Into the virtual CS1x ---

TEST_F(PlayerToolsTest, AFileWithSetUpDataWrittenByUsPlaysIntoTheVirtualCS1x) {
    // These ports replace the loopback ports opened in SetUp, so the player needs the new handle
    // as well.
    openVirtualCS1xPorts();
    ASSERT_FALSE(HasFatalFailure());
    Player->SetMidiOut(MidiOutPort->Handle);
    Form1->UtilityData(0x00) = 4; // the receive channel the file sets

    SongFile song;
    song.at(0, {0x94, 60, 100}, 1).at(480, {0x84, 60, 0}, 1);
    ASSERT_TRUE(Player->Load(song.save("synth.mid")));
    setInitParams([](TSetSMFInit& d) {
        // The song has no set-up data, so the boxes start off and each click turns one on. The
        // choices must come back below as receive channel 4, mode byte 3, scene 2 and user
        // performance 6.
        d.CBPFMMode->click();
        d.CBPFMRecvCh->click();
        d.CBUserPreset->click();
        d.RBUser->click();
        d.CBUserPFM->setCurrentIndex(6);
        d.CBScene->click();
        d.CBSceneCombo->setCurrentIndex(2);
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(boxTexts().empty());
    const std::string saved = tempPath("synth-setup.mid");
    file().SaveToFile(saved);

    // The synthesizer elsewhere: receive channel 1, preset 1, no scene.
    auto elsewhere = [this] {
        // OK has already sent the set-up to the synthesizer. Waiting for it to be handled first
        // keeps late messages from overwriting the values set here, which all differ from those
        // the file sets.
        backend->synth().settle();
        backend->synth().withSimulator([](sim::Simulator& s) {
            s.memory().utility[0x00] = 0;
            s.memory().utility[0x17] = 0;
            s.memory().utility[0x06] = 0;
            s.memory().selectedBank = sim::PerformanceBankKind::Preset;
            s.memory().selectedProgram = 0;
        });
    };
    auto chosen = [this] {
        // The condition never holds, so this simply runs the event loop for 200 ms to let the
        // messages leave before the synthesizer is waited for and its memory read.
        testing_support::pumpUntil([] { return false; }, 200);
        backend->synth().settle();
        const sim::SynthMemory m = synthMemory();
        EXPECT_EQ(m.utility[0x00], 4);
        EXPECT_EQ(m.utility[0x06], 3);
        EXPECT_EQ(m.utility[0x17], 2);
        EXPECT_EQ(m.selectedBank, sim::PerformanceBankKind::User);
        EXPECT_EQ(m.selectedProgram, 6);
    };

    elsewhere();
    ASSERT_TRUE(Player->Load(saved)); // the set-up part goes out after the load
    EXPECT_TRUE(boxTexts().empty());
    chosen();

    // The memory is reset again so that the second check can pass only through what playing sends,
    // not through what the load left behind.
    elsewhere();
    Player->BPlay()->click(); // and the file plays it
    ASSERT_TRUE(testing_support::pumpUntil([] { return file().Stopped(); }, 10000));
    chosen();
}

} // namespace

namespace {

// The file information window's bounds in the settings file.
class PlayerToolsSettingsTest : public testing_support::ProgramFixture {
protected:
    PlayerToolsSettingsTest() : ProgramFixture({.manualClock = true}) {}
};

TEST_F(PlayerToolsSettingsTest, TheInformationWindowKeepsItsBounds) {
    // The settings are written before the program starts, because the window takes its bounds from
    // them at the start.
    settings.write("[Player]\nInfoLeft=40\nInfoTop=60\nInfoWidth=333\nInfoHeight=222\n");
    dialogs.defaultAnswer = platform::ui::Answer::No;
    startProgram();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(SMFInfo->size(), QSize(333, 222));
    EXPECT_EQ(SMFInfo->pos(), QPoint(40, 60));
    SMFInfo->resize(301, 202);
    SMFInfo->move(70, 80);
    // The new bounds are read back from the file after closing, and the four values differ from
    // those written at first, so leftovers cannot pass.
    closeProgram();
    const platform::ProfileFile file = settings.read();
    EXPECT_EQ(file.value("Player", "InfoWidth"), "301");
    EXPECT_EQ(file.value("Player", "InfoHeight"), "202");
    EXPECT_EQ(file.value("Player", "InfoLeft"), "70");
    EXPECT_EQ(file.value("Player", "InfoTop"), "80");
}

} // namespace
