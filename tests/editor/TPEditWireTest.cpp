// The performance editor in the running program: what the user does on its Common page and
// what goes out on the wire, and how it redraws when the edit buffer is replaced.

#include "windows/editor/TPEdit.h"

#include "cs1x/LoadConstantTables.h"
#include "cs1x/params/EffectDisplay.h"
#include "editor/EditorWindowFixture.h"
#include "platform/ui/ScrollLever.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/ValueBox.h"
#include "shell/ControlPanelSupport.h"
#include "support/UserInput.h"
#include "windows/transfer/TQuestion.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>

#include <cstring>
#include <set>

namespace {

using testing_support::Bytes;

// A one-byte parameter change: low is the last address byte, so param(0x50, 0x50) sets address
// 0x50 to 80. The value must stay below 0x80, as the high bit is reserved for status bytes such as
// the closing 0xF7.
Bytes param(BYTE low, BYTE value) {
    return {0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, low, value, 0xF7};
}
// The form for values over 127, which travel as two seven-bit bytes, high part first: 5000 goes
// out as 39 and 8, because 39 * 128 + 8 = 5000.
Bytes param2(BYTE low, BYTE v1, BYTE v2) {
    return {0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, low, v1, v2, 0xF7};
}

// Adds nothing to the fixture; it gives these tests their suite name and serves as the base of
// EffectWireTest below.
class EditorWireTest : public testing_support::EditorWindowFixture {};

TEST_F(EditorWireTest, WithoutSendWhileScrollingOneMessageGoesOutAtRelease) {
    auto& bar = child<ScrollLever>("SBMWCutOff");
    auto& box = child<ValueBox>("EMWCutOff");
    bar.setValue(64);
    EXPECT_EQ(box.text(), "+0");
    QStringList shown;
    QObject::connect(&box, &QLineEdit::textChanged, &box, [&](const QString& t) { shown << t; });
    bar.setSliderDown(true);
    for (int p = 65; p <= 80; ++p)
        bar.setSliderPosition(p);
    EXPECT_EQ(shown.size(), 16) << "the box follows every step";
    EXPECT_EQ(shown.back(), "+16");
    EXPECT_TRUE(wire(0).empty()) << "nothing while the thumb is held";
    bar.setSliderDown(false);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, bar.rect().center());
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param(0x50, 0x50)}));
    EXPECT_EQ(PEdit->Model().CommonValue(0x50), 0x50);
}

TEST_F(EditorWireTest, WithSendWhileScrollingEveryStepGoesOut) {
    // Set before the drag, since it decides whether the steps in between are sent or just the
    // final position.
    SendWhileScrolling = true;
    auto& bar = child<ScrollLever>("SBFCVari");
    bar.setValue(64);
    drag(bar, {65, 66, 67});
    // The release ends the action and is a step of its own: it goes out too.
    EXPECT_EQ(wire(4), (std::vector<Bytes>{param(0x43, 65), param(0x43, 66), param(0x43, 67),
                                           param(0x43, 67)}));
    // Arrow steps too: each one sends.
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // From 67 the two steps reach 68 and 69. Unlike the drag, no repeated value follows, so
    // exactly two messages are expected.
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(wire(2), (std::vector<Bytes>{param(0x43, 68), param(0x43, 69)}));
}

// Setting a slider from code must update its box but stay off the wire; the redraws rely on this,
// as they move sliders to show the buffer.
TEST_F(EditorWireTest, ProgramMovesOfASliderSendNothing) {
    child<ScrollLever>("SBPortaTime").setValue(99);
    EXPECT_EQ(child<ValueBox>("EPortaTime").text(), "99");
    EXPECT_TRUE(wire(0).empty());
}

// The box shows the position minus 64: 40 reads "-24" and the default 66 reads "+2". A double
// click on the box has to move the slider, rewrite the text and send one message.
TEST_F(EditorWireTest, DoubleClickOnPitchRangeSendsTheDefault) {
    auto& bar = child<ScrollLever>("SBPitchRange");
    bar.setValue(40);
    EXPECT_EQ(child<ValueBox>("EPitchRange").text(), "-24");
    QTest::mouseDClick(&child<ValueBox>("EPitchRange"), Qt::LeftButton);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param(0x53, 66)}));
    EXPECT_EQ(child<ValueBox>("EPitchRange").text(), "+2");
    EXPECT_EQ(bar.value(), 66);
}

TEST_F(EditorWireTest, TypingANameSendsEightMessagesPerKeyRelease) {
    auto& name = child<ValueBox>("EName");
    name.clear();
    name.setFocus();
    QTest::keyClick(&name, 'A');
    EXPECT_EQ(wire(8),
              (std::vector<Bytes>{param(0, 'A'), param(1, ' '), param(2, ' '), param(3, ' '),
                                  param(4, ' '), param(5, ' '), param(6, ' '), param(7, ' ')}));
    QTest::keyClick(&name, 'B');
    EXPECT_EQ(wire(8),
              (std::vector<Bytes>{param(0, 'A'), param(1, 'B'), param(2, ' '), param(3, ' '),
                                  param(4, ' '), param(5, ' '), param(6, ' '), param(7, ' ')}));
    EXPECT_EQ(PEdit->Model().ShownName(), "AB");
}

