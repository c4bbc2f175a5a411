// Incoming MIDI on the control panel: messages arriving at the input port (from the recording
// loopback, or from the virtual CS1x's own panel) move the panel, the editor and the mouse
// keyboard, are echoed only as Thru says, reach the recorder while it records, and make the
// program send nothing of its own.

#include "controls/TKeyboard.h"
#include "controls/TMidiKeyb.h"
#include "controls/TWheel.h"
#include "platform/ui/ScrollLever.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/ValueBox.h"
#include "shell/ControlPanelSupport.h"
#include "support/SynthData.h"
#include "windows/ProgramObjects.h"
#include "windows/editor/TPEdit.h"
#include "windows/player/TPlayer.h"
#include "windows/transfer/TFormSysEx.h"
#include "windows/utility/TUtility.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using testing_support::Bytes;
using testing_support::pumpUntil;

// Lets every waiting input event and every request it posted run.
void settle() {
    pumpUntil([] { return !MidiInPort || MidiInPort->EventCount() == 0; }, 2000);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

class IncomingMidiTest : public testing_support::ControlPanelFixture {
protected:
    void SetUp() override {
        ControlPanelFixture::SetUp();
        if (HasFatalFailure())
            return;
        MidiKeyb->SetChannel(0);
        loopback->clearSent();
    }

    // The messages arrive at the input port, in order, and are taken in.
    void receive(const std::vector<Bytes>& messages) {
        for (const Bytes& m : messages)
            loopback->inject(m);
        loopback->waitInjected();
        settle();
    }
    static TKeyboard& keys() { return MidiKeyb->Keyboard1(); }
};

TEST_F(IncomingMidiTest, ProgramChangeAfterUserBankSelectPressesUserAndSendsNothing) {
    ASSERT_TRUE(Form1->BPreset->isChecked());
    receive({{0xB0, 0x00, 0x3F}, {0xB0, 0x20, 0x41}, {0xC0, 0x0C}});
    EXPECT_TRUE(Form1->BUser->isChecked());
    EXPECT_FALSE(Form1->BPreset->isChecked());
    EXPECT_EQ(SelectedPerformance, 12);
    EXPECT_EQ(Form1->EPerfNumber->text(), "13");
    // User slot 12 is in the edit buffer (all but its F7, as a selection copies it).
    EXPECT_TRUE(std::equal(Form1->UserBank[12].Common.begin(), Form1->UserBank[12].Common.end() - 1,
                           PEdit->EditBuffer.Common.begin()));
    EXPECT_EQ(Form1->BankMSBMemory, 128);
    EXPECT_EQ(Form1->BankLSBMemory, 128);
    EXPECT_TRUE(wire(0).empty());

    // Back to the preset bank, and a program change with no bank select keeps the bank.
    receive({{0xB0, 0x00, 0x3F}, {0xB0, 0x20, 0x40}, {0xC0, 0x05}});
    EXPECT_TRUE(Form1->BPreset->isChecked());
    EXPECT_EQ(SelectedPerformance, 5);
    receive({{0xC0, 0x07}});
    EXPECT_TRUE(Form1->BPreset->isChecked());
    EXPECT_EQ(SelectedPerformance, 7);
    EXPECT_TRUE(wire(0).empty());
}

TEST_F(IncomingMidiTest, ChannelMessagesOnAnotherChannelChangeNothing) {
    Form1->UtilityData(0x12) = 74; // knob 4
    receive({{0xB1, 0x00, 0x3F}, {0xB1, 0x20, 0x41}, {0xC1, 0x0C}, {0xB1, 0x4A, 0x20}});
    EXPECT_TRUE(Form1->BPreset->isChecked());
    EXPECT_EQ(SelectedPerformance, 0);
    EXPECT_EQ(Form1->Wheel(4)->Position(), 64);
    EXPECT_TRUE(wire(0).empty());

    // The transmit channel is the synthesizer's: channel 2 now.
    Form1->UtilityData(0x0A) = 1;
    receive({{0xC1, 0x0C}});
    EXPECT_EQ(SelectedPerformance, 12);
}

TEST_F(IncomingMidiTest, KnobControllerMovesItsKnobWithoutSending) {
    Form1->UtilityData(0x12) = 74;
    receive({{0xB0, 0x4A, 0x20}});
    EXPECT_EQ(Form1->Wheel(4)->Position(), 32);
    EXPECT_EQ(Form1->WhEdit(4)->text(), "-32");
    // The modulation wheel's controller moves the mouse keyboard's wheel.
    receive({{0xB0, 0x01, 0x10}});
    EXPECT_EQ(MidiKeyb->SMW().value(), 127 - 0x10);
    EXPECT_TRUE(wire(0).empty());
}

TEST_F(IncomingMidiTest, SceneMessageIsTakenForOurDeviceOnly) {
    struct Row {
        BYTE nibble;
        bool taken;
    };
    Form1->UtilityData(0x04) = 0; // the synthesizer answers to device 1 only
    for (const Row row : {Row{0, true}, Row{1, false}}) {
        Form1->UtilityData(0x17) = 0;
        Form1->ShowScenes();
        receive({{0xF0, 0x43, BYTE(0x10 | row.nibble), 0x4B, 0x50, 0x00, 0x17, 0x03, 0xF7}});
        EXPECT_EQ(Form1->SBScene1->isChecked(), row.taken) << int(row.nibble);
        EXPECT_EQ(Form1->SBScene2->isChecked(), row.taken) << int(row.nibble);
    }
    // With "All" at the synthesizer every nibble is ours.
    Form1->UtilityData(0x04) = 16;
    receive({{0xF0, 0x43, 0x11, 0x4B, 0x50, 0x00, 0x17, 0x02, 0xF7}});
    EXPECT_FALSE(Form1->SBScene1->isChecked());
    EXPECT_TRUE(Form1->SBScene2->isChecked());
    EXPECT_TRUE(wire(0).empty());
}

TEST_F(IncomingMidiTest, MasterVolumeZeroMovesTheBarToTheBottom) {
    receive({{0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x00, 0xF7}});
    EXPECT_EQ(Form1->SBMasterVolume->value(), 127);
    EXPECT_EQ(Form1->EMasterVolume->text(), "0");
    // The XG master volume too.
    receive({{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x04, 0x64, 0xF7}});
    EXPECT_EQ(Form1->SBMasterVolume->value(), 27);
    EXPECT_EQ(Form1->EMasterVolume->text(), "100");
    EXPECT_TRUE(wire(0).empty());
}

TEST_F(IncomingMidiTest, XgMasterTuneGoesToTheUtilityWindowsBar) {
    receive({{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x00, 0x00, 0x04, 0x01, 0x02, 0xF7}});
    EXPECT_EQ(Utility->SBMasterTune->value(), 0x412);
    EXPECT_TRUE(wire(0).empty()) << "the bar moves without sending the tune back";
}

TEST_F(IncomingMidiTest, ThruOnTheTransmitChannelEchoesNotesButNoControllers) {
    Form1->BThru->setChecked(true);
    receive({{0xB0, 0x4A, 0x20}});
    EXPECT_TRUE(wire(0).empty()) << "it would return to the synthesizer on its own channel";
    receive({{0x90, 0x3C, 0x64}});
    std::vector<Bytes> sent = wire(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Bytes{0x90, 0x3C, 0x64}));
    receive({{0x90, 0x3C, 0x00}});
    sent = wire(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0] & 0xF0, 0x90);
    EXPECT_EQ(sent[0][1], 0x3C);
    EXPECT_EQ(sent[0][2], 0x00);

    // On another channel than the transmit channel everything is echoed, on the keyboard's
    // channel; system messages never.
    MidiKeyb->SetChannel(2);
    receive({{0xB0, 0x4A, 0x20}, {0xF8}});
    sent = wire(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Bytes{0xB2, 0x4A, 0x20}));
    Form1->BThru->setChecked(false);
}

