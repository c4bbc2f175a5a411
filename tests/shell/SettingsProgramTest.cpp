// The settings file and going online, with the whole program in-process: what a missing or
// damaged file gives, what is written at exit, port matching by cleaned name, the questions
// when no port is chosen, and the start-up that finds the virtual CS1x and stays online.

#include "controls/TKeyboard.h"
#include "controls/TMidiKeyb.h"
#include "core/Core.h"
#include "core/PortWatch.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "platform/MidiBackend.h"
#include "platform/ProfileFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ScrollLever.h"
#include "shell/TSettings.h"
#include "sim/VirtualCS1xBackend.h"
#include "support/ProgramFixture.h"
#include "windows/ProgramObjects.h"
#include "windows/banktools/TRandomizer.h"
#include "windows/common/Hints.h"
#include "windows/editor/TPEdit.h"
#include "windows/panel/TForm1.h"
#include "windows/player/TPlayer.h"
#include "windows/settings/TSettingForm.h"
#include "windows/utility/TUtility.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace {

using platform::ui::Answer;

// Searches that find nothing take seconds of the fixture's clock, not of the test's time.
class SettingsProgramTest : public testing_support::ProgramFixture {
protected:
    SettingsProgramTest() : ProgramFixture({.manualClock = true}) {}
};

TEST_F(SettingsProgramTest, AMissingFileGivesEveryDefaultAndAsksOnceForPorts) {
    dialogs.defaultAnswer = Answer::No;
    startProgram();
    EXPECT_EQ(DeviceNumber, 0);
    EXPECT_TRUE(AutoFindDevice);
    EXPECT_EQ(core::Core::current().Transfer().SendSpeed, 100);
    EXPECT_EQ(core::Core::current().Files().MidiFileSpeed, 100);
    EXPECT_EQ(core::Core::current().Transfer().SelfReceiveWait, 2);
    EXPECT_TRUE(Form1->ShowHelp);
    EXPECT_FALSE(Form1->IsOnline());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text,
              "You have not selected the Midi ports.\n\rDo you want to select them now ?");
    EXPECT_EQ(dialogs.boxes[0].helpTopic, 20);
    closeProgram();
    platform::ProfileFile file = settings.read();
    EXPECT_FALSE(file.value("Settings", "SendSpeed")) << "100 is not written";
    EXPECT_FALSE(file.value("Settings", "MidiIn")) << "no device chosen";
    EXPECT_EQ(file.readString("Settings", "DeviceNumber", ""), "1");
    EXPECT_EQ(file.readString("Last", "ShowHelp", ""), "0");
}

// A variation preset of type "Rev Room1".
const std::string RoomPreset = "0003000500060016000400310028";

TEST_F(SettingsProgramTest, DamagedValuesGiveDefaultsAndTheRestIsKeptInOrder) {
    settings.write(
        "[Settings]\nSendSpeed=" + std::string(10000, '9') +
        "\nDeviceNumber=x7\nMidiFileSpeed=0x50\nAutoFindDevice=0\nSelfReceiveWait=\x01\xff" +
        "\n[Vari Presets]\nName0=Hall\nValue0=1\nName1=Room\nValue1=" + RoomPreset +
        "\n"
        "[Bank Compiler]\nName1=Mine\nDir1=/tmp\nName2=Old\nDir2=/var\nLeft=5\n"
        "[Last]\nMKChord=99\nRandomizer=abc\nFilterIndex2=2\n");
    dialogs.defaultAnswer = Answer::No;
    startProgram();
    EXPECT_EQ(core::Core::current().Transfer().SendSpeed, 100);
    EXPECT_EQ(DeviceNumber, 0);
    EXPECT_EQ(core::Core::current().Files().MidiFileSpeed, 80);
    EXPECT_FALSE(AutoFindDevice);
    EXPECT_EQ(core::Core::current().Transfer().SelfReceiveWait, 2);
    EXPECT_EQ(core::Core::current().Files().FilterIndex[1], 2);
    core::Core::current().Transfer().SendSpeed = 100;
    closeProgram();
    platform::ProfileFile file = settings.read();
    EXPECT_FALSE(file.value("Settings", "SendSpeed"));
    EXPECT_EQ(file.readString("Settings", "MidiFileSpeed", ""), "80");
    // A preset whose value is not 28 characters long is not taken; the others are written
    // again from the editor, counted from 0.
    EXPECT_EQ(file.entries("Vari Presets"), (std::vector<platform::ProfileFile::Entry>{
                                                {"Name0", "Room"}, {"Value0", RoomPreset}}));
    // The bank compiler gives its favourites back (both directories exist): written again
    // in menu order, after the keys kept in place.
    auto compiler = file.entries("Bank Compiler");
    ASSERT_GE(compiler.size(), 5u);
    const auto name1 =
        std::find(compiler.begin(), compiler.end(), platform::ProfileFile::Entry{"Name1", "Mine"});
    ASSERT_NE(name1, compiler.end());
    ASSERT_GE(std::distance(name1, compiler.end()), 4);
    EXPECT_EQ(name1[1], (platform::ProfileFile::Entry{"Dir1", "/tmp"}));
    EXPECT_EQ(name1[2], (platform::ProfileFile::Entry{"Name2", "Old"}));
    EXPECT_EQ(name1[3], (platform::ProfileFile::Entry{"Dir2", "/var"}));
    EXPECT_EQ(file.readString("Last", "MKChord", ""), "7") << "the last chord item";
    // The randomizer took "abc" as three unticked boxes (only "1" ticks one) and writes all of
    // its boxes back.
    EXPECT_EQ(file.readString("Last", "Randomizer", ""),
              "000" + std::string(16, '1') + std::string(9, '0') + "1");
    EXPECT_EQ(file.readString("Last", "FilterIndex2", ""), "2");
}

