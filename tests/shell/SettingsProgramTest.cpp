// The settings file and going online, with the whole program in-process: what a missing or
// damaged file gives, what is written at exit, port matching by cleaned name, the questions
// when no port is chosen, and the start-up that finds the virtual CS1x and stays online.

#include "cs1x/ui/TFormSysEx.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "platform/Clock.h"
#include "platform/MidiBackend.h"
#include "platform/ProfileFile.h"
#include "platform/ui/Dialogs.h"
#include "shell/Hints.h"
#include "shell/Program.h"
#include "shell/ProgramObjects.h"
#include "shell/TForm1.h"
#include "shell/TSettingForm.h"
#include "shell/TSettings.h"
#include "sim/VirtualCS1xBackend.h"
#include "support/MidiTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

using platform::ui::Answer;

class SettingsProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ini = dir.filePath("Lorimbel.ini").toStdString();
        setenv("LORIMBEL_INI", ini.c_str(), 1);
    }
    void TearDown() override {
        program.reset();
        if (backend)
            platform::removeMidiBackend(backend.get());
        unsetenv("LORIMBEL_INI");
    }
    void writeIni(const std::string& text) { std::ofstream(ini, std::ios::binary) << text; }
    platform::ProfileFile written() {
        platform::ProfileFile file(ini);
        file.load();
        return file;
    }
    void addVirtualCS1x() {
        backend = sim::makeVirtualCS1xBackend();
        platform::addMidiBackend(backend);
    }
    // Creates the windows and runs the initialisation.
    void startProgram() {
        program = std::make_unique<shell::Program>(
            *qobject_cast<QApplication*>(QCoreApplication::instance()));
        ASSERT_TRUE(program->CreateWindows());
        Form1->StartControlPanel();
        ASSERT_FALSE(Form1->AbortStart) << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].text);
    }
    void closeProgram() { Form1->close(); }

    // Searches that find nothing take seconds of this clock, not of the test's time.
    platform::ScopedManualClock clock;
    QTemporaryDir dir;
    std::string ini;
    platform::ui::DialogScript dialogs;
    platform::ui::ModalScript modal;
    std::shared_ptr<sim::VirtualCS1xBackend> backend;
    std::unique_ptr<shell::Program> program;
};

TEST_F(SettingsProgramTest, AMissingFileGivesEveryDefaultAndAsksOnceForPorts) {
    dialogs.defaultAnswer = Answer::No;
    startProgram();
    EXPECT_EQ(DeviceNumber, 0);
    EXPECT_TRUE(AutoFindDevice);
    EXPECT_EQ(FormSysEx->SendSpeed, 100);
    EXPECT_EQ(FormSysEx->MidiFileSpeed, 100);
    EXPECT_EQ(FormSysEx->SelfReceiveWait, 2);
    EXPECT_TRUE(Form1->ShowHelp);
    EXPECT_FALSE(Form1->IsOnline());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text,
              "You have not selected the Midi ports.\n\rDo you want to select them now ?");
    EXPECT_EQ(dialogs.boxes[0].helpTopic, 20);
    closeProgram();
    platform::ProfileFile file = written();
    EXPECT_FALSE(file.value("Settings", "SendSpeed")) << "100 is not written";
    EXPECT_FALSE(file.value("Settings", "MidiIn")) << "no device chosen";
    EXPECT_EQ(file.readString("Settings", "DeviceNumber", ""), "1");
    EXPECT_EQ(file.readString("Last", "ShowHelp", ""), "0");
}

TEST_F(SettingsProgramTest, DamagedValuesGiveDefaultsAndTheRestIsKeptInOrder) {
    writeIni("[Settings]\nSendSpeed=" + std::string(10000, '9') +
             "\nDeviceNumber=x7\nMidiFileSpeed=0x50\nAutoFindDevice=0\nSelfReceiveWait=\x01\xff" +
             "\n[Vari Presets]\nName0=Hall\nValue0=1\nName1=Room\nValue1=2\n"
             "[Bank Compiler]\nName1=Mine\nDir1=/tmp\nName2=Old\nDir2=/var\nLeft=5\n"
             "[Last]\nMKChord=99\nRandomizer=abc\nFilterIndex2=2\n");
    dialogs.defaultAnswer = Answer::No;
    startProgram();
    EXPECT_EQ(FormSysEx->SendSpeed, 100);
    EXPECT_EQ(DeviceNumber, 0);
    EXPECT_EQ(FormSysEx->MidiFileSpeed, 80);
    EXPECT_FALSE(AutoFindDevice);
    EXPECT_EQ(FormSysEx->SelfReceiveWait, 2);
    EXPECT_EQ(FormSysEx->FilterIndex[1], 2);
    FormSysEx->SendSpeed = 100;
    closeProgram();
    platform::ProfileFile file = written();
    EXPECT_FALSE(file.value("Settings", "SendSpeed"));
    EXPECT_EQ(file.readString("Settings", "MidiFileSpeed", ""), "80");
    EXPECT_EQ(file.entries("Vari Presets"),
              (std::vector<platform::ProfileFile::Entry>{
                  {"Name0", "Hall"}, {"Value0", "1"}, {"Name1", "Room"}, {"Value1", "2"}}));
    auto compiler = file.entries("Bank Compiler");
    ASSERT_GE(compiler.size(), 5u);
    EXPECT_EQ(compiler[0], (platform::ProfileFile::Entry{"Name1", "Mine"}));
    EXPECT_EQ(compiler[3], (platform::ProfileFile::Entry{"Dir2", "/var"}));
    EXPECT_EQ(file.readString("Last", "MKChord", ""), "7") << "the last chord item";
    EXPECT_EQ(file.readString("Last", "Randomizer", ""), "abc");
    EXPECT_EQ(file.readString("Last", "FilterIndex2", ""), "2");
}

