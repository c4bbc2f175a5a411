// The program started as a new user starts it: no settings file, the built-in virtual CS1x
// chosen when the program asks for the ports. The panel comes up online with the preset bank
// and performance 1, and what the user does on the panel changes the synthesizer's state.

#include "controls/TWheel.h"
#include "sim/SynthMemory.h"
#include "support/ProgramFixture.h"
#include "windows/ProgramObjects.h"
#include "windows/panel/TForm1.h"
#include "windows/settings/TSettingForm.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <span>

namespace {

using platform::ui::Answer;

// Chooses `name` in a port list of the settings dialog.
void choose(QListWidget* list, const char* name) {
    auto found = list->findItems(name, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << name;
    list->setCurrentItem(found.front());
}

class NewUserTest : public testing_support::ProgramFixture {
protected:
    NewUserTest() { addVirtualCS1x(); }
    // The synthesizer's memory once it has taken what came in.
    sim::SynthMemory synth() {
        backend->synth().settle();
        return synthMemory();
    }
    // Starts the program as a new user does, online on the virtual CS1x.
    void startOnline() {
        // "Do you want to select them now ?" — yes, and the virtual CS1x is picked for both.
        dialogs.answers = {Answer::Yes};
        modal->answer = [](QDialog&) {
            choose(SettingForm->ListMidiIn, "Virtual CS1x");
            choose(SettingForm->ListMidiOut, "Virtual CS1x");
            return int(QDialog::Accepted);
        };
        startProgram();
        if (HasFatalFailure())
            return;
        Form1->ShowHelp = false;
        Form1->ShowStartWindows();
    }
    // Lets what the panel sent reach the synthesizer.
    void deliver() {
        testing_support::pumpUntil([] { return false; }, 100);
        backend->synth().settle();
    }
};

TEST_F(NewUserTest, ComesUpOnlineAndThePanelPlaysTheSynthesizer) {
    ASSERT_NO_FATAL_FAILURE(startOnline());

    EXPECT_TRUE(Form1->IsOnline());
    EXPECT_TRUE(Form1->BOnLine->isChecked());
    EXPECT_TRUE(Form1->BPreset->isChecked());
    EXPECT_FALSE(Form1->BUser->isChecked());
    EXPECT_EQ(SelectedPerformance, 0);
    EXPECT_EQ(Form1->EPerfNumber->text(), "1");
    EXPECT_EQ(Form1->UtilityData(0x00), synth().utility[0x00])
        << "the synthesizer's utility settings were fetched";

    // Performance 10 of the user bank, typed in.
    QTest::mouseClick(Form1->BUser, Qt::LeftButton);
    Form1->EPerfNumber->selectAll();
    QTest::keyClicks(Form1->EPerfNumber, "10");
    QTest::keyClick(Form1->EPerfNumber, Qt::Key_Return);
    deliver();
    sim::SynthMemory state = synth();
    EXPECT_EQ(state.selectedBank, sim::PerformanceBankKind::User);
    EXPECT_EQ(state.selectedProgram, 9);
    EXPECT_EQ(state.edit, state.user[9]) << "the synthesizer plays user performance 10";

    // Back to the preset bank: the synthesizer follows.
    QTest::mouseClick(Form1->BPreset, Qt::LeftButton);
    deliver();
    state = synth();
    EXPECT_EQ(state.selectedBank, sim::PerformanceBankKind::Preset);
    EXPECT_EQ(state.selectedProgram, 9);

    // Knob 1 turned up with the keys: the synthesizer's knob follows its controller.
    TWheel* knob = Form1->Wheel(1);
    knob->setFocus();
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(knob, Qt::Key_Up);
    deliver();
    EXPECT_EQ(synth().knobs[0], knob->Position());

    // Both scenes, then scene 1 off: the scene bits of the synthesizer.
    QTest::mouseClick(Form1->SBScene1, Qt::LeftButton);
    QTest::mouseClick(Form1->SBScene2, Qt::LeftButton);
    deliver();
    EXPECT_EQ(synth().utility[0x17], 3);
    QTest::mouseClick(Form1->SBScene1, Qt::LeftButton);
    deliver();
    EXPECT_EQ(synth().utility[0x17], 2);

    Form1->close();
}

// The hidden "Receive Preset" fetches the preset bank through the synthesizer's edit buffer
// and leaves the panel on the preset bank, so choosing a user performance afterwards switches
// the synthesizer back to the user bank.
TEST_F(NewUserTest, ReceivePresetLeavesThePanelOnThePresetBankForTheNextSelection) {
    ASSERT_NO_FATAL_FAILURE(startOnline());
    QTest::mouseClick(Form1->BUser, Qt::LeftButton);
    deliver();
    ASSERT_EQ(synth().selectedBank, sim::PerformanceBankKind::User);
    ASSERT_NE(Form1->MIReceivePreset, nullptr);
    EXPECT_EQ(Form1->MIReceivePreset->text(), "Receive &Preset");
    EXPECT_FALSE(Form1->MIReceivePreset->isVisible());

    dialogs.boxes.clear(); // the start-up question
    Form1->MIReceivePreset->trigger();
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    EXPECT_TRUE(Form1->BPreset->isChecked());
    EXPECT_FALSE(Form1->BUser->isChecked());
    deliver();
    EXPECT_EQ(synth().selectedBank, sim::PerformanceBankKind::Preset);
    for (int p : {0, 63, 127})
        EXPECT_EQ(sim::PerformanceData::fromImage(
                      std::span<const BYTE, 319>(
                          reinterpret_cast<const BYTE*>(&Form1->UserBank[std::size_t(p)]), 319))
                      .common,
                  sim::presetPerformance(p).common)
            << "slot " << p;

    Form1->SelectUserPerformance(4);
    deliver();
    sim::SynthMemory state = synth();
    EXPECT_EQ(state.selectedBank, sim::PerformanceBankKind::User)
        << "the user bank select went out";
    EXPECT_EQ(state.selectedProgram, 4);
    EXPECT_TRUE(Form1->BUser->isChecked());
    Form1->close();
}

} // namespace