// Every slider of the editor takes the focus from a click (or Tab) and is played with the
// arrow, Page and Home/End keys: each key is a scroll step, sent when it is let go.
TEST_F(EditorWireTest, EverySliderTakesTheFocusAndTheKeys) {
    activate(PEdit);
    for (ScrollLever* slider : PEdit->findChildren<ScrollLever*>())
        EXPECT_EQ(slider->focusPolicy(), Qt::StrongFocus) << slider->objectName().toStdString();

    auto layer1 = [](BYTE low, BYTE value) {
        return Bytes{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x01, low, value, 0xF7};
    };
    struct Row {
        int tab;
        const char* slider;
        int start;
        Qt::Key key;
        int position;
        Bytes sent;
    };
    const Row rows[] = {
        {0, "SBMWCutOff", 64, Qt::Key_Right, 65, param(0x50, 65)},
        {0, "SBMWCutOff", 64, Qt::Key_Up, 65, param(0x50, 65)},
        {0, "SBMWCutOff", 64, Qt::Key_Left, 63, param(0x50, 63)},
        {0, "SBMWCutOff", 64, Qt::Key_PageUp, 74, param(0x50, 74)},
        {0, "SBMWCutOff", 64, Qt::Key_PageDown, 54, param(0x50, 54)},
        {0, "SBMWCutOff", 64, Qt::Key_Home, 0, param(0x50, 0)},
        {0, "SBMWCutOff", 64, Qt::Key_End, 127, param(0x50, 127)},
        // Envelopes: top is the highest value (127 − position); Up moves towards the top.
        {3, "SBAEGAT", 63, Qt::Key_Up, 62, layer1(0x13, 65)},
        {3, "SBAEGAT", 63, Qt::Key_PageDown, 73, layer1(0x13, 54)},
        {3, "SBFilterCutoff", 64, Qt::Key_Right, 65, layer1(0x11, 65)},
        {1, "SBVol1", 27, Qt::Key_Up, 26, layer1(0x07, 101)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.slider) + " key " + std::to_string(row.key));
        PEdit->TabbedNotebook1->setCurrentIndex(row.tab);
        auto& slider = child<ScrollLever>(row.slider);
        slider.setValue(row.start);
        testing_support::clickThumb(slider);
        ASSERT_TRUE(slider.hasFocus()) << "a click gives the slider the focus";
        EXPECT_TRUE(wire(0).empty()) << "the click moved nothing";
        QTest::keyPress(PEdit->windowHandle(), row.key);
        EXPECT_EQ(slider.value(), row.position);
        EXPECT_TRUE(wire(0).empty()) << "the step goes out when the key is let go";
        QTest::keyRelease(PEdit->windowHandle(), row.key);
        EXPECT_EQ(wire(1), std::vector<Bytes>{row.sent});
    }
}

// The slider runs against the tempo: tempo = 240 - position, while the number sent is 201 -
// position. Tempo 240 is position 0 and number 201, sent as 1 and 73; tempo 140 is position 100
// and number 101, sent as 0 and 101.
TEST_F(EditorWireTest, TempoBoxTakesNumbersWithinItsRange) {
    auto& box = child<ValueBox>("EArpTempo");
    // A disabled box takes no keys, and the tempo box is disabled while the arpeggiator follows
    // the clock, so the test does not depend on the starting buffer.
    box.setEnabled(true);
    box.setFocus();
    box.selectAll();
    QTest::keyClicks(&box, "300");
    QTest::keyClick(&box, Qt::Key_Return);
    // 300 is above the range and is cut to 240 rather than refused.
    EXPECT_EQ(box.text(), "240");
    EXPECT_EQ(child<ScrollLever>("SBArpTempo").value(), 0);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param2(0x29, 1, 73)}));
    // Not a number: the slider's tempo is shown again and sent.
    box.selectAll();
    // The letter replaces the selected "240", so Return finds a text that holds no number at all.
    QTest::keyClicks(&box, "x");
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.text(), "240");
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param2(0x29, 1, 73)}));
    QTest::mouseDClick(&box, Qt::LeftButton);
    EXPECT_EQ(box.text(), "140");
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param2(0x29, 0, 101)}));
}

// Address 0x2D holds one value for both buttons: 0 is off, 1 is on and 2 is hold. Hold therefore
// has no meaning while the value is 0, and the click must neither send nor leave the button down.
TEST_F(EditorWireTest, HoldWhileTheArpeggiatorIsOffSendsNothing) {
    // The data of a block starts at index 9, so a parameter is found at 9 plus its address within
    // the block. Writing here changes no widget; RefreshArp brings the buttons in line with the
    // buffer.
    PEdit->EditBuffer.Common[9 + 0x2D] = 0x00;
    PEdit->RefreshArp();
    auto& hold = child<SpeedButton>("SBHold");
    QTest::mouseClick(&hold, Qt::LeftButton);
    EXPECT_TRUE(wire(0).empty());
    EXPECT_FALSE(hold.isDown());
    // Once on, Hold sends the hold mode.
    QTest::mouseClick(&child<SpeedButton>("SBArp"), Qt::LeftButton);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param(0x2D, 0x01)}));
    EXPECT_EQ(child<SpeedButton>("SBArp").text(), "On");
    QTest::mouseClick(&hold, Qt::LeftButton);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param(0x2D, 0x02)}));
    EXPECT_TRUE(hold.isDown());
}

// The tempo number takes two bytes, 0x29 and 0x2A, and zero is kept for following the clock.
// Tempos start above it: by the formula 201 - position, tempo 40 at position 200 is number 1.
TEST_F(EditorWireTest, TempoNumberZeroFollowsTheClockAndDisablesTheTempo) {
    PEdit->EditBuffer.Common[9 + 0x29] = 0;
    PEdit->EditBuffer.Common[9 + 0x2A] = 0;
    // The argument tells which part of the buffer changed. In these tests 0 asks for everything, 1
    // for the common block, 2 for the effects, 3 for the controllers and 5 for the layer page.
    replaced(1);
    settle();
    EXPECT_TRUE(child<SpeedButton>("SBArpMidi").isDown());
    EXPECT_FALSE(child<ScrollLever>("SBArpTempo").isEnabled());
    EXPECT_FALSE(child<ValueBox>("EArpTempo").isEnabled());
    // Leaving the clock sends the tempo of the slider, as a number other than zero is needed to
    // end it.
    QTest::mouseClick(&child<SpeedButton>("SBArpMidi"), Qt::LeftButton);
    // Read after the click, because the expected bytes are worked out from wherever the slider
    // then stands.
    const int position = child<ScrollLever>("SBArpTempo").value();
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param2(0x29, BYTE((201 - position) / 128),
                                                  BYTE((201 - position) % 128))}));
    EXPECT_TRUE(child<ScrollLever>("SBArpTempo").isEnabled());
    EXPECT_FALSE(child<SpeedButton>("SBArpMidi").isDown());
}

