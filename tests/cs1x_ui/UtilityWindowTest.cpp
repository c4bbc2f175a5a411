// The utility window in the running program: what each control sends and shows, its menus,
// how it follows a changed utility image, and its edits against the virtual CS1x.

#include "windows/utility/TUtility.h"

#include "cs1x/BulkDump.h"
#include "cs1x/DefaultImages.h"
#include "cs1x/LoadConstantTables.h"
#include "platform/ui/Help.h"
#include "platform/ui/ScrollLever.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/ValueBox.h"
#include "shell/ControlPanelSupport.h"
#include "sim/Simulator.h"
#include "support/Pictures.h"
#include "support/UserInput.h"
#include "windows/ProgramObjects.h"
#include "windows/transfer/TFormSysEx.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>

#include <filesystem>
#include <initializer_list>
#include <set>

namespace {

using testing_support::Bytes;

// One parameter change: the device number sits in the low half of the third byte, so device 15
// gives 0x1F. The address and the value are the last two bytes before the closing 0xF7.
Bytes utilityParam(BYTE address, BYTE value, BYTE device = 0) {
    return {0xF0, 0x43, BYTE(0x10 | device), 0x4B, 0x50, 0x00, address, value, 0xF7};
}
// The tune travels as hex digits, the highest first: 1024 is 0x400 and goes out as 4, 0, 0, while
// 2047 is 0x7FF and goes out as 7, 15, 15.
Bytes masterTune(BYTE t1, BYTE t2, BYTE t3, BYTE device = 0) {
    return {0xF0, 0x43, BYTE(0x10 | device), 0x4C, 0x00, 0x00, 0x00, 0x00, t1, t2, t3, 0xF7};
}
// The utility dump of `image` as the program sends it (device 0).
Bytes utilityDump(cs1x::TUtilityImage image) {
    // The image is taken by value, so building the dump here leaves the caller's image alone. The
    // returned length marks how much of it is the message.
    const WORD length = cs1x::BuildBulkDump(0x50, 0, 0, 0, image);
    return Bytes(image.begin(), image.begin() + length);
}

QString text(const QComboBox& list) {
    return list.currentText();
}

// What the user does with the controls.
struct User {
    // Holds the thumb, moves it through `positions`, lets go.
    static void drag(ScrollLever& bar, std::initializer_list<int> positions) {
        // With the slider held down, each position counts as a step of one scroll, which stays
        // open until the thumb is let go.
        bar.setSliderDown(true);
        for (int p : positions)
            bar.setSliderPosition(p);
        bar.setSliderDown(false);
        // setSliderDown produces no mouse event, so the release is sent separately, as a real hand
        // on the thumb would cause it.
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, bar.rect().center());
    }
    static void key(QComboBox& list, Qt::Key key) {
        // The key goes to the list with the focus, as for a user. A click is a press and a
        // release, and both halves matter for Enter, which resets a list.
        list.setFocus();
        QTest::keyClick(&list, key);
    }
};

// The program with the utility window shown, both ports on the loopback, sending while
// scrolling off; real numbers with a point.
class UtilityWindowTest : public testing_support::ControlPanelFixture {
protected:
    // The tune is shown with a decimal sign, so the locale is fixed before the base fixture sets
    // up the program; texts such as "-102.4" would otherwise depend on the machine.
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        ControlPanelFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone. Without this check
        // the code below would go on with a program that did not start.
        if (HasFatalFailure())
            return;
        // Off means that a scroll sends one message at its end, which most tests here count on. It
        // is a program-wide variable, so TearDown sets it back to true.
        SendWhileScrolling = false;
        Utility->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Utility));
        // Whatever went out while the program started is dropped, so each test counts its own
        // messages from zero.
        loopback->clearSent();
    }
    void TearDown() override {
        SendWhileScrolling = true;
        // The device number is shared by the whole program too; a test that changes it must not
        // affect the next one.
        DeviceNumber = 0;
        ControlPanelFixture::TearDown();
        QLocale::setDefault(QLocale::system());
    }

    // Finds a control by its object name, which lets the tests run through tables of names instead
    // of naming members.
    template <typename T> static T& child(const char* name) {
        T* found = Utility->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    // Gives a reference into the program's image, counted from the first data byte behind the
    // 9-byte header. Writing through it neither redraws the window nor sends; a test calls
    // UtilityImageChanged or another redraw for that.
    static BYTE& data(std::size_t address) { return Form1->UtilityData(address); }

    // The window drawn at `ratio`, saved as NAME.png or NAME@2x.png for people to look at.
    static QImage savePicture(const QString& name, qreal ratio) {
        return testing_support::savePicture(*Utility, QStringLiteral(LORIMBEL_PICTURE_DIR), name,
                                            ratio);
    }
    static std::size_t coloursIn(const QImage& image, int step) {
        return testing_support::coloursIn(image, step);
    }
};