TEST_F(IncomingMidiTest, NotesShowOnTheKeyboardAndTheirNames) {
    receive({{0x90, 0x3C, 0x50}});
    EXPECT_EQ(keys().IncomingCount(0x3C), 1);
    EXPECT_EQ(keys().SourceCount(TNoteSource::Synth, 0x3C), 1) << "coloured as the synthesizer's";
    EXPECT_EQ(MidiKeyb->LNote().text(), "C3");
    // A note from another channel shows too; only the transmit channel's velocity 0 releases.
    receive({{0x93, 0x40, 0x50}, {0x93, 0x40, 0x00}});
    EXPECT_EQ(keys().IncomingCount(0x40), 1);
    EXPECT_EQ(MidiKeyb->LNote().text(), "E3");
    receive({{0x90, 0x3C, 0x00}});
    EXPECT_EQ(keys().IncomingCount(0x3C), 0);
    EXPECT_EQ(keys().SourceCount(TNoteSource::Synth, 0x3C), 0);
    // Pitch bend on the transmit channel moves the pitch lever, turned round.
    receive({{0xE0, 0x00, 0x60}});
    EXPECT_EQ(MidiKeyb->SPitch().value(), -4096);
    receive({{0xE1, 0x00, 0x00}});
    EXPECT_EQ(MidiKeyb->SPitch().value(), -4096);
    EXPECT_TRUE(wire(0).empty());
}