TEST_F(SettingsProgramTest, PortsAreStoredByCleanedNameAndMatchedAgain) {
    // The loopback's devices are "MIDI [A] Out 1" and "MIDI [A] In 1"; it never answers.
    testing_support::ScopedLoopback loop({.name = "MIDI [A]"});
    writeIni("[Settings]\nMidiIn=midi a in 1\nMidiOut=MIDIAOUT1\n");
    startProgram();
    EXPECT_EQ(MidiInPort->ProductName, "MIDI [A] In 1");
    EXPECT_EQ(MidiOutPort->ProductName, "MIDI [A] Out 1");
    EXPECT_EQ(modal.shown, std::vector<std::string>{"No response"}) << "the search ran";
    EXPECT_FALSE(Form1->IsOnline()) << "nothing answered: offline again";
    closeProgram();
    EXPECT_EQ(written().readString("Settings", "MidiOut", ""), "MIDI A Out 1");
    EXPECT_EQ(written().readString("Settings", "MidiIn", ""), "MIDI A In 1");
}

TEST_F(SettingsProgramTest, StartUpWithTheVirtualCS1xFindsItFetchesTheUtilityAndStaysOnline) {
    addVirtualCS1x();
    backend->synth().withSimulator([](sim::Simulator& s) { s.memory().utility[0x00] = 9; });
    writeIni("[Settings]\nMidiIn=Virtual CS1x\nMidiOut=Virtual CS1x\n");
    startProgram();
    EXPECT_TRUE(Form1->IsOnline());
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    EXPECT_TRUE(modal.shown.empty());
    EXPECT_EQ(Form1->UtilityData(0x00), 9) << "the synthesizer's utility settings came in";
    EXPECT_TRUE(Form1->BOnLine->isChecked());
    closeProgram();
    EXPECT_EQ(written().readString("Settings", "MidiIn", ""), "Virtual CS1x");
}

TEST_F(SettingsProgramTest, APortInUseIsNamedAndNoLeavesBothPortsClosed) {
    addVirtualCS1x();
    // Another program holds the synthesizer's input.
    MMRESULT error = 0;
    testing_support::ScopedLoopback other;
    struct Sink : platform::MidiInputSink {
        void receive(const BYTE*, std::size_t) noexcept override {}
    } sink;
    auto held = backend->openInput(0, sink, error);
    ASSERT_TRUE(held);
    writeIni("[Settings]\nMidiIn=Virtual CS1x\nMidiOut=Virtual CS1x\n");
    dialogs.defaultAnswer = Answer::No;
    startProgram();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const std::string& text = dialogs.boxes[0].text;
    EXPECT_NE(text.find("\r\n(Virtual CS1x)\r\nDo you want to choose another midi-in port ?"),
              std::string::npos)
        << text;
    EXPECT_EQ(dialogs.boxes[0].helpTopic, 42);
    EXPECT_TRUE(MidiInPort->PortClosed);
    EXPECT_TRUE(MidiOutPort->PortClosed);
}

TEST_F(SettingsProgramTest, TheDialogAppliesOnlyWhatChanged) {
    addVirtualCS1x();
    writeIni("[Settings]\nMidiIn=Virtual CS1x\nMidiOut=Virtual CS1x\nDeviceNumber=3\n"
             "AutoFindDevice=0\n");
    startProgram();
    ASSERT_TRUE(Form1->IsOnline());
    HMIDIOUT handle = MidiOutPort->Handle;

    // Cancel after changing the device number changes nothing.
    modal.answer = [](QDialog&) {
        SettingForm->CBModelNr->setCurrentIndex(9);
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(SettingForm->Execute(TSettingForm::Ports::IfChanged));
    EXPECT_EQ(DeviceNumber, 2);

    // Only the hints and the speeds: the ports stay open as they were.
    modal.answer = [](QDialog&) {
        SettingForm->CBShowHints->setChecked(false);
        SettingForm->ESendSpeed->setText("x1");
        SettingForm->EMidiSendSpeed->setText("120");
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(SettingForm->Execute(TSettingForm::Ports::IfChanged));
    EXPECT_FALSE(shell::hintsShown());
    EXPECT_EQ(FormSysEx->SendSpeed, 100) << "not a number";
    EXPECT_EQ(FormSysEx->MidiFileSpeed, 120);
    EXPECT_EQ(MidiOutPort->Handle, handle);
    shell::setHintsShown(true);

    // Offline, a new choice of ports is stored but not opened.
    Settings->CloseMidiPorts();
    modal.answer = [](QDialog&) {
        SettingForm->ListMidiIn->clearSelection();
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(SettingForm->Execute(TSettingForm::Ports::IfChanged));
    EXPECT_EQ(MidiInPort->DeviceID, 30000);
    EXPECT_FALSE(Form1->IsOnline());
}

} // namespace