TEST_F(UtilityWindowTest, StartsWithTheDefaultUtilityAndNoDetune) {
    EXPECT_EQ(Utility->windowTitle(), "CS1x Utility");
    EXPECT_EQ(Utility->SBMasterTune->minimum(), 0);
    EXPECT_EQ(Utility->SBMasterTune->maximum(), 2047);
    // The middle of the bar is no detune: the text is the distance from 1024 divided by 10.
    EXPECT_EQ(Utility->SBMasterTune->value(), 1024);
    EXPECT_EQ(Utility->EMasterTune->text(), "0.0");
    // The range is 36 semitones either way around 64, the value for no transposition.
    EXPECT_EQ(Utility->SBTranspose->minimum(), 28);
    EXPECT_EQ(Utility->SBTranspose->maximum(), 100);
    EXPECT_EQ(Utility->ETranspose->text(), "+0 semitones");
    EXPECT_EQ(Utility->SBVelFix->maximum(), 127);
    EXPECT_EQ(Utility->EVelFix->text(), "off");
    EXPECT_EQ(text(*Utility->CBVelCurve), "Normal");
    EXPECT_EQ(text(*Utility->CBTransmit), "1");
    EXPECT_EQ(text(*Utility->CBReceive), "1");
    EXPECT_EQ(text(*Utility->CBDevNumber), "All");
    EXPECT_TRUE(Utility->BLocal->isDown());
    EXPECT_EQ(Utility->BLocal->text(), "Local");
    // The ten controller lists hold the table file's 96 lines, at the default controllers.
    const std::vector<std::string>& names = cs1x::ConstantTables.ControllerNames;
    ASSERT_EQ(names.size(), 96u);
    const std::pair<const char*, int> knobs[] = {
        {"CBKnob1", 0x49}, {"CBKnob2", 0x48}, {"CBKnob3", 0x11}, {"CBKnob4", 0x4A},
        {"CBKnob5", 0x47}, {"CBKnob6", 0x12}, {"CBMW", 0x01},    {"CBFC", 0x10},
        {"CBFV", 0x0B},    {"CBFS", 0x40}};
    for (const auto& [name, controller] : knobs) {
        auto& list = child<QComboBox>(name);
        ASSERT_EQ(list.count(), 96) << name;
        EXPECT_EQ(list.itemText(95).toStdString(), names[95]) << name;
        EXPECT_EQ(list.currentIndex(), controller) << name;
    }
    EXPECT_TRUE(child<QComboBox>("CBKnob1").currentText().startsWith("073: "));
    EXPECT_EQ(child<QComboBox>("CBKnob1").itemText(0).left(5), "000: ");
    // Asking for zero messages checks that none went out while the window was filled.
    EXPECT_TRUE(wire(0).empty()) << "showing sends nothing";
}

TEST_F(UtilityWindowTest, LabelsAndFixedSize) {
    QStringList labels;
    for (const QLabel* label : Utility->findChildren<QLabel*>())
        labels << label->text();
    for (const char* expected :
         {"Master Tune", "Keyboard Transpose", "Velocity Curve", "Velocity Fix", "Transmit Channel",
          "Receive Channel", "Device Number", "Knob 1 (Attack)", "Knob 2 (Release)",
          "Knob 3 (Assign 1)", "Knob 4 (Cutoff)", "Knob 5 (Resonance)", "Knob 6 (Assign 2)",
          "Modulation Wheel", "Foot Controller", "Foot Volume", "Foot Switch"})
        EXPECT_TRUE(labels.contains(expected)) << expected;
    EXPECT_EQ(Utility->GBController->title(), "Controller Numbers");
    // Equal minimum and maximum sizes keep the user from resizing the window.
    EXPECT_EQ(Utility->minimumSize(), Utility->maximumSize());
    EXPECT_EQ(Utility->size(), QSize(Utility->DesignWidth, Utility->DesignHeight));
    // Every control lies inside the window.
    QList<QWidget*> controls =
        Utility->GBController->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // The group box holds part of the controls; the rest are its siblings. Direct children are
    // taken on both levels so that the inner parts of the lists and bars stay out of the count.
    controls +=
        Utility->GBController->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // The sum is 17 labels, 14 lists, 3 bars, 3 value boxes, the Local button and the group box,
    // 39 in all.
    EXPECT_GE(controls.size(), 39) << "17 labels, 14 lists, 3 bars and boxes, Local, the group";
    for (const QWidget* w : controls) {
        // A control in the group box has a position relative to the box, so it is mapped to the
        // window before the comparison.
        const QRect place(w->mapTo(Utility, QPoint(0, 0)), w->size());
        EXPECT_TRUE(Utility->rect().contains(place)) << w->objectName().toStdString();
    }
}