TEST_F(EditorWireTest, PortamentoButtonTogglesTheSwitch) {
    // The Controller block begins at address 0x50, so offset 7 is the portamento switch at 0x57,
    // the address expected on the wire below.
    PEdit->EditBuffer.Controller[9 + 7] = 0;
    replaced(3);
    settle();
    auto& porta = child<SpeedButton>("BPorta");
    EXPECT_EQ(porta.text(), "Off");
    QTest::mouseClick(&porta, Qt::LeftButton);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param(0x57, 1)}));
    EXPECT_EQ(porta.text(), "On");
    EXPECT_TRUE(porta.isDown());
}

TEST_F(EditorWireTest, CategoryPickedSendsItsIndex) {
    auto& category = child<QComboBox>("CBCategory");
    ASSERT_EQ(category.count(), 23);
    // Changing the index from code does not emit activated, which Qt keeps for a choice by the
    // user; the signal is therefore emitted by hand, and the handler reads a box that already
    // shows entry 5.
    category.setCurrentIndex(5);
    emit category.activated(5);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param(0x08, 5)}));
}

// Both keys restore the default entry, and each list is tried with one of them. The defaults go
// out as 9 for the type and 7 for the division.
TEST_F(EditorWireTest, ArpListsResetWithEnterAndBackspace) {
    auto& type = child<QComboBox>("CBArpType");
    auto& division = child<QComboBox>("CBArpSubDiv");
    EXPECT_EQ(type.count(), 30);
    EXPECT_EQ(division.count(), 10);
    // Moved away from the default first, otherwise the text checked after the key would prove
    // nothing.
    type.setCurrentIndex(0);
    QTest::keyClick(&type, Qt::Key_Return);
    EXPECT_EQ(type.currentText(), "UpDwBOct1");
    division.setCurrentIndex(0);
    QTest::keyClick(&division, Qt::Key_Backspace);
    EXPECT_EQ(division.currentText(), "1/16");
    const auto sent = wire(2);
    // The two messages are looked up rather than compared as a list, so their order is left open.
    EXPECT_NE(std::find(sent.begin(), sent.end(), param(0x2B, 9)), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), param(0x2C, 7)), sent.end());
}

TEST_F(EditorWireTest, AParameterChangeRedrawsWithinOneEventLoopTurn) {
    PEdit->EditBuffer.Controller[9 + 0] = 80; // modulation wheel cut-off, address 50
    replaced(3);
    // A single pass of the event loop has to be enough; settle would also accept a redraw that
    // came later.
    QCoreApplication::processEvents();
    EXPECT_EQ(child<ValueBox>("EMWCutOff").text(), "+16");
    EXPECT_TRUE(wire(0).empty()) << "a redraw sends nothing";
}

// The layer page has its own refresh code, so a change in the common block does not cost a redraw
// of that page.
TEST_F(EditorWireTest, CodeOneLeavesTheLayerPageAloneAndCodeFiveRedrawsIt) {
    child<QTabBar>("TabbedNotebook1").setCurrentIndex(4); // "Layer 2"
    settle();
    // Tab 4 shows page 3, so tab index and page index must not be mixed up; CurrentLayer counts
    // from 1.
    EXPECT_EQ(child<QStackedWidget>("EditNotebook").currentIndex(), 3);
    EXPECT_EQ(PEdit->CurrentLayer, 2);
    // Counted after the tab change has settled, so that the redraw caused by the change itself is
    // not included.
    const int before = PEdit->LayerPageRefreshCount();
    replaced(1);
    settle();
    EXPECT_EQ(PEdit->LayerPageRefreshCount(), before);
    replaced(5);
    settle();
    EXPECT_EQ(PEdit->LayerPageRefreshCount(), before + 1);
}

// No events run inside the loop, so all thousand requests are pending together and have to merge
// into one refresh. That refresh reads the buffer when it runs: the last value is 40 + 999 % 49 =
// 40 + 19 = 59.
TEST_F(EditorWireTest, ABurstOfRequestsEndsInOneFullRedrawOfTheLastBuffer) {
    const int before = PEdit->FullRefreshCount();
    for (int i = 0; i < 1000; ++i) {
        PEdit->EditBuffer.Controller[9 + 3] = BYTE(40 + i % 49); // pitch range
        replaced(0);
    }
    settle();
    EXPECT_EQ(PEdit->FullRefreshCount(), before + 1);
    EXPECT_EQ(child<ScrollLever>("SBPitchRange").value(), 40 + 999 % 49);
}

// A full refresh lets events run between its steps, so the buffer can change beneath it. The later
// contents must win: 22 has to be shown, not 11.
TEST_F(EditorWireTest, AFullRefreshStopsWhenTheBufferIsReplacedMeanwhile) {
    const int before = PEdit->FullRefreshCount();
    PEdit->EditBuffer.Controller[9 + 8] = 11; // porta time
    replaced(0);
    // While the first refresh lets events run, the buffer is replaced again.
    bool replacedAgain = false;
    // The callback holds references to locals of this test. Waiting for replacedAgain keeps them
    // alive until it has run.
    QTimer::singleShot(0, PEdit, [&] {
        PEdit->EditBuffer.Controller[9 + 8] = 22;
        replaced(0);
        replacedAgain = true;
    });
    testing_support::pumpUntil([&] { return replacedAgain; });
    settle();
    EXPECT_EQ(child<ScrollLever>("SBPortaTime").value(), 22);
    // Whether the interrupted refresh is counted depends on how far it got, so one or two are
    // accepted, but no third.
    EXPECT_LE(PEdit->FullRefreshCount(), before + 2);
    EXPECT_GE(PEdit->FullRefreshCount(), before + 1);
}

