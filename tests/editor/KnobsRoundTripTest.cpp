// The Knobs page edited against the virtual CS1x: receiving the current performance back gives
// the edited bytes.

#include "windows/editor/TPEdit.h"

#include "controls/TWheel.h"
#include "core/Core.h"
#include "editor/EditorWindowFixture.h"
#include "platform/ui/ScrollLever.h"
#include "platform/ui/SpeedButton.h"
#include "shell/ControlPanelSupport.h"
#include "support/MidiTestSupport.h"
#include "windows/transfer/TFormSysEx.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include <cstring>

namespace {

class KnobsRoundTripTest : public testing_support::EditorOnVirtualCS1xFixture {
protected:
    // A fatal failure in the base SetUp returns from that function alone, so it has to be asked
    // for here before PEdit is used.
    void SetUp() override {
        EditorOnVirtualCS1xFixture::SetUp();
        if (HasFatalFailure())
            return;
        PEdit->TabbedNotebook1->setCurrentIndex(2);
        deliver();
    }
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the signal is
    // emitted by hand.
    static void pick(QComboBox& list, int index) {
        list.setCurrentIndex(index);
        emit list.activated(index);
    }
    static void turnPanelKnob(int k, int position) {
        Form1->Wheel(k)->SetPosition(position);
        Form1->Wheel(k)->DoTrack();
    }
};

TEST_F(KnobsRoundTripTest, EditedAssignmentsAndKnobSetsComeBackFromTheSynthesizer) {
    dialogs.answers.push_back(platform::ui::Answer::Yes);
    PEdit->New1->trigger(); // the synthesizer takes the defaults first
    deliver();

    pick(child<QComboBox>("CBAssign1Type"), 21);
    for (int p = 1; p <= 4; ++p) {
        pick(*PEdit->CBAssign2Type(p), 4 + 6 * p);
        QTest::mouseClick(PEdit->RBAssign2(p, 5 - p), Qt::LeftButton);
        auto& bar = *PEdit->CommonSlider(8 + p);
        bar.setSliderDown(true);
        bar.setSliderPosition(30 + 12 * p);
        bar.setSliderDown(false);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, bar.rect().center());
    }
    struct Recording {
        const char* button;
        int knob, position;
    };
    for (const Recording& r : {Recording{"BEditScene1", 1, 10}, Recording{"BEditScene2", 4, 100},
                               Recording{"BEditKnobs", 6, 127}}) {
        QTest::mouseClick(&child<SpeedButton>(r.button), Qt::LeftButton);
        turnPanelKnob(r.knob, r.position);
        QTest::mouseClick(&child<SpeedButton>(r.button), Qt::LeftButton);
    }
    QTest::mouseClick(&child<SpeedButton>("BEditScene2"), Qt::LeftButton);
    QTest::mouseClick(PEdit->BResetKnobs, Qt::LeftButton);
    turnPanelKnob(2, 5);
    PEdit->TabbedNotebook1->setCurrentIndex(0);
    deliver();

    const cs1x::TCommonImage edited = PEdit->EditBuffer.Common;
    EXPECT_EQ(PEdit->Model().CommonValue(0x0A), 10);
    EXPECT_EQ(PEdit->Model().CommonValue(0x11), 5);
    EXPECT_EQ(PEdit->Model().CommonValue(0x13), 64) << "the reset centred Scene 2";
    EXPECT_EQ(PEdit->Model().CommonValue(0x1B), 127);
    EXPECT_EQ(PEdit->Model().CommonValue(0x22), 0);
    EXPECT_EQ(PEdit->Model().CommonValue(0x23), 28);
    EXPECT_EQ(PEdit->Model().CommonValue(0x27), 78);
    PEdit->Model().LoadDefaults();
    ASSERT_TRUE(core::Core::current().ReceiveCurrent());
    for (BYTE address = 0x0A; address <= 0x28; ++address)
        EXPECT_EQ(PEdit->Model().CommonValue(address), edited[std::size_t(9 + address)])
            << "address " << int(address);
}

} // namespace