// One list of the window: its object name, its Tag, the address it writes and its default. The
// default is also the index of the line selected at the start.
struct ListCase {
    const char* name;
    int tag;
    BYTE address;
    BYTE defaultValue;
};

class UtilityListWireTest : public UtilityWindowTest,
                            public ::testing::WithParamInterface<ListCase> {};

// A pick goes out at the list's address with the line's index; Enter puts the default back.
TEST_P(UtilityListWireTest, PickSendsTheLineAndEnterTheDefault) {
    const ListCase& c = GetParam();
    auto& list = child<QComboBox>(c.name);
    EXPECT_EQ(list.property("Tag").toInt(), c.tag);
    // The steps below are worked out from the default line, so the test stops if the list starts
    // elsewhere.
    ASSERT_EQ(list.currentIndex(), c.defaultValue);
    User::key(list, Qt::Key_Up);
    // For a default of 0x49 the Up key picks 0x48. A default of 0 has no line above it, and the
    // value stays 0 instead of wrapping round to 255.
    const BYTE picked = BYTE(c.defaultValue == 0 ? 0 : c.defaultValue - 1);
    if (c.defaultValue == 0) {
        // Already on the first line: move down instead.
        User::key(list, Qt::Key_Down);
        EXPECT_EQ(wire(1), (std::vector<Bytes>{utilityParam(c.address, 1)}));
        EXPECT_EQ(data(c.address), 1);
    } else {
        EXPECT_EQ(wire(1), (std::vector<Bytes>{utilityParam(c.address, picked)}));
        EXPECT_EQ(data(c.address), picked);
    }
    // Enter in the closed list goes back to the default, stores it and sends it, whatever was
    // picked before.
    User::key(list, Qt::Key_Return);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{utilityParam(c.address, c.defaultValue)}));
    EXPECT_EQ(data(c.address), c.defaultValue);
    EXPECT_EQ(list.currentIndex(), c.defaultValue);
}

INSTANTIATE_TEST_SUITE_P(
    EveryList, UtilityListWireTest,
    ::testing::Values(ListCase{"CBVelCurve", 1, 0x08, 0x00}, ListCase{"CBTransmit", 2, 0x0A, 0x00},
                      ListCase{"CBReceive", 3, 0x00, 0x00}, ListCase{"CBDevNumber", 4, 0x04, 0x10},
                      ListCase{"CBKnob1", 5, 0x0F, 0x49}, ListCase{"CBKnob2", 6, 0x10, 0x48},
                      ListCase{"CBKnob3", 7, 0x11, 0x11}, ListCase{"CBKnob4", 8, 0x12, 0x4A},
                      ListCase{"CBKnob5", 9, 0x13, 0x47}, ListCase{"CBKnob6", 10, 0x14, 0x12},
                      ListCase{"CBMW", 11, 0x0C, 0x01}, ListCase{"CBFC", 12, 0x0D, 0x10},
                      ListCase{"CBFV", 13, 0x0E, 0x0B}, ListCase{"CBFS", 14, 0x15, 0x40}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UtilityWindowTest, EnterInDeviceNumberSendsAll) {
    auto& list = child<QComboBox>("CBDevNumber");
    // Selecting by program sends nothing, so the image is set by hand to match, and the single
    // message expected below comes from the key.
    list.setCurrentIndex(3);
    data(0x04) = 3;
    // Key_Enter is the key on the number pad; the other tests use Key_Return, and both must reset
    // a list.
    User::key(list, Qt::Key_Enter);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{utilityParam(0x04, 0x10)}));
    EXPECT_EQ(text(list), "All");
}

// The Enter that picks a line in the open drop-down is released in the list once the drop-down
// has closed: that release keeps the pick.
TEST_F(UtilityWindowTest, EnterThatPicksInTheOpenDropDownKeepsThePick) {
    auto& list = *Utility->CBVelCurve;
    list.setFocus();
    list.showPopup();
    // The drop-down is a window of its own and has to be on screen before it gets keys.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.view()->window()));
    QTest::keyClick(list.view(), Qt::Key_Down);
    QTest::keyClick(list.view(), Qt::Key_Down);
    QTest::keyPress(list.view(), Qt::Key_Return);
    EXPECT_FALSE(list.view()->isVisible());
    QTest::keyRelease(&list, Qt::Key_Return);
    // Exactly one message with value 2 is expected. If the stray release counted as an Enter in
    // the list, a second one with the default 0 would follow.
    EXPECT_EQ(wire(1), (std::vector<Bytes>{utilityParam(0x08, 2)}));
    EXPECT_EQ(text(list), "Soft 2");
    EXPECT_EQ(data(0x08), 2);
    // Enter pressed and released in the closed list resets it.
    User::key(list, Qt::Key_Return);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{utilityParam(0x08, 0)}));
    EXPECT_EQ(text(list), "Normal");
}