TEST_F(EditorWireTest, WindowHasItsTabsPagesAndFixedSize) {
    auto& tabs = child<QTabBar>("TabbedNotebook1");
    QStringList names;
    for (int i = 0; i < tabs.count(); ++i)
        names << tabs.tabText(i);
    EXPECT_EQ(names, (QStringList{"Common", "Mixer", "Knobs", "Layer 1", "Layer 2", "Layer 3",
                                  "Layer 4"}));
    EXPECT_EQ(PEdit->windowTitle(), "CS1x Performance-Editor");
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(PEdit->minimumSize(), PEdit->maximumSize());
    EXPECT_EQ(PEdit->size(), QSize(PEdit->DesignWidth, PEdit->DesignHeight));
    // The layer commands follow the tab: they are off on Common and Mixer, and Copy is on at a
    // layer tab. Paste stays off even there, as nothing has been copied in this test.
    EXPECT_FALSE(PEdit->CopyLayer1->isEnabled());
    tabs.setCurrentIndex(3);
    EXPECT_TRUE(PEdit->CopyLayer1->isEnabled());
    EXPECT_FALSE(PEdit->PasteLayer1->isEnabled());
    tabs.setCurrentIndex(1);
    EXPECT_FALSE(PEdit->ResetLayer1->isEnabled());
    EXPECT_EQ(child<QStackedWidget>("EditNotebook").currentIndex(), 1);
}

TEST_F(EditorWireTest, NewLoadsTheDefaultsAndAsksBeforeSending) {
    // Makes the first letter differ from that of "InitPerf", so the name shown later proves that
    // the defaults were loaded.
    PEdit->EditBuffer.Common[9] = 'X';
    // The answer is queued before the command runs, because the question is asked while it runs.
    // No holds back just the sending; the defaults stay in the editor.
    dialogs.answers.push_back(platform::ui::Answer::No);
    PEdit->New1->trigger();
    settle();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Do you want to update the CS1x ?");
    EXPECT_EQ(dialogs.boxes[0].helpTopic, 43);
    EXPECT_EQ(child<ValueBox>("EName").text(), "InitPerf");
    EXPECT_TRUE(wire(0).empty());
}

TEST_F(EditorWireTest, SendAsCurrentPerformanceSendsTheEditBuffer) {
    platform::ui::ModalScript modal;
    // The handler stands in for the user: its return value is the result of the dialog. It has to
    // be set before the trigger, which opens the dialog.
    modal.answer = [](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Which Performance ?");
        return int(QDialog::Accepted);
    };
    PEdit->BSend->trigger();
    settle();
    const auto sent = wire(7);
    ASSERT_EQ(sent.size(), 7u) << "seven block dumps of the current performance";
    EXPECT_EQ(sent[0][0], 0xF0);
    // In a block dump the address starts at index 6, two places further on than in a parameter
    // change. 0x60 is the current performance; user memory has 0x70 there.
    EXPECT_EQ(sent[0][6], 0x60);
    // Cancel sends nothing.
    modal.answer = [](QDialog&) { return int(QDialog::Rejected); };
    PEdit->BSend->trigger();
    EXPECT_TRUE(wire(0).empty());
}

// No reference picture is compared. Counting more than eight colours shows that the page was
// drawn, at normal and at double pixel density.
TEST_F(EditorWireTest, PicturesOfTheCommonPage) {
    for (qreal ratio : {1.0, 2.0})
        EXPECT_GT(coloursIn(savePicture("editor-common", ratio), 3), 8u) << "not blank";
}

} // namespace

namespace {

TEST_F(EditorWireTest, SendAsUserPerformanceStoresTheSlotAndSelectsIt) {
    platform::ui::ModalScript modal;
    modal.answer = [](QDialog& dialog) {
        // The cast is unchecked and relies on this command opening a TQuestion, whose controls the
        // test then sets directly.
        auto& question = static_cast<TQuestion&>(dialog);
        // The list texts count from 1 and the indexes from 0: entry 4 reads "005: ", and 4 is also
        // the slot in the bank and on the wire.
        EXPECT_TRUE(question.CBSendUser->itemText(4).startsWith("005: "));
        question.RBSendUser->setChecked(true);
        question.CBSendUser->setCurrentIndex(4);
        return int(QDialog::Accepted);
    };
    // A mark that can be followed from the edit buffer into the stored slot and, once the panel
    // has selected that slot, back into the edit buffer.
    PEdit->EditBuffer.Common[9] = 'Q';
    PEdit->BSend->trigger();
    settle();
    EXPECT_EQ(SelectedPerformance, 4);
    EXPECT_TRUE(Form1->BUser->isChecked());
    EXPECT_EQ(Form1->UserBank[4].Common[9], 'Q');
    EXPECT_EQ(PEdit->EditBuffer.Common[9], 'Q') << "the panel loads the stored slot again";
    const auto sent = wire(7);
    // Just a lower bound is asked for here; the first message is enough to show the target,
    // address 0x70 and slot 4.
    ASSERT_GE(sent.size(), 7u);
    EXPECT_EQ(sent[0][6], 0x70) << "sent to user memory";
    EXPECT_EQ(sent[0][7], 4);
}

} // namespace

namespace {

// The keyboard counterpart of holding the thumb: two presses without a release move the slider
// from 5 to 7 but send nothing, and the release sends the final value once.
TEST_F(EditorWireTest, ArrowKeysOnASliderRaiseItAndSendAtTheKeysRelease) {
    auto& bar = child<ScrollLever>("SBMWFMod");
    bar.setValue(5);
    bar.setFocus();
    QTest::keyPress(&bar, Qt::Key_Right);
    QTest::keyPress(&bar, Qt::Key_Right);
    EXPECT_TRUE(wire(0).empty());
    QTest::keyRelease(&bar, Qt::Key_Right);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param(0x52, 7)}));
    EXPECT_EQ(child<ValueBox>("EMWFMod").text(), "7");
}

} // namespace