TEST_F(IncomingMidiTest, ANoteSetsTheFocusedNoteLimit) {
    PEdit->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(PEdit));
    PEdit->TabbedNotebook1->setCurrentIndex(4); // layer 2
    settle();
    PEdit->activateWindow();
    ScrollLever* high = PEdit->LayerHoriSlider(editor::NoteHighTag);
    high->setFocus();
    ASSERT_TRUE(pumpUntil([&] { return PEdit->focusWidget() == high; }, 1000));
    loopback->clearSent();
    receive({{0x91, 0x48, 0x40}});
    EXPECT_EQ(high->value(), 0x48);
    EXPECT_EQ(PEdit->Model().LayerValue(2, 0x0C), 0x48);
    const std::vector<Bytes> sent = wire(1);
    ASSERT_EQ(sent.size(), 1u) << "the limit is sent as the user's end of scroll";
    EXPECT_EQ(sent[0][5], 0x02);
    EXPECT_EQ(sent[0][7], 0x48);
}

TEST_F(IncomingMidiTest, ParameterChangesShowInTheEditor) {
    PEdit->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(PEdit));
    settle();
    receive({{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x00, 'X', 0xF7},
             {0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x09, 0x50, 0xF7},
             {0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x53, 0x44, 0xF7},
             {0xF0, 0x43, 0x10, 0x4B, 0x60, 0x03, 0x07, 0x22, 0xF7},
             {0xF0, 0x43, 0x10, 0x4B, 0x60, 0x02, 0x16, 0x00, 0xF7},
             {0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x32, 0x41, 0x01, 0xF7}});
    EXPECT_TRUE(PEdit->EName->text().startsWith('X'));
    EXPECT_EQ(PEdit->SBCommonVol->value(), 127 - 0x50);
    EXPECT_EQ(PEdit->CommonSlider(7)->value(), 0x44);
    EXPECT_EQ(PEdit->SBVol[3]->value(), 127 - 0x22);
    EXPECT_TRUE(PEdit->BMute[2]->isDown());
    EXPECT_EQ(PEdit->CBChoType->currentText(), "Chorus2");
    EXPECT_TRUE(wire(0).empty());
}