TEST_F(UtilityWindowTest, FollowsAChangedUtilityImageWithoutSending) {
    data(0x00) = 20; // beyond channel 16
    data(0x04) = 17;
    data(0x07) = 63;
    data(0x08) = 9; // beyond "Hard"
    data(0x09) = 0;
    data(0x0A) = 3;
    data(0x0B) = 0;
    data(0x0C) = 7;
    data(0x0F) = 95;
    data(0x15) = 0x7F;
    Form1->UtilityImageChanged();
    EXPECT_EQ(text(*Utility->CBReceive), "16");
    EXPECT_EQ(text(*Utility->CBDevNumber), "Off");
    EXPECT_EQ(Utility->SBTranspose->value(), 63);
    // The text is the value less 64, so 63 reads -1.
    EXPECT_EQ(Utility->ETranspose->text(), "-1 semitones");
    EXPECT_EQ(text(*Utility->CBVelCurve), "Hard");
    EXPECT_EQ(Utility->EVelFix->text(), "off");
    EXPECT_EQ(text(*Utility->CBTransmit), "4");
    EXPECT_FALSE(Utility->BLocal->isDown());
    EXPECT_EQ(Utility->CBMW->currentIndex(), 7);
    EXPECT_EQ(Utility->CBKnob1->currentIndex(), 95);
    EXPECT_EQ(Utility->CBFS->currentIndex(), 95);
    EXPECT_EQ(Utility->SBMasterTune->value(), 1024) << "the master tune is not in the image";
    EXPECT_TRUE(wire(0).empty());
    // The clamping concerns the display alone; the image keeps the 20, and a later dump would
    // still carry it.
    EXPECT_EQ(data(0x00), 20) << "showing changes nothing";

    data(0x07) = 100;
    data(0x09) = 90;
    // Any value but 0 counts as local control on, so 4 shows the button pressed.
    data(0x0B) = 4;
    // The panel's full redraw shows the utility too.
    Form1->RefreshControlPanel();
    // The top of the range, 100, gives 100 - 64 = +36.
    EXPECT_EQ(Utility->ETranspose->text(), "+36 semitones");
    EXPECT_EQ(Utility->EVelFix->text(), "90");
    EXPECT_TRUE(Utility->BLocal->isDown());
    EXPECT_TRUE(wire(0).empty());
}

TEST_F(UtilityWindowTest, BarsSendOnceAtTheEndOfAScroll) {
    QStringList shown;
    // Each change of the text is collected, to show that the box follows the thumb at 60, 50 and
    // 40 while just one message leaves at the end.
    QObject::connect(Utility->ETranspose, &QLineEdit::textChanged, Utility,
                     [&](const QString& t) { shown << t; });
    User::drag(*Utility->SBTranspose, {60, 50, 40});
    EXPECT_EQ(shown, (QStringList{"-4 semitones", "-14 semitones", "-24 semitones"}));
    EXPECT_EQ(wire(1), (std::vector<Bytes>{utilityParam(0x07, 40)}));
    EXPECT_EQ(data(0x07), 40);

    User::drag(*Utility->SBVelFix, {1, 2, 100});
    EXPECT_EQ(Utility->EVelFix->text(), "100");
    EXPECT_EQ(wire(1), (std::vector<Bytes>{utilityParam(0x09, 100)}));

    User::drag(*Utility->SBMasterTune, {1000, 0});
    // The lower end gives (0 - 1024) / 10 = -102.4. The upper end is 2047 and gives 102.3, so the
    // range is not quite symmetrical.
    EXPECT_EQ(Utility->EMasterTune->text(), "-102.4");
    EXPECT_EQ(wire(1), (std::vector<Bytes>{masterTune(0, 0, 0)}));
    User::drag(*Utility->SBMasterTune, {2047});
    EXPECT_EQ(Utility->EMasterTune->text(), "102.3");
    EXPECT_EQ(wire(1), (std::vector<Bytes>{masterTune(7, 15, 15)}));
    // An arrow step is a scroll of its own.
    Utility->SBMasterTune->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // triggerAction moves the bar without the mouse, so the release that ends the scroll has to be
    // sent by hand. The step goes from 2047 to 2046, which is 0x7FE: 7, 15, 14.
    QTest::mouseRelease(Utility->SBMasterTune, Qt::LeftButton);
    EXPECT_EQ(Utility->EMasterTune->text(), "102.2");
    EXPECT_EQ(wire(1), (std::vector<Bytes>{masterTune(7, 15, 14)}));
    // The tune goes out as its own message and has no place in the utility image, so the byte at
    // 0x17 must not change.
    EXPECT_EQ(Form1->UtilityImage[9 + 0x17], 0) << "the scene bits stay";
}