namespace {

TEST_F(EditorWireTest, ANameWithLettersBeyondAsciiIsSentAsSevenBitText) {
    auto& name = child<ValueBox>("EName");
    // Two characters, but three bytes in UTF-8. Sending the encoded bytes would shift all that
    // follows by one address.
    name.setText(QString::fromUtf8("Ré"));
    name.setFocus();
    // Return adds no character, so its release sends the text just as it was set.
    QTest::keyClick(&name, Qt::Key_Return);
    const auto sent = wire(8);
    ASSERT_EQ(sent.size(), 8u) << "one message per character, not per byte of its encoding";
    EXPECT_EQ(sent[0], param(0, 'R'));
    // Clearing the high bit turns 0xE9 into 0x69, the letter 'i'. The loss affects just the
    // message; the box keeps both characters as typed.
    EXPECT_EQ(sent[1], param(1, BYTE(0xE9 & 0x7F)));
    EXPECT_EQ(sent[2], param(2, ' '));
    EXPECT_EQ(name.text().size(), 2);
}

} // namespace

namespace {

// A full refresh asked for while the window is hidden is put off until it is shown, whereas a
// refresh of a single block runs at once.
TEST_F(EditorWireTest, AHiddenEditorRedrawsInPartAndInFullOnceShown) {
    PEdit->hide();
    const int before = PEdit->FullRefreshCount();
    PEdit->EditBuffer.Controller[9 + 2] = 70; // modulation wheel filter, address 52
    replaced(0);
    settle();
    EXPECT_EQ(PEdit->FullRefreshCount(), before) << "no full refresh while hidden";
    replaced(3);
    settle();
    EXPECT_EQ(child<ValueBox>("EMWFMod").text(), "70") << "partial refreshes run while hidden";
    // No refresh is requested for this change, so "On" can appear only if showing the window
    // redraws everything from the buffer.
    PEdit->EditBuffer.Common[9 + 0x2D] = 0x01; // arpeggiator on
    PEdit->show();
    // Showing a window takes effect through later events, so the test waits for it to be exposed
    // before it counts refreshes.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(PEdit));
    settle();
    EXPECT_EQ(PEdit->FullRefreshCount(), before + 1);
    EXPECT_EQ(child<SpeedButton>("SBArp").text(), "On");
}

TEST_F(EditorWireTest, ReceiveCancelledLeavesTheBufferAndSendsNothing) {
    platform::ui::ModalScript modal;
    modal.answer = [](QDialog&) { return int(QDialog::Rejected); };
    // A full copy taken before the command, so that the comparison at the end covers the whole
    // image and not just a few fields.
    const cs1x::TPerformanceImage before = PEdit->EditBuffer;
    PEdit->BReceive->trigger();
    settle();
    EXPECT_EQ(modal.shown, std::vector<std::string>{"Which Performance ?"});
    EXPECT_TRUE(wire(0).empty());
    EXPECT_EQ(0, std::memcmp(&before, &PEdit->EditBuffer, sizeof before));
}

} // namespace