TEST_F(IncomingMidiTest, LayerParametersShowOnTheShownLayerAndASoloGoesOn) {
    PEdit->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(PEdit));
    PEdit->TabbedNotebook1->setCurrentIndex(4); // layer 2
    settle();
    PEdit->BSoloClick(1);
    ASSERT_EQ(PEdit->SoloLayer, 1);
    ASSERT_EQ(wire(3).size(), 3u) << "the other layers' volumes 0";
    ScrollLever* high = PEdit->LayerHoriSlider(editor::NoteHighTag);
    const int before = high->value();
    receive({{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x02, 0x0C, 0x50, 0xF7},
             {0xF0, 0x43, 0x10, 0x4B, 0x60, 0x03, 0x0C, 0x51, 0xF7},
             {0xF0, 0x43, 0x10, 0x4B, 0x60, 0x02, 0x07, 0x11, 0xF7},
             {0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x28, 0x05, 0xF7}});
    EXPECT_NE(before, 0x50);
    EXPECT_EQ(high->value(), 0x50) << "layer 2 is shown";
    EXPECT_EQ(PEdit->Model().LayerValue(3, 0x0C), 0x51);
    EXPECT_EQ(PEdit->SBVol[2]->value(), 127 - 0x11);
    EXPECT_EQ(PEdit->CBAssign1Type->currentIndex(), 5);
    EXPECT_EQ(PEdit->SoloLayer, 1) << "a received parameter is no new performance";
    EXPECT_TRUE(PEdit->BSolo[1]->isDown());
    EXPECT_TRUE(wire(0).empty());
}

TEST_F(IncomingMidiTest, ArpeggiatorSwitchAtItsSystemAddressShowsAndIsRecordedAsPerformance) {
    PEdit->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(PEdit));
    receive({{0xF0, 0x43, 0x10, 0x4B, 0x50, 0x00, 0x2D, 0x01, 0xF7}});
    EXPECT_EQ(PEdit->Model().CommonValue(0x2D), 0x01);
    EXPECT_TRUE(PEdit->SBArp->isDown());
    receive({{0xF0, 0x43, 0x10, 0x4B, 0x50, 0x00, 0x2D, 0x00, 0xF7}});
    EXPECT_FALSE(PEdit->SBArp->isDown());
    EXPECT_TRUE(wire(0).empty());
}

// A dump of layer 3 of the current performance: `count` data bytes 10, 11, ...
Bytes layerDump(int count) {
    Bytes m{0xF0, 0x43, 0x00, 0x4B, 0x00, 0x29, 0x60, 0x03, 0x00};
    for (int i = 0; i < count; ++i)
        m.push_back(BYTE(10 + i));
    m.push_back(0x11);
    m.push_back(0xF7);
    return m;
}

TEST_F(IncomingMidiTest, ADumpReplacesItsBlockAndTheEditorRedrawsThatLayer) {
    const std::uint16_t serial = RefreshSerial;
    const cs1x::TPerformanceImage before = PEdit->EditBuffer;
    const Bytes dump = layerDump(41);
    receive({dump});
    EXPECT_EQ(RefreshSerial, std::uint16_t(serial + 1));
    EXPECT_EQ(PEdit->LastRefreshCode(), 6);
    EXPECT_TRUE(std::equal(dump.begin(), dump.end() - 1, PEdit->EditBuffer.layer(3).begin()));
    EXPECT_EQ(PEdit->EditBuffer.layer(3)[51], before.layer(3)[51]);
    EXPECT_EQ(PEdit->EditBuffer.Common, before.Common);
    EXPECT_EQ(PEdit->EditBuffer.layer(4), before.layer(4));
    EXPECT_TRUE(wire(0).empty());
}

// A MIDI file of one track: `events` (with their delta times), then a long quiet time.
std::string midiFile(const QTemporaryDir& folder, const Bytes& events) {
    const std::string path = folder.filePath("song.mid").toStdString();
    Bytes track = events;
    track.insert(track.end(), {0x8F, 0xFF, 0x7F, 0xFF, 0x2F, 0x00});
    Bytes file{'M', 'T', 'h',  'd', 0,   0,   0,   6, 0, 0, 0,
               1,   0,   0x60, 'M', 'T', 'r', 'k', 0, 0, 0, BYTE(track.size())};
    file.insert(file.end(), track.begin(), track.end());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return path;
}