TEST_F(SettingsProgramTest, VariationPresetsAreReadAtStartAndWrittenAtClose) {
    // The Comment line belongs to no preset. The section is rebuilt from the box at exit, so the
    // list expected at the end does not contain it.
    settings.write("[Vari Presets]\nName0=Room\nValue0=" + RoomPreset + "\nComment=kept?\n");
    dialogs.defaultAnswer = Answer::No;
    startProgram();
    auto* presets = PEdit->findChild<QComboBox*>("CBPreset");
    ASSERT_NE(presets, nullptr);
    // One entry comes from the file, the other is the fixed "None" at index 0.
    ASSERT_EQ(presets->count(), 2);
    EXPECT_EQ(presets->itemText(0), "None");
    EXPECT_EQ(presets->itemText(1), "Room");
    EXPECT_EQ(presets->currentText(), "none") << "the box's text before any choice";
    // "Delay L,C,R" with its defaults, saved under a new name.
    PEdit->CBVariTypeClick(0);
    PEdit->CBVariTypeClick(9);
    // The save takes the preset's name from the box's edit text and its values from the type
    // chosen above, so both must be set before BSavePresetClick.
    presets->setEditText("Delay");
    PEdit->BSavePresetClick();
    closeProgram();
    platform::ProfileFile file = settings.read();
    EXPECT_EQ(file.entries("Vari Presets"), (std::vector<platform::ProfileFile::Entry>{
                                                {"Name0", "Room"},
                                                {"Value0", RoomPreset},
                                                {"Name1", "Delay"},
                                                {"Value1", "00090D05068313881388004A0020"}}))
        << "the section is erased and written again from the preset box";
}

TEST_F(SettingsProgramTest, PortsAreStoredByCleanedNameAndMatchedAgain) {
    // The loopback's devices are "MIDI [A] Out 1" and "MIDI [A] In 1"; it never answers.
    addLoopback({.name = "MIDI [A]"});
    // Neither name equals its device's name literally: "midi a in 1" differs in case and brackets,
    // and "MIDIAOUT1" lacks the spaces too. Both still match, so case, spaces and brackets do not
    // count in the comparison.
    settings.write("[Settings]\nMidiIn=midi a in 1\nMidiOut=MIDIAOUT1\n");
    startProgram();
    EXPECT_EQ(MidiInPort->ProductName, "MIDI [A] In 1");
    EXPECT_EQ(MidiOutPort->ProductName, "MIDI [A] Out 1");
    // AutoFindDevice is absent from the file and defaults to true, so opening the ports starts a
    // search, and its failure is reported in this window.
    EXPECT_EQ(modal->shown, std::vector<std::string>{"No response"}) << "the search ran";
    EXPECT_FALSE(Form1->IsOnline()) << "nothing answered: offline again";
    closeProgram();
    // What is stored is the device's own name without its brackets, not the spelling that was in
    // the file before.
    EXPECT_EQ(settings.read().readString("Settings", "MidiOut", ""), "MIDI A Out 1");
    EXPECT_EQ(settings.read().readString("Settings", "MidiIn", ""), "MIDI A In 1");
}