// Every bar takes the focus from a click (or Tab) and is played with the arrow, Page and
// Home/End keys: each key is a scroll step, sent when it is let go.
TEST_F(UtilityWindowTest, EveryBarTakesTheFocusAndTheKeys) {
    activate(Utility);
    for (ScrollLever* bar : Utility->findChildren<ScrollLever*>())
        EXPECT_EQ(bar->focusPolicy(), Qt::StrongFocus) << bar->objectName().toStdString();
    struct Row {
        ScrollLever* bar;
        int start;
        Qt::Key key;
        int position;
        Bytes sent;
    };
    const Row rows[] = {
        {Utility->SBTranspose, 64, Qt::Key_Right, 65, utilityParam(0x07, 65)},
        {Utility->SBTranspose, 64, Qt::Key_Down, 63, utilityParam(0x07, 63)},
        {Utility->SBTranspose, 64, Qt::Key_Home, 28, utilityParam(0x07, 28)},
        {Utility->SBVelFix, 0, Qt::Key_End, 127, utilityParam(0x09, 127)},
        {Utility->SBVelFix, 0, Qt::Key_PageUp, 10, utilityParam(0x09, 10)},
        {Utility->SBMasterTune, 1024, Qt::Key_Left, 1023, masterTune(3, 15, 15)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bar->objectName().toStdString() + " key " + std::to_string(row.key));
        row.bar->setValue(row.start);
        testing_support::clickThumb(*row.bar);
        ASSERT_TRUE(row.bar->hasFocus()) << "a click gives the bar the focus";
        EXPECT_TRUE(wire(0).empty()) << "the click moved nothing";
        QTest::keyPress(Utility->windowHandle(), row.key);
        EXPECT_EQ(row.bar->value(), row.position);
        EXPECT_TRUE(wire(0).empty()) << "the step goes out when the key is let go";
        QTest::keyRelease(Utility->windowHandle(), row.key);
        EXPECT_EQ(wire(1), std::vector<Bytes>{row.sent});
    }
}

TEST_F(UtilityWindowTest, WithSendWhileScrollingEveryStepGoesOut) {
    SendWhileScrolling = true;
    User::drag(*Utility->SBTranspose, {65, 66});
    // Two positions give three messages: one for each step and one more at the end of the scroll,
    // which repeats the last value.
    EXPECT_EQ(wire(3), (std::vector<Bytes>{utilityParam(0x07, 65), utilityParam(0x07, 66),
                                           utilityParam(0x07, 66)}));
    User::drag(*Utility->SBMasterTune, {1025, 1040});
    // 1025 is 0x401 and 1040 is 0x410, so the carry into the middle digit is covered as well.
    EXPECT_EQ(wire(3),
              (std::vector<Bytes>{masterTune(4, 0, 1), masterTune(4, 1, 0), masterTune(4, 1, 0)}));
    EXPECT_EQ(Utility->EMasterTune->text(), "1.6");
}

TEST_F(UtilityWindowTest, AReportedMasterTuneIsShownAndNotSentBack) {
    Utility->ShowMasterTune(0x5A3);
    EXPECT_EQ(Utility->SBMasterTune->value(), 0x5A3);
    // 0x5A3 is 1443, and (1443 - 1024) / 10 is 41.9.
    EXPECT_EQ(Utility->EMasterTune->text(), "41.9");
    // A value beyond the bar is held at its end, 2047. The step below then sends 2046, which shows
    // that the bar itself was moved and not just the text.
    Utility->ShowMasterTune(5000);
    EXPECT_EQ(Utility->EMasterTune->text(), "102.3");
    EXPECT_TRUE(wire(0).empty());
    // The next user scroll starts from there.
    Utility->SBMasterTune->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QTest::mouseRelease(Utility->SBMasterTune, Qt::LeftButton);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{masterTune(7, 15, 14)}));
}

TEST_F(UtilityWindowTest, ProgramMovesOfTheBarsSendNothing) {
    // setValue moves the bar without a user's scroll: the text follows, (1500 - 1024) / 10 = 47.6,
    // but nothing is stored or sent.
    Utility->SBMasterTune->setValue(1500);
    Utility->SBTranspose->setValue(30);
    Utility->SBVelFix->setValue(5);
    EXPECT_EQ(Utility->EMasterTune->text(), "47.6");
    EXPECT_EQ(Utility->ETranspose->text(), "-34 semitones");
    EXPECT_EQ(Utility->EVelFix->text(), "5");
    EXPECT_TRUE(wire(0).empty());
    EXPECT_EQ(data(0x07), 0x40) << "only a user's scroll stores";
}

