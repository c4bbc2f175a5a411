// The Knobs page in the running program: its assignments and knob sets on the wire, and the
// control panel's knobs following the selected set.

#include "windows/editor/TPEdit.h"

#include "controls/TWheel.h"
#include "editor/EditorWindowFixture.h"
#include "platform/ui/ScrollLever.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/ValueBox.h"
#include "shell/ControlPanelSupport.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>

#include <set>

namespace {

using testing_support::Bytes;

// Index of the Knobs page among the editor's tabs; tests go to another index to leave the page.
constexpr int KnobsTab = 2;

// A change of one common value. The byte after 0x60 is 0 for the common data, where a layer's
// message carries the layer number.
Bytes param(BYTE low, BYTE value) {
    return {0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, low, value, 0xF7};
}
// Two neighbouring values in one message: v1 belongs to address low and v2 to low + 1.
Bytes param2(BYTE low, BYTE v1, BYTE v2) {
    return {0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, low, v1, v2, 0xF7};
}
// The synthesizer's six knobs at these positions, knob 1 first (channel 1).
std::vector<Bytes> knobControls(std::array<int, 6> values) {
    // Listed in the order of sending, because the tests compare whole sequences. Kept apart from
    // the program's own table, so a change there is noticed.
    const BYTE controllers[] = {73, 72, 17, 74, 71, 18};
    std::vector<Bytes> messages;
    for (std::size_t k = 0; k < 6; ++k)
        messages.push_back({0xB0, controllers[k], BYTE(values[k])});
    return messages;
}

class KnobsWireTest : public testing_support::EditorWindowFixture {
protected:
    // The page is opened and settled first and the loopback emptied last, so that whatever opening
    // the window sends is not counted in a test.
    void SetUp() override {
        EditorWindowFixture::SetUp();
        // Without this the lines below would go on with a window that may not have been set up.
        if (HasFatalFailure())
            return;
        PEdit->TabbedNotebook1->setCurrentIndex(KnobsTab);
        settle();
        loopback->clearSent();
    }

    // The buffer was replaced, and the refresh has run.
    static void replaced(int code) {
        EditorWindowFixture::replaced(code);
        settle();
    }

    // Knob k of a set lies at address 6 * set + 3 + k, behind the nine leading bytes: set 3, knob
    // 4 is address 25, or 0x19. Writing to the buffer directly sends nothing and leaves the panel
    // as it is.
    static void setPositions(int set, std::array<BYTE, 6> values) {
        for (int k = 1; k <= 6; ++k)
            PEdit->EditBuffer.Common[std::size_t(9 + 6 * set + 3 + k)] = values[std::size_t(k - 1)];
    }

    // The boxes show the position minus 64 and no plus sign, so 100 reads "36" and 20 reads "-44".
    static QStringList panelBoxes() {
        QStringList texts;
        for (int k = 1; k <= 6; ++k)
            texts << Form1->WhEdit(k)->text();
        return texts;
    }
    // The raw positions from 0 to 127, to be compared with what the boxes show as offsets.
    static std::vector<int> panelKnobs() {
        std::vector<int> positions;
        for (int k = 1; k <= 6; ++k)
            positions.push_back(Form1->Wheel(k)->Position());
        return positions;
    }

    // The buttons down, Scene 1, Scene 2, Initial Positions.
    std::vector<bool> setButtons() {
        return {child<SpeedButton>("BEditScene1").isDown(),
                child<SpeedButton>("BEditScene2").isDown(),
                child<SpeedButton>("BEditKnobs").isDown()};
    }

    // The user turns the control panel's knob k to `position`.
    static void turnPanelKnob(int k, int position) {
        // Setting the position only moves the wheel here; DoTrack follows it to stand for the
        // user's turn and must come second, so that the new position is the one passed on.
        Form1->Wheel(k)->SetPosition(position);
        Form1->Wheel(k)->DoTrack();
    }