// One note, for recording while it plays.
std::string longFile(const QTemporaryDir& folder) {
    return midiFile(folder, {0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00});
}

TEST_F(IncomingMidiTest, WhatThePlayerPlaysMovesThePanel) {
    QTemporaryDir folder;
    // User performance 12 selected, then both scenes on.
    ASSERT_TRUE(Player->Load(
        midiFile(folder, {0x00, 0xB0, 0x00, 0x3F, 0x00, 0xB0, 0x20, 0x41, 0x00, 0xC0, 0x0C,
                          0x00, 0xF0, 0x08, 0x43, 0x10, 0x4B, 0x50, 0x00, 0x17, 0x03, 0xF7})));
    Player->SetMidiOut(MidiOutPort->Handle);
    Player->BPlay()->click();
    EXPECT_TRUE(pumpUntil([] { return Form1->SBScene2->isChecked(); }));
    EXPECT_TRUE(Form1->SBScene1->isChecked());
    EXPECT_TRUE(Form1->BUser->isChecked());
    EXPECT_EQ(SelectedPerformance, 12);
    Player->BStop()->click();
    Player->SetMidiOut(0);
    Player->close();
}

TEST_F(IncomingMidiTest, TheRecorderGetsWhatArrivesWhileItRecords) {
    QTemporaryDir folder;
    ASSERT_TRUE(Player->Load(longFile(folder)));
    Player->SetMidiOut(MidiOutPort->Handle);
    // Before the recording nothing is recorded.
    receive({{0xB0, 0x4A, 0x21}});
    Player->BRec()->click();
    ASSERT_TRUE(Player->Control().IsRecording());
    ASSERT_TRUE(pumpUntil([] { return Player->Control().SMF()->GetPosTicks() > 0; }));
    const Bytes sysex{0xF0, 0x43, 0x10, 0x4B, 0x50, 0x00, 0x2D, 0x01, 0xF7};
    receive({{0xB0, 0x4A, 0x20}, sysex, {0x90, 0x3D, 0x50}});

    std::vector<Bytes> recorded;
    for (PTrackEvent e = Player->Control().RecordTrack()->Head(); e && !isEndOfTrack(*e);
         e = e->Next) {
        if (e->Status == 0xF0)
            recorded.emplace_back(e->DataPtr, e->DataPtr + e->Length);
        else if (e->Status < 0xF0)
            recorded.push_back({e->Status, e->Data1, e->Data2});
    }
    // The arpeggiator switch is kept with the performance address it was taken as.
    const Bytes taken{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x2D, 0x01, 0xF7};
    EXPECT_EQ(recorded, (std::vector<Bytes>{{0xB0, 0x4A, 0x20}, taken, {0x90, 0x3D, 0x50}}));

    dialogs.answers = {platform::ui::Answer::No};
    Player->BStop()->click();
    pumpUntil([] { return !Player->Control().IsRecording(); }, 3000);
    Player->SetMidiOut(0);
    // The user closes the player, which lets the file go.
    Player->close();
}

// The program online on the virtual CS1x: its own panel moves show on every window.
class PanelMovesTest : public testing_support::ProgramFixture {
protected:
    PanelMovesTest() { addVirtualCS1x(); }
    void SetUp() override {
        ProgramFixture::SetUp();
        if (HasFatalFailure())
            return;
        startProgram();
        if (HasFatalFailure())
            return;
        openVirtualCS1xPorts();
        if (HasFatalFailure())
            return;
        Form1->show();
        PEdit->show();
        MidiKeyb->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(PEdit));
        settle();
        // Start-up found no ports of its own; that box is not the test's.
        dialogs.boxes.clear();
    }
    void TearDown() override {
        closePorts();
        ProgramFixture::TearDown();
    }
    template <typename Action> void panel(Action&& action) {
        backend->synth().withSimulator([&](sim::Simulator& s) { action(s.synth()); });
    }
};