TEST_F(UtilityWindowTest, DoubleClicksPutTheDefaultsBackAndSendThem) {
    User::drag(*Utility->SBTranspose, {30});
    User::drag(*Utility->SBVelFix, {77});
    User::drag(*Utility->SBMasterTune, {3});
    // Takes the three messages of the drags off the record, so that each check below sees just the
    // message of its own double click.
    wire(3);
    // The double click goes to the value box, yet the bar, the text and the image must all return
    // to the default along with the message.
    QTest::mouseDClick(Utility->ETranspose, Qt::LeftButton);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{utilityParam(0x07, 0x40)}));
    EXPECT_EQ(Utility->SBTranspose->value(), 64);
    EXPECT_EQ(Utility->ETranspose->text(), "+0 semitones");
    QTest::mouseDClick(Utility->EVelFix, Qt::LeftButton);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{utilityParam(0x09, 0x00)}));
    EXPECT_EQ(Utility->EVelFix->text(), "off");
    QTest::mouseDClick(Utility->EMasterTune, Qt::LeftButton);
    // The tune has no byte in the image, so its reset shows in the message, 1024 as 4, 0, 0, and
    // in the bar.
    EXPECT_EQ(wire(1), (std::vector<Bytes>{masterTune(4, 0, 0)}));
    EXPECT_EQ(Utility->SBMasterTune->value(), 1024);
    EXPECT_EQ(Utility->EMasterTune->text(), "0.0");
    EXPECT_EQ(data(0x07), 0x40);
    EXPECT_EQ(data(0x09), 0x00);
}

TEST_F(UtilityWindowTest, LocalTogglesLocalControl) {
    QTest::mouseClick(Utility->BLocal, Qt::LeftButton);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{utilityParam(0x0B, 0)}));
    EXPECT_FALSE(Utility->BLocal->isDown());
    QTest::mouseClick(Utility->BLocal, Qt::LeftButton);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{utilityParam(0x0B, 1)}));
    EXPECT_TRUE(Utility->BLocal->isDown());
    // A value beyond 1 counts as on.
    data(0x0B) = 5;
    // The image was changed by hand, so the window has to read it again before the click; the
    // click then turns "on" into 0 rather than counting on from 5.
    Utility->UpdateControls();
    EXPECT_TRUE(Utility->BLocal->isDown());
    QTest::mouseClick(Utility->BLocal, Qt::LeftButton);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{utilityParam(0x0B, 0)}));
    EXPECT_FALSE(Utility->BLocal->isDown());
    // A right click is no click.
    QTest::mouseClick(Utility->BLocal, Qt::RightButton);
    EXPECT_TRUE(wire(0).empty());
    EXPECT_FALSE(Utility->BLocal->isDown());
}

TEST_F(UtilityWindowTest, MessagesCarryTheProgramsDeviceNumber) {
    // The messages take the program's own device number, not the one in the utility image, which
    // is still at its default "All" here.
    DeviceNumber = 15;
    User::key(*Utility->CBVelCurve, Qt::Key_Down);
    User::drag(*Utility->SBMasterTune, {1030});
    // Both kinds of message carry 0x1F as their third byte; 1030 is 0x406 and goes out as 4, 0, 6.
    EXPECT_EQ(wire(2),
              (std::vector<Bytes>{utilityParam(0x08, 1, 0x0F), masterTune(4, 0, 6, 0x0F)}));
}

TEST_F(UtilityWindowTest, NewStoresTheDefaultsAndAsksBeforeSending) {
    data(0x07) = 30;
    data(0x00) = 5;
    // The value 3 sets the two lowest scene bits, which presses the first scene button on the
    // panel. The check below makes sure of that, as its later release would otherwise prove
    // nothing.
    data(0x17) = 3;
    Form1->UtilityImageChanged();
    ASSERT_TRUE(Form1->SBScene1->isChecked());
    // The answer must be queued before the menu item is triggered, because the question comes up
    // inside that call.
    dialogs.answers.push_back(platform::ui::Answer::No);
    Utility->New1->trigger();
    // The defaults are stored whatever the answer is; No just keeps them from being sent.
    EXPECT_EQ(Form1->UtilityImage, cs1x::DefaultUtility);
    EXPECT_EQ(Utility->ETranspose->text(), "+0 semitones");
    EXPECT_EQ(text(*Utility->CBReceive), "1");
    EXPECT_FALSE(Form1->SBScene1->isChecked()) << "the panel shows the new scene bits";
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Do you want to update the CS1x ?");
    EXPECT_EQ(dialogs.boxes[0].buttons, unsigned(platform::ui::YesNo | platform::ui::Help));
    EXPECT_EQ(dialogs.boxes[0].helpTopic, 43);
    EXPECT_TRUE(wire(0).empty());

    dialogs.answers.push_back(platform::ui::Answer::Yes);
    Utility->New1->trigger();
    // After a Yes the whole image goes out as one dump, not as single parameters.
    EXPECT_EQ(wire(1), (std::vector<Bytes>{utilityDump(cs1x::DefaultUtility)}));
}