    // A change of index from code does not emit activated, so the user's choice has to be
    // signalled separately.
    static void pick(QComboBox& list, int index) {
        list.setCurrentIndex(index);
        emit list.activated(index);
    }
};

TEST_F(KnobsWireTest, Scene1AfterNewSendsTheCentreAndThePanelShowsZero) {
    // The answer has to be waiting before New is triggered, since the question comes up during the
    // trigger.
    dialogs.answers.push_back(platform::ui::Answer::No);
    PEdit->New1->trigger();
    settle();
    turnPanelKnob(2, 10); // the panel's knobs away from the centre first
    // Takes the panel's own control change off the wire, so that the next six messages are those
    // of the scene.
    wire(1);
    QTest::mouseClick(&child<SpeedButton>("BEditScene1"), Qt::LeftButton);
    EXPECT_EQ(wire(6), knobControls({64, 64, 64, 64, 64, 64}));
    EXPECT_EQ(panelBoxes(), (QStringList{"0", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(panelKnobs(), (std::vector<int>{64, 64, 64, 64, 64, 64}));
    EXPECT_EQ(setButtons(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(PEdit->KnobEditMode, 1);
}

TEST_F(KnobsWireTest, APanelKnobStoresIntoTheSelectedSceneAndWithoutOneNothing) {
    QTest::mouseClick(&child<SpeedButton>("BEditScene2"), Qt::LeftButton);
    wire(6);
    turnPanelKnob(4, 100);
    const std::vector<Bytes> sent = wire(2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0][0], 0xB0) << "the panel's own control change";
    EXPECT_EQ(sent[0][2], 100);
    EXPECT_EQ(sent[1], param(0x13, 100));
    EXPECT_EQ(PEdit->Model().CommonValue(0x13), 100);
    EXPECT_EQ(Form1->WhEdit(4)->text(), "36");

    // Deselected: the initial positions go out and the panel's knobs stand at them again.
    setPositions(3, {64, 64, 64, 20, 64, 64});
    QTest::mouseClick(&child<SpeedButton>("BEditScene2"), Qt::LeftButton);
    EXPECT_EQ(wire(6), knobControls({64, 64, 64, 20, 64, 64}));
    EXPECT_EQ(Form1->WhEdit(4)->text(), "-44");
    EXPECT_EQ(setButtons(), (std::vector<bool>{false, false, false}));
    turnPanelKnob(4, 90);
    const std::vector<Bytes> alone = wire(1);
    EXPECT_EQ(alone.size(), 1u);
    EXPECT_TRUE(wire(0).empty()) << "nothing stored without a set";
    EXPECT_EQ(PEdit->Model().CommonValue(0x13), 100);
    EXPECT_EQ(PEdit->Model().CommonValue(0x19), 20);
}

// The old scene's button has to go up without acting like a second click on it, which would send
// the initial positions before Scene 2.
TEST_F(KnobsWireTest, AnotherSceneSwitchesDirectly) {
    setPositions(1, {1, 2, 3, 4, 5, 6});
    setPositions(2, {10, 20, 30, 40, 50, 60});
    QTest::mouseClick(&child<SpeedButton>("BEditScene1"), Qt::LeftButton);
    EXPECT_EQ(wire(6), knobControls({1, 2, 3, 4, 5, 6}));
    QTest::mouseClick(&child<SpeedButton>("BEditScene2"), Qt::LeftButton);
    EXPECT_EQ(wire(6), knobControls({10, 20, 30, 40, 50, 60}));
    EXPECT_TRUE(wire(0).empty()) << "no initial positions in between";
    EXPECT_EQ(setButtons(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(panelBoxes(), (QStringList{"-54", "-44", "-34", "-24", "-14", "-4"}));
}

// Leaving the page works like a second click on the button. The values are read again at that
// moment, so knob 1 goes out with the 30 stored by the turn and not with the 0 it had at the
// start.
TEST_F(KnobsWireTest, LeavingThePageWhileInitialPositionsIsOnEndsTheMode) {
    setPositions(3, {0, 127, 64, 100, 7, 8});
    QTest::mouseClick(&child<SpeedButton>("BEditKnobs"), Qt::LeftButton);
    EXPECT_EQ(wire(6), knobControls({0, 127, 64, 100, 7, 8}));
    turnPanelKnob(1, 30);
    // The first of the two messages is the panel's control change, so the stored value is the last
    // one.
    EXPECT_EQ(wire(2).back(), param(0x16, 30));
    PEdit->TabbedNotebook1->setCurrentIndex(1);
    settle();
    EXPECT_EQ(wire(6), knobControls({30, 127, 64, 100, 7, 8}));
    EXPECT_EQ(setButtons(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(PEdit->KnobEditMode, 0);
    EXPECT_EQ(panelBoxes(), (QStringList{"-34", "63", "0", "36", "-57", "-56"}));
    // Without a set selected a change of page sends nothing.
    PEdit->TabbedNotebook1->setCurrentIndex(KnobsTab);
    PEdit->TabbedNotebook1->setCurrentIndex(0);
    settle();
    EXPECT_TRUE(wire(0).empty());
}

// The digits in a layer button's name after RBAssign2 are the assignment and the layer:
// RBAssign223 is layer 3 of assignment 2 and goes out as 2. The type stored by the pick before it
// travels along.
TEST_F(KnobsWireTest, Assign2LayerAndTypeGoOutAsOnePair) {
    pick(child<QComboBox>("CBAssign2Type2"), 5);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param2(0x1E, 0, 5)}));
    QTest::mouseClick(&child<QRadioButton>("RBAssign223"), Qt::LeftButton);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param2(0x1E, 2, 5)}));
    EXPECT_TRUE(child<QRadioButton>("RBAssign223").isChecked());
    // A key released on a layer button sends it too; the checked one sends again.
    auto& fourth = child<QRadioButton>("RBAssign244");
    // The key goes to the button directly, and the focus is put there first as it would be for a
    // user at the keyboard.
    fourth.setFocus();
    QTest::keyClick(&fourth, Qt::Key_Space);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param2(0x22, 3, 0)}));
    // This button is already checked, so its state does not change. The message has to come from
    // the release and not from a change of the check mark.
    QTest::mouseClick(&child<QRadioButton>("RBAssign223"), Qt::LeftButton);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param2(0x1E, 2, 5)}));
    pick(child<QComboBox>("CBAssign1Type"), 29);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param(0x28, 29)}));
}