TEST_F(SettingsProgramTest, StartUpWithTheVirtualCS1xFindsItFetchesTheUtilityAndStaysOnline) {
    addVirtualCS1x();
    // The value is planted in the synthesizer before start-up, so finding 9 in Form1 afterwards
    // shows that the utility data was fetched over MIDI.
    backend->synth().withSimulator([](sim::Simulator& s) { s.memory().utility[0x00] = 9; });
    settings.write("[Settings]\nMidiIn=Virtual CS1x\nMidiOut=Virtual CS1x\n");
    startProgram();
    EXPECT_TRUE(Form1->IsOnline());
    // The streamed message is evaluated only when the expectation fails, that is when a box
    // exists, so front() is not called on an empty list.
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    EXPECT_TRUE(modal->shown.empty());
    EXPECT_EQ(Form1->UtilityData(0x00), 9) << "the synthesizer's utility settings came in";
    EXPECT_TRUE(Form1->BOnLine->isChecked());
    closeProgram();
    EXPECT_EQ(settings.read().readString("Settings", "MidiIn", ""), "Virtual CS1x");
}

TEST_F(SettingsProgramTest, APortInUseIsNamedAndNoLeavesBothPortsClosed) {
    addVirtualCS1x();
    // Another program holds the synthesizer's input.
    MMRESULT error = 0;
    addLoopback();
    // Opening an input needs a receiver; this one drops what arrives. It is declared before held
    // and therefore destroyed after it.
    struct Sink : platform::MidiInputSink {
        void receive(const BYTE*, std::size_t) noexcept override {}
    } sink;
    // Input 0 is the virtual CS1x, which was added first. held has to stay in scope through
    // startProgram, because the port must still be taken when the program tries to open it.
    auto held = backend->openInput(0, sink, error);
    ASSERT_TRUE(held);
    settings.write("[Settings]\nMidiIn=Virtual CS1x\nMidiOut=Virtual CS1x\n");
    dialogs.defaultAnswer = Answer::No;
    startProgram();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const std::string& text = dialogs.boxes[0].text;
    EXPECT_NE(text.find("\r\n(Virtual CS1x)\r\nDo you want to choose another midi-in port ?"),
              std::string::npos)
        << text;
    EXPECT_EQ(dialogs.boxes[0].helpTopic, 42);
    // The output was free, yet it does not stay open alone: answering No to the question about the
    // input leaves the program without either port.
    EXPECT_TRUE(MidiInPort->PortClosed);
    EXPECT_TRUE(MidiOutPort->PortClosed);
}

// A device that goes renumbers the others: the port lists follow, the entry chosen stays
// chosen under its name with its new number.
TEST_F(SettingsProgramTest, ThePortListsFollowADeviceThatWentAndKeepTheChoice) {
    auto first = addBackend(std::make_shared<platform::LoopbackBackend>(
        platform::LoopbackBackend::Options{.name = "MIDI [A]"}));
    addLoopback({.name = "MIDI [B]"});
    dialogs.defaultAnswer = Answer::No;
    startProgram();
    QListWidget* outs = SettingForm->ListMidiOut;
    auto rowNamed = [outs](const QString& name) {
        for (int row = 0; row < outs->count(); ++row)
            if (outs->item(row)->text() == name)
                return row;
        return -1;
    };
    ASSERT_GE(rowNamed("MIDI [B] Out 1"), 0);
    const int before = outs->item(rowNamed("MIDI [B] Out 1"))->data(Qt::UserRole).toInt();
    outs->item(rowNamed("MIDI [B] Out 1"))->setSelected(true);
    platform::removeMidiBackend(first.get());
    core::Core::current().Watch().Check();
    EXPECT_EQ(rowNamed("MIDI [A] Out 1"), -1);
    ASSERT_GE(rowNamed("MIDI [B] Out 1"), 0);
    QListWidgetItem* chosen = outs->item(rowNamed("MIDI [B] Out 1"));
    EXPECT_TRUE(chosen->isSelected());
    EXPECT_EQ(chosen->data(Qt::UserRole).toInt(), before - 1);
    EXPECT_EQ(outs->selectedItems().size(), 1);
}