// Save As writes the utility dump alone under the utility file's title; Open brings it back into
// the image and the window, and asks before sending it.
TEST_F(UtilityWindowTest, SavedUtilityFileOpensBackIntoTheWindow) {
    // The process number keeps test runs that overlap from writing to the same file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("lorimbel-utility-" + std::to_string(::getpid()) + ".syx");
    data(0x07) = 30;
    Form1->UtilityImageChanged();
    // A copy of the 24 data bytes at the time of saving, to compare with what Open brings back.
    std::array<BYTE, 24> saved{};
    for (std::size_t a = 0; a < saved.size(); ++a)
        saved[a] = data(a);
    dialogs.files = {path.string()};
    Utility->SaveAs1->trigger();
    ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
    EXPECT_EQ(dialogs.fileDialogs[0].title, "Save Utility");
    ASSERT_TRUE(std::filesystem::exists(path));
    // The size is 9 header bytes, 24 data bytes and 2 closing bytes, so nothing else was written
    // along with the utility.
    EXPECT_EQ(std::filesystem::file_size(path), 35u);
    // Save with a remembered name asks nothing and writes the current image.
    data(0x07) = 40;
    Utility->Save1->trigger();
    EXPECT_EQ(dialogs.fileDialogs.size(), 1u);
    // The file now holds 40; going back to 30 and saving once more makes it match the copy again.
    data(0x07) = 30;
    Utility->Save1->trigger();

    // The image is moved away from the saved state, so that the -34 seen after Open must come from
    // the file.
    data(0x07) = 64;
    Form1->UtilityImageChanged();
    ASSERT_EQ(Utility->ETranspose->text(), "+0 semitones");
    dialogs.files = {path.string()};
    dialogs.answers.push_back(platform::ui::Answer::No);
    Utility->Open1->trigger();
    ASSERT_EQ(dialogs.fileDialogs.size(), 2u);
    EXPECT_EQ(dialogs.fileDialogs[1].title, "Open Utility");
    for (std::size_t a = 0; a < saved.size(); ++a)
        EXPECT_EQ(data(a), saved[a]) << "address " << a;
    EXPECT_EQ(Utility->ETranspose->text(), "-34 semitones");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Do you want to update the CS1x ?");
    EXPECT_TRUE(wire(0).empty()) << "answered No, nothing is sent";
    std::filesystem::remove(path);
}

TEST_F(UtilityWindowTest, SendPutsTheUtilityDumpOnTheWire) {
    User::drag(*Utility->SBTranspose, {70});
    User::key(*Utility->CBKnob4, Qt::Key_Down);
    // Drops the messages of the two edits, so the dump is the next one counted.
    wire(2);
    Utility->Send1->trigger();
    const std::vector<Bytes> sent = wire(1);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 35u);
    EXPECT_EQ(sent[0], utilityDump(Form1->UtilityImage));
    // The data begins behind the 9 header bytes, so address 0x07 is byte 16 of the message. The
    // second edit moved Knob 4 one line down, from 0x4A to 0x4B.
    EXPECT_EQ(sent[0][9 + 0x07], 70);
    EXPECT_EQ(sent[0][9 + 0x12], 0x4B);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(UtilityWindowTest, MenusAndHelp) {
    QStringList menus;
    for (const QAction* menu : Utility->MainMenu->actions())
        menus << menu->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&CS1x", "&Help"}));
    const std::pair<QAction*, const char*> items[] = {{Utility->New1, "&New"},
                                                      {Utility->Open1, "&Open"},
                                                      {Utility->Save1, "&Save"},
                                                      {Utility->SaveAs1, "Save &As"},
                                                      {Utility->CloseUtility1, "&Close Utility"},
                                                      {Utility->Send1, "&Send"},
                                                      {Utility->Receive1, "&Receive"},
                                                      {Utility->Utility1, "&Utility"},
                                                      {Utility->Contents1, "&Contents"}};
    for (const auto& [item, caption] : items)
        EXPECT_EQ(item->text(), caption);
    for (const auto& [item, caption] : items)
        EXPECT_TRUE(item->isEnabled()) << caption;

    Utility->Utility1->trigger();
    EXPECT_EQ(platform::ui::shownHelpTopic(), 70);
    Utility->Contents1->trigger();
    EXPECT_EQ(platform::ui::shownHelpTopic(), 1);
    // A control inside the window leads to the topic of the window, so help works wherever the
    // focus is.
    EXPECT_EQ(platform::ui::helpTopicAt(Utility->CBKnob1), 70);
    // The viewer is closed here so that it does not stay open into the next test.
    platform::ui::closeHelpViewer();

    Utility->CloseUtility1->trigger();
    EXPECT_FALSE(Utility->isVisible());
    // Shown again from the panel's menu, it shows the image as it is now.
    data(0x09) = 12;
    Form1->MIUtility->trigger();
    EXPECT_TRUE(Utility->isVisible());
    EXPECT_EQ(Utility->EVelFix->text(), "12");
}