// The stored range 32 to 96 is shown as -32 to +32 around 64, with a sign even at zero: 40 reads
// "-24" and 64 reads "+0".
TEST_F(KnobsWireTest, SensitivitySendsAtReleaseAndResetsByDoubleClick) {
    auto& bar = child<ScrollLever>("SBAssign2Sens3");
    auto& box = child<ValueBox>("EAssign2Sens3");
    EXPECT_EQ(bar.minimum(), 32);
    EXPECT_EQ(bar.maximum(), 96);
    bar.setSliderDown(true);
    bar.setSliderPosition(40);
    bar.setSliderDown(false);
    // Putting the slider up from code delivers no mouse event, so the release that ends a user's
    // drag is sent to the bar as well.
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, bar.rect().center());
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param(0x26, 40)}));
    EXPECT_EQ(box.text(), "-24");
    QTest::mouseDClick(&box, Qt::LeftButton);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param(0x26, 64)}));
    EXPECT_EQ(box.text(), "+0");
}

// Twelve messages are expected: six controllers, then the six stored values of Scene 1 at 0x0A to
// 0x0F. The order counts, because the two lists are compared as one sequence.
TEST_F(KnobsWireTest, ResetCentresThePanelAndTheSelectedSet) {
    setPositions(1, {1, 2, 3, 4, 5, 6});
    QTest::mouseClick(&child<SpeedButton>("BEditScene1"), Qt::LeftButton);
    wire(6);
    QTest::mouseClick(&child<QPushButton>("BResetKnobs"), Qt::LeftButton);
    std::vector<Bytes> expected = knobControls({64, 64, 64, 64, 64, 64});
    for (BYTE address = 0x0A; address <= 0x0F; ++address)
        expected.push_back(param(address, 64));
    EXPECT_EQ(wire(12), expected);
    EXPECT_EQ(panelBoxes(), (QStringList{"0", "0", "0", "0", "0", "0"}));

    // Without a set only the centre goes out and shows.
    QTest::mouseClick(&child<SpeedButton>("BEditScene1"), Qt::LeftButton);
    // Takes away the initial positions sent by deselecting. The turn of knob 5 then moves the
    // panel off the centre, so the second reset has something to bring back.
    wire(6);
    turnPanelKnob(5, 3);
    wire(1);
    QTest::mouseClick(&child<QPushButton>("BResetKnobs"), Qt::LeftButton);
    EXPECT_EQ(wire(6), knobControls({64, 64, 64, 64, 64, 64}));
    EXPECT_TRUE(wire(0).empty());
    EXPECT_EQ(panelKnobs(), (std::vector<int>{64, 64, 64, 64, 64, 64}));
}