TEST_F(PanelMovesTest, ProgramChangeKnobAndParameterEditShowEverywhere) {
    panel(
        [](sim::VirtualSynth& v) { v.panelSelectPerformance(sim::PerformanceBankKind::User, 12); });
    ASSERT_TRUE(pumpUntil([] { return SelectedPerformance == 12; }));
    settle();
    EXPECT_TRUE(Form1->BUser->isChecked());
    EXPECT_TRUE(std::equal(Form1->UserBank[12].Common.begin(), Form1->UserBank[12].Common.end() - 1,
                           PEdit->EditBuffer.Common.begin()));
    EXPECT_EQ(PEdit->EName->text().toStdString(), PEdit->Model().ShownName());

    panel([](sim::VirtualSynth& v) { v.panelKnob(4, 32); });
    ASSERT_TRUE(pumpUntil([] { return Form1->Wheel(4)->Position() == 32; }));
    EXPECT_EQ(Form1->WhEdit(4)->text(), "-32");

    // The performance volume on the editor, a layer's volume on its mixer, the scenes on the
    // panel.
    panel([](sim::VirtualSynth& v) { v.panelParameterChange(0x60, 0x00, 0x09, 0x30); });
    panel([](sim::VirtualSynth& v) { v.panelParameterChange(0x60, 0x01, 0x07, 0x20); });
    panel([](sim::VirtualSynth& v) { v.panelParameterChange(0x50, 0x00, 0x17, 0x01); });
    ASSERT_TRUE(pumpUntil([] { return Form1->SBScene1->isChecked(); }));
    settle();
    EXPECT_EQ(PEdit->Model().CommonValue(0x09), 0x30);
    EXPECT_EQ(PEdit->SBCommonVol->value(), 127 - 0x30);
    EXPECT_EQ(PEdit->SBVol[1]->value(), 127 - 0x20);
    EXPECT_FALSE(Form1->SBScene2->isChecked());
    EXPECT_EQ(Form1->UtilityData(0x17), 1);
}

// The whole bank and the utility as the synthesizer holds them arrived.
bool holdsTheSynthsBank(const sim::SynthMemory& synth) {
    for (std::size_t p = 0; p < 128; ++p)
        if (!testing_support::sameUserData(Form1->UserBank[p], synth.user[p]))
            return false;
    return std::equal(synth.utility.begin(), synth.utility.end(),
                      Form1->UtilityImage.begin() + cs1x::BlockHeaderSize);
}

TEST_F(PanelMovesTest, DumpAllAtThePanelFillsTheBankAndTheUtility) {
    // The synthesizer's bank differs from the program's before.
    const sim::SynthMemory synth = synthMemory();
    ASSERT_FALSE(testing_support::sameUserData(Form1->UserBank[3], synth.user[3]));
    panel([](sim::VirtualSynth& v) { v.panelDumpAll(); });
    // The transfer window takes the dump in and stores it at its end.
    EXPECT_TRUE(pumpUntil([&] { return holdsTheSynthsBank(synth); }, 60000));
    settle();
    EXPECT_FALSE(FormSysEx->isVisible());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(PanelMovesTest, DumpAllRightAfterAKnobTurnIsTakenInAllTheSame) {
    // The knob's notification takes the announcement and the first dumps with it.
    const sim::SynthMemory synth = synthMemory();
    panel([](sim::VirtualSynth& v) {
        v.panelKnob(1, 20);
        v.panelDumpAll();
    });
    EXPECT_TRUE(pumpUntil([&] { return holdsTheSynthsBank(synth); }, 60000));
    settle();
    EXPECT_TRUE(dialogs.boxes.empty());
}

} // namespace