TEST_F(SettingsProgramTest, TheDialogAppliesOnlyWhatChanged) {
    addVirtualCS1x();
    settings.write("[Settings]\nMidiIn=Virtual CS1x\nMidiOut=Virtual CS1x\nDeviceNumber=3\n"
                   "AutoFindDevice=0\n");
    startProgram();
    ASSERT_TRUE(Form1->IsOnline());
    HMIDIOUT handle = MidiOutPort->Handle;

    // Cancel after changing the device number changes nothing.
    modal->answer = [](QDialog&) {
        SettingForm->CBModelNr->setCurrentIndex(9);
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(SettingForm->Execute(TSettingForm::Ports::IfChanged));
    EXPECT_EQ(DeviceNumber, 2);

    // Only the hints and the speeds: the ports stay open as they were.
    modal->answer = [](QDialog&) {
        SettingForm->CBShowHints->setChecked(false);
        SettingForm->ESendSpeed->setText("x1");
        SettingForm->EMidiSendSpeed->setText("120");
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(SettingForm->Execute(TSettingForm::Ports::IfChanged));
    EXPECT_FALSE(shell::hintsShown());
    EXPECT_EQ(core::Core::current().Transfer().SendSpeed, 100) << "not a number";
    EXPECT_EQ(core::Core::current().Files().MidiFileSpeed, 120);
    EXPECT_EQ(MidiOutPort->Handle, handle);
    shell::setHintsShown(true);

    // Offline, a new choice of ports is stored but not opened.
    core::Core::current().CloseMidiPorts();
    modal->answer = [](QDialog&) {
        SettingForm->ListMidiIn->clearSelection();
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(SettingForm->Execute(TSettingForm::Ports::IfChanged));
    EXPECT_EQ(MidiInPort->DeviceID, 30000);
    EXPECT_FALSE(Form1->IsOnline());
}

// ---- the "Last" keys of the windows that exist ----

QRect screenArea() {
    // The available area leaves out space the desktop reserves, such as a taskbar. QRect::right()
    // is the last column inside, hence the + 1 in the table: an area of 1920 columns from 0 has
    // right() 1919, and a frame 700 wide is held at 1919 + 1 - 700 = 1220.
    return QGuiApplication::primaryScreen()->availableGeometry();
}
int frameWidth(QWidget* window) {
    return window->frameGeometry().width();
}
int centred(QWidget* window) {
    // Both halves are rounded down separately, which matters for odd widths: a screen of 1024 and
    // a frame of 701 give 512 - 350 = 162, while halving the difference 323 would give 161. Unlike
    // screenArea(), this uses the whole screen.
    return QGuiApplication::primaryScreen()->geometry().width() / 2 - frameWidth(window) / 2;
}
// Returned as a plain QWidget, so pos() and width() in the table are QWidget's own functions.
QWidget* keyb() {
    return MidiKeyb;
}

// A value in the file and what the window shows after start-up.
struct LastValue {
    const char* text;
    // A function rather than a number, because some expectations depend on the screen and on a
    // window's frame, which can be measured only once the program has started.
    std::function<long()> shown;
};
// Wraps a fixed number so that it fits the same field as the computed expectations; is(10) is a
// function that returns 10.
auto is(long value) {
    return [value] { return value; };
}

struct LastKeyRow {
    const char* key;
    // What the window shows of the key after start-up, and what it writes at exit.
    std::function<long()> shown;
    // Null where the file holds just what the window shows; the test then uses shown. It is set
    // where the two are read differently: a key width of 25 is shown, but the index of the chosen
    // item is written.
    std::function<long()> written;
    LastValue inRange, outOfRange, unreadable;
};

// The table is first used before the program starts, to build the settings text. That works
// because the lambdas read Form1, PEdit and the other globals when called, not when the table is
// made.
const std::vector<LastKeyRow>& lastKeyRows() {
    static const std::vector<LastKeyRow> rows{
        {"CPTop",
         [] { return Form1->pos().y(); },
         nullptr,
         {"10", is(10)},
         {"-5000", is(0)},
         {"x", is(0)}},
        {"CPLeft",
         [] { return Form1->pos().x(); },
         nullptr,
         {"20", is(20)},
         {"99999", [] { return screenArea().right() + 1 - frameWidth(Form1); }},
         {"0x", [] { return centred(Form1); }}},
        {"MKTop",
         [] { return keyb()->pos().y(); },
         nullptr,
         {"300", is(300)},
         {"-2147483648", is(0)},
         {"top", is(245)}},
        {"MKLeft",
         [] { return keyb()->pos().x(); },
         nullptr,
         {"30", is(30)},
         {"2147483647", [] { return screenArea().right() + 1 - frameWidth(keyb()); }},
         {"1e3", is(10)}},
        {"MKWidth",
         [] { return keyb()->width(); },
         nullptr,
         {"600", is(600)},
         {"10000", is(685)},
         {"wide", is(685)}},
        {"UTTop",
         [] { return Utility->pos().y(); },
         nullptr,
         {"50", is(50)},
         {"-1", is(0)},
         {"?", is(100)}},
        {"UTLeft",
         [] { return Utility->pos().x(); },
         nullptr,
         {"40", is(40)},
         {"-99999", is(0)},
         {"", [] { return centred(Utility); }}},
        {"PETop",
         [] { return PEdit->pos().y(); },
         nullptr,
         {"60", is(60)},
         {"-40000", is(0)},
         {"-",
          [] {
              // The default place is 30 above the bottom of the screen, but not above its top: a
              // height of 1080 and a frame of 600 give 450, while a frame higher than the screen
              // gives 0.
              return std::max(0, QGuiApplication::primaryScreen()->geometry().height() -
                                     PEdit->frameGeometry().height() - 30);
          }}},
        {"PELeft",
         [] { return PEdit->pos().x(); },
         nullptr,
         {"70", is(70)},
         {"-5", is(0)},
         {"seventy", [] { return centred(PEdit); }}},
        {"RATop",
         [] { return Randomizer->pos().y(); },
         nullptr,
         {"80", is(80)},
         {"-80", is(0)},
         {"8O",
          [] {
              // The value in this row ends in the letter O, not a zero, so it is unreadable as a
              // whole; its leading 8 is not taken.
              return std::max(0, QGuiApplication::primaryScreen()->geometry().height() -
                                     Randomizer->frameGeometry().height() - 30);
          }}},
        {"RALeft",
         [] { return Randomizer->pos().x(); },
         nullptr,
         {"90", is(90)},
         {"-90", is(0)},
         {"0x-1", [] { return centred(Randomizer); }}},
        // The keyboard itself follows the base note, the chord and the key width.
        {"MKBase",
         [] { return MidiKeyb->Keyboard1().BaseNote(); },
         [] { return MidiKeyb->SBBaseNote().value(); },
         {"48", is(48)},
         {"-20", is(0)},
         {"C3", is(36)}},
        {"MKChord",
         [] { return long(MidiKeyb->Keyboard1().Chord()); },
         [] { return MidiKeyb->CBChord().currentIndex(); },
         {"3", is(3)},
         {"99", is(7)},
         {"Major", is(0)}},
        {"MKKeyWidth",
         [] { return MidiKeyb->Keyboard1().KeyWidth(); },
         [] { return MidiKeyb->CBKeyWidth().currentIndex(); },
         {"0", is(10)},
         {"5", is(25)},
         {"Big", is(15)}},
    };
    return rows;
}

// One start-up per column of the table: every key's value in the file, the window's state
// after start-up, and what is written at exit.
class LastKeysTest : public SettingsProgramTest,
                     public ::testing::WithParamInterface<LastValue LastKeyRow::*> {};

TEST_P(LastKeysTest, TheWindowShowsTheValueAndWritesItBackAtExit) {
    std::string text = "[Last]\n";
    // The parameter is a pointer to one of the three LastValue members, so row.*GetParam() picks
    // the same column in every row. For outOfRange the text starts with "CPTop=-5000" and
    // "CPLeft=99999".
    for (const LastKeyRow& row : lastKeyRows())
        text += std::string(row.key) + "=" + (row.*GetParam()).text + "\n";
    settings.write(text);
    dialogs.defaultAnswer = Answer::No;
    startProgram();
    std::vector<long> written;
    for (const LastKeyRow& row : lastKeyRows()) {
        const LastValue& value = row.*GetParam();
        EXPECT_EQ(row.shown(), value.shown()) << row.key << "=" << value.text;
        // Noted while the windows exist and before the keyboard is shown, in row order, so that
        // index i below belongs to row i.
        written.push_back(row.written ? row.written() : row.shown());
    }
    // Showing the mouse keyboard applies what its controls show: its keys stay as they are.
    MidiKeyb->show();
    // Showing a window queues events; they have to be handled before the keyboard is measured
    // again.
    QCoreApplication::processEvents();
    const std::set<std::string> keyboardKeys{"MKWidth", "MKBase", "MKChord", "MKKeyWidth"};
    for (const LastKeyRow& row : lastKeyRows()) {
        if (keyboardKeys.count(row.key)) {
            EXPECT_EQ(row.shown(), (row.*GetParam()).shown()) << row.key << " once shown";
        }
    }
    closeProgram();
    platform::ProfileFile file = settings.read();
    for (std::size_t i = 0; i < lastKeyRows().size(); ++i) {
        const LastKeyRow& row = lastKeyRows()[i];
        // The fallback text tells a key that was not written from one written with a wrong value.
        // For MKKeyWidth=5 the limited item index 2 is expected here, not the width 25.
        EXPECT_EQ(file.readString("Last", row.key, "(missing)"), std::to_string(written[i]))
            << row.key << "=" << (row.*GetParam()).text;
    }
}

INSTANTIATE_TEST_SUITE_P(Values, LastKeysTest,
                         ::testing::Values(&LastKeyRow::inRange, &LastKeyRow::outOfRange,
                                           &LastKeyRow::unreadable),
                         [](const auto& info) {
                             // The names follow the order of the Values list above. Test names
                             // must be unique, so a further column needs its own name here;
                             // otherwise it would be called "Unreadable" as well.
                             return info.index == 0   ? std::string("InRange")
                                    : info.index == 1 ? std::string("OutOfRange")
                                                      : std::string("Unreadable");
                         });

// The Doctor button beside the send speed runs the doctor on the ports the program uses; the
// speed taken in its window goes into the field, and OK keeps it.
TEST_F(SettingsProgramTest, TheDoctorsProposalGoesIntoTheSendSpeed) {
    addVirtualCS1x();
    settings.write("[Settings]\nMidiIn=Virtual CS1x\nMidiOut=Virtual CS1x\n");
    startProgram();
    ASSERT_TRUE(Form1->IsOnline());
    std::string shownSpeed;
    modal->answer = [&](QDialog& dialog) {
        if (&dialog == SettingForm) {
            SettingForm->SelectPage(TSettingForm::Page::Advanced);
            SettingForm->resize(SettingForm->sizeHint().expandedTo(SettingForm->size()));
            QPixmap picture(SettingForm->size());
            SettingForm->render(&picture);
            QDir().mkpath(QStringLiteral(LORIMBEL_PICTURE_DIR));
            EXPECT_TRUE(picture.save(QStringLiteral(LORIMBEL_PICTURE_DIR "/settings-doctor.png")));
            SettingForm->BDoctor->click();
            shownSpeed = SettingForm->ESendSpeed->text().toStdString();
            return int(QDialog::Accepted);
        }
        return int(QDialog::Accepted); // the doctor's window: Use
    };
    EXPECT_TRUE(SettingForm->Execute(TSettingForm::Ports::IfChanged));
    EXPECT_EQ(modal->shown, (std::vector<std::string>{"Settings", "Transfer Doctor"}));
    EXPECT_EQ(shownSpeed, "231") << "nothing is lost on the virtual CS1x";
    EXPECT_EQ(core::Core::current().Transfer().SendSpeed, 231);
    EXPECT_TRUE(dialogs.boxes.empty());
    closeProgram();
    EXPECT_EQ(settings.read().readString("Settings", "SendSpeed", ""), "231");
}

// The mouse keyboard's expressive options come back at start-up and are kept while on.
TEST_F(SettingsProgramTest, TheMouseKeyboardOptionsComeBackAndOnlyThoseOnAreKept) {
    settings.write("[Last]\nMKLatch=1\nMKVelocityByHeight=1\n");
    dialogs.defaultAnswer = Answer::No;
    startProgram();
    EXPECT_TRUE(MidiKeyb->CBLatch().isChecked());
    // The box and the keyboard are checked separately: a restored tick must also have taken effect
    // on the keys.
    EXPECT_TRUE(MidiKeyb->Keyboard1().Latch());
    EXPECT_TRUE(MidiKeyb->Keyboard1().VelocityByHeight());
    EXPECT_FALSE(MidiKeyb->CBSourceColours().isChecked());
    EXPECT_FALSE(MidiKeyb->Keyboard1().ShowSources());
    // A click toggles: the latch, on from the file, goes off, and the source colours, absent from
    // the file, go on. The height option is left alone and must survive as it was.
    MidiKeyb->CBLatch().click();
    MidiKeyb->CBSourceColours().click();
    closeProgram();
    platform::ProfileFile file = settings.read();
    EXPECT_EQ(file.readString("Last", "MKLatch", "(missing)"), "(missing)");
    EXPECT_EQ(file.readString("Last", "MKVelocityByHeight", "(missing)"), "1");
    EXPECT_EQ(file.readString("Last", "MKSourceColours", "(missing)"), "1");
}

// Asking before the edit buffer is sent again after a reconnect: off unless the file says so,
// and kept only while on.
TEST_F(SettingsProgramTest, AskBeforeResendComesFromTheFileAndIsKeptOnlyWhileOn) {
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        settings.write(on ? "[Settings]\nAskBeforeResend=1\n" : "[Settings]\n");
        dialogs.defaultAnswer = Answer::No;
        startProgram();
        EXPECT_EQ(core::Core::current().AskBeforeResend, on);
        closeProgram();
        EXPECT_EQ(settings.read().readString("Settings", "AskBeforeResend", "(missing)"),
                  on ? "1" : "(missing)");
        endProgram();
    }
}

// ---- the player ----

TEST_F(SettingsProgramTest, PlayerTakesClockAccuracyAndRecentFilesAndWritesThemBack) {
    const std::string folder = settings.folder().toStdString();
    auto file = [&](const char* name) {
        const std::string path = folder + "/" + name;
        // The temporary stream is closed at the end of the statement, so the file is on disk
        // before the program starts. It must exist, because history entries without a file are
        // left out.
        std::ofstream(path) << "MThd";
        return path;
    };
    const std::string a = file("a.mid"), b = file("b.mid"), c = file("c.mid");
    const std::string gone = folder + "/gone.mid";
    // The lines stand in reverse, so the number in the key and not the position decides the place.
    // Entry 3 names a file never created; the list closes the gap, and a.mid moves from 4 to 3.
    settings.write("[Player]\nSendMTC=0\nTimerAccuracy=6\nInitialDir=" + folder + "\nHistory4=" +
                   a + "\nHistory3=" + gone + "\nHistory2=" + b + "\nHistory1=" + c + "\n");
    dialogs.defaultAnswer = Answer::No;
    startProgram();
    EXPECT_FALSE(Player->Control().ClockEnabled());
    EXPECT_EQ(Player->Control().Accuracy(), 6);
    EXPECT_EQ(Player->Recent().Path(1), c);
    EXPECT_EQ(Player->Recent().Path(2), b);
    EXPECT_EQ(Player->Recent().Path(3), a); // the missing file was left out
    EXPECT_EQ(Player->Recent().Path(4), "");
    EXPECT_EQ(Player->InitialDir(), folder);
    closeProgram();
    platform::ProfileFile written = settings.read();
    EXPECT_EQ(written.readString("Player", "History1", ""), c);
    EXPECT_EQ(written.readString("Player", "History2", ""), b);
    EXPECT_EQ(written.readString("Player", "History3", ""), a);
    EXPECT_EQ(written.readString("Player", "History4", "(missing)"), "(missing)");
    EXPECT_EQ(written.readString("Player", "TimerAccuracy", ""), "6");
    EXPECT_EQ(written.readString("Player", "InitialDir", ""), folder);
}

// ---- ports whose device is not there ----

TEST_F(SettingsProgramTest, AStoredPortWhoseDeviceIsAbsentIsKeptUnlessAnotherIsChosen) {
    addVirtualCS1x();
    settings.write("[Settings]\nMidiIn=Unplugged Synth In\nMidiOut=Unplugged Synth Out\n");
    // The question whether to choose ports now is answered Yes; the dialog closes with OK and
    // nothing chosen.
    dialogs.answers = {Answer::Yes, Answer::No};
    modal->answer = [](QDialog&) { return int(QDialog::Accepted); };
    startProgram();
    EXPECT_EQ(MidiInPort->DeviceID, 30000);
    closeProgram();
    // Closing the dialog with nothing chosen does not count as giving up the stored devices, so
    // both names survive although no port was open.
    EXPECT_EQ(settings.read().readString("Settings", "MidiIn", ""), "Unplugged Synth In");
    EXPECT_EQ(settings.read().readString("Settings", "MidiOut", ""), "Unplugged Synth Out");

    // The next run the user chooses the virtual CS1x's output only.
    endProgram();
    // The stored names still match no device, so the question about the ports comes again at this
    // start.
    dialogs.answers = {Answer::No};
    startProgram();
    modal->answer = [](QDialog&) {
        auto found = SettingForm->ListMidiOut->findItems("Virtual CS1x", Qt::MatchExactly);
        if (!found.isEmpty())
            SettingForm->ListMidiOut->setCurrentItem(found.front());
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(SettingForm->Execute(TSettingForm::Ports::IfChanged));
    closeProgram();
    // The two directions are kept independently: choosing an output replaces its name and leaves
    // that of the absent input.
    EXPECT_EQ(settings.read().readString("Settings", "MidiIn", ""), "Unplugged Synth In");
    EXPECT_EQ(settings.read().readString("Settings", "MidiOut", ""), "Virtual CS1x");

    // A stored device that is there and then chosen away leaves no name.
    endProgram();
    startProgram();
    ASSERT_EQ(MidiOutPort->ProductName, "Virtual CS1x");
    modal->answer = [](QDialog&) {
        SettingForm->ListMidiOut->clearSelection();
        // In a Qt list the current item and the selection are separate, so clearing the selection
        // alone would leave a current item behind.
        SettingForm->ListMidiOut->setCurrentItem(nullptr);
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(SettingForm->Execute(TSettingForm::Ports::IfChanged));
    closeProgram();
    EXPECT_FALSE(settings.read().value("Settings", "MidiOut"));
}

// ---- a folder that cannot be written ----

TEST_F(SettingsProgramTest, BesideAFolderThatCannotBeWrittenTheFileIsWrittenInPlace) {
    settings.write("[Settings]\nDeviceNumber=3\n[Last]\nCPTop=5\n");
    dialogs.defaultAnswer = Answer::No;
    startProgram();
    // Differs from the 3 in the file, so finding 7 there afterwards proves that the closing run
    // really wrote it.
    DeviceNumber = 6;
    // Set only after start-up, so it affects the save at exit. Making the temporary file fails,
    // which leaves writing straight into the existing file as the remaining way.
    platform::failProfileSaves({.temporaryFile = true});
    closeProgram();
    // The failure is switched by a free function and not by the fixture, so it is turned off here
    // before anything else saves a profile.
    platform::failProfileSaves({});
    EXPECT_EQ(settings.read().readString("Settings", "DeviceNumber", ""), "7");
    // The question about the ports may have left a box, so the boxes are searched for the error
    // text instead of being counted.
    EXPECT_TRUE(std::none_of(dialogs.boxes.begin(), dialogs.boxes.end(), [](const auto& box) {
        return box.text.find("Error nr") != std::string::npos;
    }));
}

TEST_F(SettingsProgramTest, WhenTheSettingsCannotBeWrittenAtAllTheBoxSaysWhere) {
    dialogs.defaultAnswer = Answer::No;
    startProgram();
    // Drops the question about the ports from start-up, so the count below covers only the boxes
    // shown while closing.
    dialogs.boxes.clear();
    platform::failProfileSaves({.temporaryFile = true, .inPlace = true});
    closeProgram();
    platform::failProfileSaves({});
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const std::string folder = QDir::toNativeSeparators(settings.folder()).toStdString();
    EXPECT_EQ(dialogs.boxes[0].text,
              "You just found Error nr 20:\r\nThe settings of this run could not be saved.\r\n"
              "Cannot write " +
                  settings.path() + ": no new file can be made in the folder " + folder +
                  " (Permission denied), and the file itself cannot be written (Permission "
                  "denied).\n\rPress help and contact the author.");
    // This test wrote no settings beforehand, so the failed save must not leave even an empty file
    // behind.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(settings.path())));
}

} // namespace