TEST_F(KnobsWireTest, ACommonRefreshShowsTheAssignmentsAndEndsTheModeSilently) {
    QTest::mouseClick(&child<SpeedButton>("BEditScene2"), Qt::LeftButton);
    wire(6);
    turnPanelKnob(3, 99);
    wire(2);
    BYTE* common = PEdit->EditBuffer.Common.data() + 9;
    common[0x28] = 16;
    common[0x1C] = 2, common[0x1D] = 10;
    common[0x1E] = 7, common[0x1F] = 44; // beyond the layers and the list
    common[0x20] = 0, common[0x21] = 1;
    common[0x22] = 3, common[0x23] = 29;
    common[0x24] = 96, common[0x25] = 10, common[0x26] = 50, common[0x27] = 64;
    replaced(1);
    EXPECT_EQ(child<QComboBox>("CBAssign1Type").currentText(), "Vari Control");
    EXPECT_TRUE(child<QRadioButton>("RBAssign213").isChecked());
    EXPECT_TRUE(child<QRadioButton>("RBAssign224").isChecked());
    EXPECT_TRUE(child<QRadioButton>("RBAssign231").isChecked());
    EXPECT_TRUE(child<QRadioButton>("RBAssign244").isChecked());
    EXPECT_EQ(child<QComboBox>("CBAssign2Type1").currentText(), "Cutoff");
    EXPECT_EQ(child<QComboBox>("CBAssign2Type2").currentText(), "PEG ReI LeveI");
    EXPECT_EQ(child<QComboBox>("CBAssign2Type3").currentText(), "Volume");
    EXPECT_EQ(child<ValueBox>("EAssign2Sens1").text(), "+32");
    EXPECT_EQ(child<ValueBox>("EAssign2Sens2").text(), "-32");
    EXPECT_EQ(child<ValueBox>("EAssign2Sens3").text(), "-14");
    EXPECT_EQ(setButtons(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(PEdit->KnobEditMode, 0);
    EXPECT_EQ(Form1->WhEdit(3)->text(), "35") << "the panel's knobs stay";
    EXPECT_TRUE(wire(0).empty());
    EXPECT_EQ(PEdit->Model().CommonValue(0x1E), 7) << "the stored byte stays until the user picks";
    EXPECT_EQ(PEdit->Model().CommonValue(0x25), 10);
}

// Drawn at normal and at double pixel ratio; more than three colours are asked for, since an empty
// page would have hardly any.
TEST_F(KnobsWireTest, PicturesOfTheKnobsPage) {
    for (qreal ratio : {1.0, 2.0})
        EXPECT_GT(coloursIn(savePicture("editor-knobs", ratio), 7), 3u) << "not blank";
}

// Every label, button and list of the page fits inside its parent.
TEST_F(KnobsWireTest, NothingOnThePageIsClipped) {
    // findChildren goes through all levels, so it also returns the inner parts of lists and boxes,
    // which the condition below sorts out. Windows such as an opened list are skipped because
    // their geometry is not relative to the parent.
    for (QWidget* widget : PEdit->KnobsPage->findChildren<QWidget*>()) {
        QWidget* parent = widget->parentWidget();
        // The page's own controls and those of its groups; not the insides of a control.
        if (widget->isWindow() || (parent != PEdit->KnobsPage && !qobject_cast<QGroupBox*>(parent)))
            continue;
        // A widget's geometry is given in its parent's coordinates, so it can be compared with the
        // parent's own rectangle directly.
        EXPECT_TRUE(parent->rect().contains(widget->geometry()))
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
        // A label can lie inside its parent and still cut off its text, so the width its text asks
        // for is compared with the width it has.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
        }
    }
    // The children's rectangle is in page coordinates and is moved by the page's position before
    // it is compared with the notebook.
    EXPECT_TRUE(PEdit->EditNotebook->rect().contains(
        PEdit->KnobsPage->childrenRect().translated(PEdit->KnobsPage->pos())));
}

} // namespace