// The effects of the Common page: the type boxes, the variation group that follows its type,
// the tempo table of delay sliders and the presets.
namespace {

// An effect type takes two bytes, the high one here and the low one at 0x35.
constexpr BYTE VariTypeAddress = 0x34;
// These addresses, the tags and the two default lists share one index: entry 5 is parameter 10 at
// address 0x40. Each parameter takes two bytes, which is why the addresses go up in twos.
constexpr std::array<BYTE, 6> VariAddresses{0x36, 0x38, 0x3A, 0x3C, 0x3E, 0x40};
constexpr std::array<int, 6> Tags{1, 2, 3, 4, 5, 10};
// Delay times are in tenths of a millisecond, so 3333 is 333.3 ms and 5000 is 500.0 ms.
constexpr std::array<int, 6> DelayLCRDefaults{3333, 1667, 5000, 5000, 74, 32};
constexpr std::array<int, 6> EchoDefaults{1700, 80, 1780, 80, 10, 40};

class EffectWireTest : public EditorWireTest {
protected:
    // Effect bytes of the edit buffer by common address.
    static BYTE& effect(BYTE address) { return PEdit->EditBuffer.Effect[9 + address - 0x30]; }
    // Joins the two seven-bit halves, for example 39 and 8 to 5000. The Effect block starts at
    // address 0x30, so address 0x36 is found at index 9 + 6 = 15.
    static int stored(BYTE address) { return effect(address) * 128 + effect(BYTE(address + 1)); }
    // Writes a type and its six values to the buffer alone; the page does not show them until
    // effectReplaced has run. Values must be below 128 * 128 = 16384 to fit two seven-bit bytes.
    static void storeVariation(BYTE msb, BYTE lsb, const std::array<int, 6>& values) {
        effect(VariTypeAddress) = msb;
        effect(VariTypeAddress + 1) = lsb;
        for (std::size_t i = 0; i < values.size(); ++i) {
            effect(VariAddresses[i]) = BYTE(values[i] / 128);
            effect(BYTE(VariAddresses[i] + 1)) = BYTE(values[i] % 128);
        }
    }
    // The effect block was replaced (refresh code 2) and redrawn; nothing was sent.
    void effectReplaced() {
        replaced(2);
        settle();
        // Dropping what went out so far lets the next wire call count just the actions of the test
        // itself.
        loopback->clearSent();
    }
    // Picks an entry as a user would: the index first, then the activated signal, which
    // setCurrentIndex does not emit.
    void pickVariation(int index) {
        auto& box = child<QComboBox>("CBVariType");
        box.setCurrentIndex(index);
        emit box.activated(index);
    }
    static QString separator() { return QLocale().decimalPoint(); }
    // A right click on the slider: true when it opened the tempo table.
    bool rightClick(ScrollLever& bar) {
        // Built by hand with both local and global positions, so that the menu can be placed at
        // the slider without a real mouse.
        QContextMenuEvent event(QContextMenuEvent::Mouse, bar.rect().center(),
                                bar.mapToGlobal(bar.rect().center()));
        QCoreApplication::sendEvent(&bar, &event);
        settle();
        return PEdit->DelayPopUp->isVisible();
    }
    // Gives the first item whose text starts with the prefix, or null if there is none. Callers
    // include the colon, as in "1/4:", so that a longer note name starting the same way does not
    // match.
    static QAction* delayItem(const QString& prefix) {
        for (QAction* item : PEdit->DelayPopUp->actions())
            if (item->text().startsWith(prefix))
                return item;
        return nullptr;
    }
};

// A quarter note at tempo 120 lasts 60000 / 120 = 500 ms, which is 5000 in tenths and goes out as
// 39 and 8.
TEST_F(EffectWireTest, TheQuarterDelayAtTempo120IsHalfASecondAndSendsItsTwoBytes) {
    child<ScrollLever>("SBArpTempo").setValue(120); // tempo 240 - 120
    storeVariation(5, 0, DelayLCRDefaults);
    effectReplaced();
    auto& bar = child<ScrollLever>("SBVariP1");
    ASSERT_TRUE(bar.isEnabled());
    EXPECT_EQ(bar.toolTip(), "Click Right for Tempo-table");
    ASSERT_TRUE(rightClick(bar));
    const QList<QAction*> items = PEdit->DelayPopUp->actions();
    // The title, nine note lengths, a separator and Cancel.
    ASSERT_EQ(items.size(), 12);
    EXPECT_EQ(items[0]->text(), "Delay-Time (Tempo 120)");
    EXPECT_TRUE(items[10]->isSeparator());
    EXPECT_EQ(items[11]->text(), "Cancel");
    QAction* quarter = delayItem("1/4:");
    ASSERT_NE(quarter, nullptr);
    EXPECT_EQ(quarter->text(), "1/4: 500" + separator() + "0 ms");
    // An item is offered only when its time lies within the slider's range.
    for (int i = 1; i <= 9; ++i) {
        // Each note length carries its divisor as data, so the expected time can be worked out
        // apart from the text of the item.
        const int divisor = items[i]->data().toInt();
        const int d = editor::delayTime(120, divisor);
        EXPECT_EQ(items[i]->isEnabled(), d >= bar.minimum() && d <= bar.maximum())
            << items[i]->text().toStdString();
    }
    ASSERT_TRUE(quarter->isEnabled());
    quarter->trigger();
    // Triggering an action from code does not close its menu, so it is hidden here before the next
    // right click checks its visibility.
    PEdit->DelayPopUp->hide();
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param2(0x36, 39, 8)}));
    EXPECT_EQ(bar.value(), 5000);
    EXPECT_EQ(stored(0x36), 5000);
    EXPECT_EQ(child<ValueBox>("EVariP1").text(), "500" + separator() + "0 ms");
    // Cancel and the title do nothing.
    ASSERT_TRUE(rightClick(bar));
    items[11]->trigger();
    items[0]->trigger();
    PEdit->DelayPopUp->hide();
    EXPECT_TRUE(wire(0).empty());
}

TEST_F(EffectWireTest, ChangingDelayLCRToEchoWritesTheDefaultsAndSendsOnlyTheType) {
    storeVariation(5, 0, DelayLCRDefaults);
    // The redraw sets the last type to that of Delay L,C,R, so the pick that follows counts as a
    // change and loads defaults.
    effectReplaced();
    ASSERT_EQ(child<QComboBox>("CBVariType").currentText(), "Delay L,C,R");
    pickVariation(11);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param2(VariTypeAddress, 7, 0)}));
    EXPECT_TRUE(wire(0).empty()) << "the defaults are not sent";
    for (std::size_t i = 0; i < Tags.size(); ++i) {
        EXPECT_EQ(stored(VariAddresses[i]), EchoDefaults[i]) << "P" << Tags[i];
        ScrollLever* bar = PEdit->VariSlider(Tags[i]);
        // A disabled slider belongs to a parameter this type lacks, so its position is not
        // checked, though the default in the buffer is.
        if (bar->isEnabled()) {
            EXPECT_EQ(bar->value(), EchoDefaults[i]) << "P" << Tags[i];
        }
    }
    EXPECT_EQ(PEdit->LastVariType, 11);
    // Picking the type shown again keeps the values the user set.
    storeVariation(7, 0, {100, 80, 1780, 80, 10, 40});
    pickVariation(11);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param2(VariTypeAddress, 7, 0)}));
    EXPECT_EQ(stored(0x36), 100);
}