TEST_F(UtilityWindowTest, Picture) {
    data(0x07) = 59;
    data(0x09) = 100;
    Form1->UtilityImageChanged();
    Utility->SBMasterTune->setValue(1100);
    for (qreal ratio : {1.0, 2.0}) {
        const QImage image = savePicture("utility", ratio);
        // The picture is measured in device pixels, so at ratio 2 it is twice the window's size in
        // both directions.
        EXPECT_EQ(image.size(), Utility->size() * ratio);
        EXPECT_GT(coloursIn(image, 3), 8u) << "not blank";
    }
}

// The window against the virtual CS1x: the synthesizer takes every edit, and a receive brings
// its settings into the window.
class UtilityOnVirtualCS1xTest : public testing_support::WindowOnVirtualCS1xFixture {
protected:
    // Tells the base fixture which window these tests work on.
    QWidget* window() const override { return Utility; }
    // The program's 24 data bytes without the header, in the form the simulator keeps them, so
    // that the two arrays can be compared directly.
    static std::array<BYTE, 24> programUtility() {
        std::array<BYTE, 24> bytes{};
        std::copy_n(Form1->UtilityImage.begin() + 9, 24, bytes.begin());
        return bytes;
    }
};

TEST_F(UtilityOnVirtualCS1xTest, TheSynthesizerTakesEveryEdit) {
    User::drag(*Utility->SBTranspose, {52});
    User::drag(*Utility->SBVelFix, {99});
    User::drag(*Utility->SBMasterTune, {900});
    User::key(*Utility->CBVelCurve, Qt::Key_Down);
    User::key(*Utility->CBKnob4, Qt::Key_Up);
    User::key(*Utility->CBFS, Qt::Key_Down);
    User::key(*Utility->CBTransmit, Qt::Key_Down);
    QTest::mouseClick(Utility->BLocal, Qt::LeftButton);
    // The edits have to reach the synthesizer before its memory is read, or the comparison would
    // see old values.
    deliver();
    const sim::SynthMemory memory = synthMemory();
    EXPECT_EQ(memory.utility, programUtility());
    EXPECT_EQ(memory.utility[0x07], 52);
    EXPECT_EQ(memory.utility[0x09], 99);
    EXPECT_EQ(memory.utility[0x08], 1);
    // One line up from 0x4A is 0x49; the foot switch went one line down, from 0x40 to 0x41.
    EXPECT_EQ(memory.utility[0x12], 0x49);
    EXPECT_EQ(memory.utility[0x15], 0x41);
    EXPECT_EQ(memory.utility[0x0A], 1);
    EXPECT_EQ(memory.utility[0x0B], 0);
    // The image has no master tune, so the comparison of the two utilities above cannot cover it
    // and it is checked by itself.
    EXPECT_EQ(memory.masterTune, 900);
}

TEST_F(UtilityOnVirtualCS1xTest, ReceiveShowsTheSynthesizersSettings) {
    // The settings are changed inside the synthesizer, so the program learns of them only through
    // the receive.
    backend->synth().withSimulator([](sim::Simulator& s) {
        std::array<BYTE, 24>& u = s.memory().utility;
        u[0x07] = 70;
        u[0x08] = 4;
        u[0x09] = 33;
        u[0x0B] = 0;
        u[0x0F] = 0x07;
    });
    Utility->Receive1->trigger();
    // Trigger returns when the receive is over, so the image can be compared at once; then the
    // controls must show it, for example 70 - 64 as +6.
    EXPECT_EQ(programUtility(), synthMemory().utility);
    EXPECT_EQ(Utility->ETranspose->text(), "+6 semitones");
    EXPECT_EQ(text(*Utility->CBVelCurve), "Wide");
    EXPECT_EQ(Utility->EVelFix->text(), "33");
    EXPECT_FALSE(Utility->BLocal->isDown());
    EXPECT_EQ(Utility->CBKnob1->currentIndex(), 7);
    EXPECT_TRUE(dialogs.boxes.empty());

    // New, answered Yes, gives the synthesizer the defaults again.
    dialogs.answers.push_back(platform::ui::Answer::Yes);
    Utility->New1->trigger();
    deliver();
    std::array<BYTE, 24> defaults{};
    std::copy_n(cs1x::DefaultUtility.begin() + 9, 24, defaults.begin());
    // The simulator started this step with the received settings, so equal defaults show that the
    // dump arrived and was taken over whole.
    EXPECT_EQ(synthMemory().utility, defaults);
}

} // namespace