// Defaults are for a type the user picks. A redraw also moves LastVariType, here from 11 to 9, but
// must keep the values that came with the buffer.
TEST_F(EffectWireTest, ARefreshShowsTheStoredTypeWithoutLoadingItsDefaults) {
    storeVariation(7, 0, EchoDefaults);
    effectReplaced();
    ASSERT_EQ(PEdit->LastVariType, 11);
    const std::array<int, 6> mine{1000, 1200, 900, 2000, 50, 60};
    storeVariation(5, 0, mine);
    effectReplaced();
    EXPECT_EQ(child<QComboBox>("CBVariType").currentText(), "Delay L,C,R");
    EXPECT_EQ(PEdit->LastVariType, 9);
    for (std::size_t i = 0; i < Tags.size(); ++i)
        EXPECT_EQ(stored(VariAddresses[i]), mine[i]) << "P" << Tags[i];
    EXPECT_EQ(child<ScrollLever>("SBVariP1").value(), 1000);
    EXPECT_TRUE(wire(0).empty());
    // A type that matches no entry shows "THRU"; the stored bytes stay.
    storeVariation(5, 3, mine);
    replaced(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(child<QComboBox>("CBVariType").currentText(), "THRU") << "within one turn";
    EXPECT_EQ(effect(0x35), 3);
    EXPECT_EQ(stored(0x36), 1000);
}

TEST_F(EffectWireTest, EveryVariationTypeShowsLabelsRangesAndTextsOfItsRecords) {
    const cs1x::TConstantTables& tables = cs1x::ConstantTables;
    for (int type = 0; type < editor::VariationTypeCount; ++type) {
        pickVariation(type);
        for (int tag : Tags) {
            const cs1x::TVariParam& record = editor::variationRecord(tables, type, tag);
            ScrollLever* bar = PEdit->VariSlider(tag);
            ValueBox* box = PEdit->VariBox(tag);
            EXPECT_EQ(PEdit->VariLabel(tag)->text().toStdString(), record.Name);
            if (editor::isEmptyParameter(record)) {
                EXPECT_FALSE(bar->isEnabled()) << type << " P" << tag;
                EXPECT_FALSE(box->isEnabled());
                EXPECT_TRUE(box->text().isEmpty());
                // A blank parameter has no range or value text to compare, so the remaining checks
                // are skipped.
                continue;
            }
            ASSERT_TRUE(bar->isEnabled()) << type << " P" << tag;
            EXPECT_FALSE(PEdit->VariLabel(tag)->text().trimmed().isEmpty());
            // A record may give its limits in descending order, so they are sorted before being
            // compared with the slider.
            EXPECT_EQ(bar->minimum(), std::min<int>(record.Min, record.Max));
            EXPECT_EQ(bar->maximum(), std::max<int>(record.Min, record.Max));
            EXPECT_FALSE(box->text().isEmpty()) << type << " P" << tag;
            // The expected text is built from the bytes in the buffer, so box, buffer and record
            // are checked together. Tag 10 has index 5; tags 1 to 5 have the index one below.
            EXPECT_EQ(box->text().toStdString(),
                      editor::variationValueText(
                          record.Display,
                          stored(VariAddresses[std::size_t(tag == 10 ? 5 : tag - 1)]), tables,
                          separator().toStdString()));
            // The tempo table is offered just for the first four parameters, and for those only
            // when they are displayed as a delay time; the tool tip has to follow the same rule.
            const bool delay = tag <= 4 && record.Display == editor::DisplayDelayTime;
            EXPECT_EQ(bar->toolTip().isEmpty(), !delay) << type << " P" << tag;
        }
    }
}

TEST_F(EffectWireTest, ABlankParameterIsDisabledAndOpensNoTempoTable) {
    const cs1x::TConstantTables& tables = cs1x::ConstantTables;
    int type = -1;
    // Starts at 1 to pass over the first type, and stops at the first type whose parameter 3 is
    // blank.
    for (int t = 1; t < editor::VariationTypeCount && type < 0; ++t)
        if (editor::isEmptyParameter(editor::variationRecord(tables, t, 3)))
            type = t;
    ASSERT_GE(type, 0) << "some type has no parameter 3";
    pickVariation(type);
    // Takes the type message off the wire, so that the final check speaks for the blank parameter
    // alone.
    EXPECT_EQ(wire(1).size(), 1u) << "the type";
    auto& bar = child<ScrollLever>("SBVariP3");
    EXPECT_FALSE(bar.isEnabled());
    EXPECT_TRUE(child<ValueBox>("EVariP3").text().isEmpty());
    EXPECT_FALSE(rightClick(bar));
    // The direct call must refuse as well, not just the right click on the disabled slider.
    EXPECT_FALSE(PEdit->DelayPopUpOpen(3, {0, 0}));
    QTest::mouseDClick(&child<ValueBox>("EVariP3"), Qt::LeftButton);
    EXPECT_TRUE(wire(0).empty());
}

TEST_F(EffectWireTest, SlidersSendAtReleaseAndDoubleClickSendsTheTypesDefault) {
    storeVariation(7, 0, EchoDefaults);
    effectReplaced();
    auto& bar = child<ScrollLever>("SBVariP1");
    drag(bar, {1000, 1001, 1002});
    // Three steps, one message: 1002 = 7 * 128 + 106.
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param2(0x36, 1002 / 128, 1002 % 128)}));
    EXPECT_EQ(stored(0x36), 1002);
    QTest::mouseDClick(&child<ValueBox>("EVariP1"), Qt::LeftButton);
    // The default comes from the type now shown, Echo: 1700 = 13 * 128 + 36, which reads as 170.0
    // ms.
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param2(0x36, 1700 / 128, 1700 % 128)}));
    EXPECT_EQ(bar.value(), 1700);
    EXPECT_EQ(child<ValueBox>("EVariP1").text(), "170" + separator() + "0 ms");
}

TEST_F(EffectWireTest, ReverbAndChorusBoxesSendTheirTypesAndBackspaceTheDefaults) {
    auto& reverb = child<QComboBox>("CBRevType");
    auto& chorus = child<QComboBox>("CBChoType");
    ASSERT_EQ(reverb.count(), 12);
    ASSERT_EQ(chorus.count(), 12);
    ASSERT_EQ(child<QComboBox>("CBVariType").count(), 44);
    reverb.setCurrentIndex(11);
    emit reverb.activated(11);
    // Here the list index is not what is sent: entry 11 goes out as the two type bytes 19 and 0.
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param2(0x30, 19, 0)}));
    chorus.setCurrentIndex(4);
    emit chorus.activated(4);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param2(0x32, 65, 8)}));
    // The key is enough without emitting activated, as the box handles Backspace itself and sends
    // the default type.
    QTest::keyClick(&reverb, Qt::Key_Backspace);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param2(0x30, 1, 0)}));
    EXPECT_EQ(reverb.currentText(), "Rev Hall1");
    QTest::keyClick(&chorus, Qt::Key_Backspace);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param2(0x32, 65, 0)}));
    EXPECT_EQ(chorus.currentText(), "Chorus1");
    // A stored type that matches no entry: the first with the same MSB, else "No Effect".
    effect(0x30) = 2;
    effect(0x31) = 9;
    effect(0x32) = 99;
    effect(0x33) = 0;
    effectReplaced();
    EXPECT_EQ(reverb.currentText(), "Rev Room1");
    EXPECT_EQ(chorus.currentText(), "No Effect");
    EXPECT_EQ(effect(0x31), 9) << "the stored bytes stay";
    // Backspace in the variation box sends "Delay L,C,R" and shows it.
    QTest::keyClick(&child<QComboBox>("CBVariType"), Qt::Key_Backspace);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param2(VariTypeAddress, 5, 0)}));
    EXPECT_EQ(child<QComboBox>("CBVariType").currentText(), "Delay L,C,R");
}

TEST_F(EffectWireTest, PresetsAreSavedChosenAndDeletedInTheBox) {
    auto& presets = child<QComboBox>("CBPreset");
    storeVariation(5, 0, DelayLCRDefaults);
    effectReplaced();
    ASSERT_EQ(presets.count(), 1);
    EXPECT_EQ(presets.itemText(0), "None");
    // A text that is no entry yet is the name under which the save button adds a new preset.
    presets.setEditText("Slap");
    QTest::mouseClick(&child<QPushButton>("BSavePreset"), Qt::LeftButton);
    ASSERT_EQ(presets.count(), 2);
    EXPECT_EQ(presets.currentText(), "Slap");
    // Seven groups of four hex digits: the type index, then the six values. 0009 is entry 9, 0D05
    // is 3333, 0683 is 1667, 1388 is 5000 twice, 004A is 74 and 0020 is 32.
    EXPECT_EQ(PEdit->Presets().value(1), "00090D05068313881388004A0020");
    EXPECT_TRUE(presets.hasFocus());
    EXPECT_TRUE(wire(0).empty()) << "saving sends nothing";

    // Another type; choosing the preset sends its type, then each enabled slider's value.
    pickVariation(11);
    EXPECT_EQ(wire(1).size(), 1u) << "the type";
    emit presets.activated(1);
    // The type has to lead, since the values are meant for its parameters. Disabled sliders are
    // left out of the messages, though the stored preset holds all six values.
    std::vector<Bytes> expected{param2(VariTypeAddress, 5, 0)};
    for (std::size_t i = 0; i < Tags.size(); ++i)
        if (PEdit->VariSlider(Tags[i])->isEnabled())
            expected.push_back(param2(VariAddresses[i], BYTE(DelayLCRDefaults[i] / 128),
                                      BYTE(DelayLCRDefaults[i] % 128)));
    EXPECT_EQ(wire(expected.size()), expected);
    EXPECT_EQ(child<QComboBox>("CBVariType").currentText(), "Delay L,C,R");

    // Saving under the selected name replaces its value; "None" applies nothing.
    child<ScrollLever>("SBVariP5").setValue(80);
    // A single step from 80 to 81, so the new value differs both from the default 74 and from the
    // starting position.
    drag(child<ScrollLever>("SBVariP5"), {81});
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param2(0x3E, 0, 81)}));
    QTest::mouseClick(&child<QPushButton>("BSavePreset"), Qt::LeftButton);
    ASSERT_EQ(presets.count(), 2);
    // Parameter 5 is the sixth group, after the type and four values, so it starts at digit 5 * 4
    // = 20; 81 is 0051.
    EXPECT_EQ(PEdit->Presets().value(1).substr(20, 4), "0051");
    emit presets.activated(0);
    EXPECT_TRUE(wire(0).empty());

    // Deleting the second of three leaves the first and the third.
    presets.setEditText("Second");
    QTest::mouseClick(&child<QPushButton>("BSavePreset"), Qt::LeftButton);
    presets.setEditText("Third");
    QTest::mouseClick(&child<QPushButton>("BSavePreset"), Qt::LeftButton);
    ASSERT_EQ(presets.count(), 4);
    // The entries are now "None", "Slap", "Second" and "Third", so index 2 is the one to be
    // deleted.
    presets.setCurrentIndex(2);
    QTest::mouseClick(&child<QPushButton>("BDelete"), Qt::LeftButton);
    ASSERT_EQ(presets.count(), 3);
    EXPECT_EQ(presets.itemText(1), "Slap");
    EXPECT_EQ(presets.itemText(2), "Third");
    // After a deletion the box goes back to "None" rather than to the neighbour that moved up.
    EXPECT_EQ(presets.currentIndex(), 0);
    EXPECT_EQ(presets.currentText(), "None");
    // A refresh of the effect block shows "None" again.
    presets.setCurrentIndex(1);
    effectReplaced();
    EXPECT_EQ(presets.currentIndex(), 0);
}

TEST_F(EffectWireTest, PicturesOfTheCommonPageWithThreeVariationTypes) {
    // The variation group is on the Common page, so that page must be in front when the pictures
    // are taken.
    child<QTabBar>("TabbedNotebook1").setCurrentIndex(0);
    struct Shot {
        int type;
        const char* file;
    };
    // The numbers are entries of the variation box; 9 is Delay L,C,R, as in the tests above.
    const Shot shots[] = {{9, "delay-lcr"}, {20, "chorus1"}, {37, "distortion"}};
    for (qreal ratio : {1.0, 2.0}) {
        // Collected anew for each ratio, so that pictures of one pixel density are compared with
        // each other.
        std::vector<QImage> images;
        for (const Shot& shot : shots) {
            // From another type, so that the shot shows the type's defaults.
            pickVariation(0);
            pickVariation(shot.type);
            settle();
            const QImage image = savePicture(QString("editor-variation-") + shot.file, ratio);
            // Not blank: the page draws more than its background.
            EXPECT_GT(coloursIn(image, 3), 3u) << shot.file;
            images.push_back(image);
        }
        // Each type relabels the group: the three pictures differ.
        EXPECT_NE(images[0], images[1]);
        EXPECT_NE(images[1], images[2]);
        EXPECT_NE(images[0], images[2]);
    }
}

} // namespace
