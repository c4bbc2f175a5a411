// The performance editor in the running program: what the user does on its Common page and
// what goes out on the wire, and how it redraws when the edit buffer is replaced.

#include "editor/TPEdit.h"

#include "cs1x/ui/TQuestion.h"
#include "platform/ui/ScrollLever.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/ValueBox.h"
#include "shell/ControlPanelSupport.h"

#include <QComboBox>
#include <QDir>
#include <QMenuBar>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>

#include <cstring>

namespace {

using testing_support::Bytes;

Bytes param(BYTE low, BYTE value) {
    return {0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, low, value, 0xF7};
}
Bytes param2(BYTE low, BYTE v1, BYTE v2) {
    return {0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, low, v1, v2, 0xF7};
}

class EditorWireTest : public testing_support::ControlPanelFixture {
protected:
    void SetUp() override {
        ControlPanelFixture::SetUp();
        if (HasFatalFailure())
            return;
        SendWhileScrolling = false;
        PEdit->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(PEdit));
        settle();
        loopback->clearSent();
    }
    void TearDown() override {
        SendWhileScrolling = true;
        ControlPanelFixture::TearDown();
    }

    // Lets every posted message run.
    static void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    template <typename T> T& child(const char* name) {
        T* found = PEdit->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    // The user holds the thumb and moves it through `positions`, then lets go.
    static void drag(ScrollLever& bar, std::initializer_list<int> positions) {
        bar.setSliderDown(true);
        for (int p : positions)
            bar.setSliderPosition(p);
        bar.setSliderDown(false);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, bar.rect().center());
    }

    // The buffer was replaced: serial counted up and a refresh asked for.
    static void replaced(int code) {
        ++RefreshSerial;
        PEdit->RequestRefresh(code);
    }
};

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
    EXPECT_EQ(PEdit->CommonValue(0x50), 0x50);
}

TEST_F(EditorWireTest, WithSendWhileScrollingEveryStepGoesOut) {
    SendWhileScrolling = true;
    auto& bar = child<ScrollLever>("SBFCVari");
    bar.setValue(64);
    drag(bar, {65, 66, 67});
    // The release ends the action and is a step of its own: it goes out too.
    EXPECT_EQ(wire(4), (std::vector<Bytes>{param(0x43, 65), param(0x43, 66), param(0x43, 67),
                                           param(0x43, 67)}));
    // Arrow steps too: each one sends.
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(wire(2), (std::vector<Bytes>{param(0x43, 68), param(0x43, 69)}));
}

TEST_F(EditorWireTest, ProgramMovesOfASliderSendNothing) {
    child<ScrollLever>("SBPortaTime").setValue(99);
    EXPECT_EQ(child<ValueBox>("EPortaTime").text(), "99");
    EXPECT_TRUE(wire(0).empty());
}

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
    EXPECT_EQ(PEdit->ShownName(), "AB");
}

TEST_F(EditorWireTest, TempoBoxTakesNumbersWithinItsRange) {
    auto& box = child<ValueBox>("EArpTempo");
    box.setEnabled(true);
    box.setFocus();
    box.selectAll();
    QTest::keyClicks(&box, "300");
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.text(), "240");
    EXPECT_EQ(child<ScrollLever>("SBArpTempo").value(), 0);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param2(0x29, 1, 73)}));
    // Not a number: the slider's tempo is shown again and sent.
    box.selectAll();
    QTest::keyClicks(&box, "x");
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.text(), "240");
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param2(0x29, 1, 73)}));
    QTest::mouseDClick(&box, Qt::LeftButton);
    EXPECT_EQ(box.text(), "140");
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param2(0x29, 0, 101)}));
}

TEST_F(EditorWireTest, HoldWhileTheArpeggiatorIsOffSendsNothing) {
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

TEST_F(EditorWireTest, TempoNumberZeroFollowsTheClockAndDisablesTheTempo) {
    PEdit->EditBuffer.Common[9 + 0x29] = 0;
    PEdit->EditBuffer.Common[9 + 0x2A] = 0;
    replaced(1);
    settle();
    EXPECT_TRUE(child<SpeedButton>("SBArpMidi").isDown());
    EXPECT_FALSE(child<ScrollLever>("SBArpTempo").isEnabled());
    EXPECT_FALSE(child<ValueBox>("EArpTempo").isEnabled());
    QTest::mouseClick(&child<SpeedButton>("SBArpMidi"), Qt::LeftButton);
    const int position = child<ScrollLever>("SBArpTempo").value();
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param2(0x29, BYTE((201 - position) / 128),
                                                  BYTE((201 - position) % 128))}));
    EXPECT_TRUE(child<ScrollLever>("SBArpTempo").isEnabled());
    EXPECT_FALSE(child<SpeedButton>("SBArpMidi").isDown());
}

TEST_F(EditorWireTest, PortamentoButtonTogglesTheSwitch) {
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
    category.setCurrentIndex(5);
    emit category.activated(5);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param(0x08, 5)}));
}

TEST_F(EditorWireTest, ArpListsResetWithEnterAndBackspace) {
    auto& type = child<QComboBox>("CBArpType");
    auto& division = child<QComboBox>("CBArpSubDiv");
    EXPECT_EQ(type.count(), 30);
    EXPECT_EQ(division.count(), 10);
    type.setCurrentIndex(0);
    QTest::keyClick(&type, Qt::Key_Return);
    EXPECT_EQ(type.currentText(), "UpDwBOct1");
    division.setCurrentIndex(0);
    QTest::keyClick(&division, Qt::Key_Backspace);
    EXPECT_EQ(division.currentText(), "1/16");
    const auto sent = wire(2);
    EXPECT_NE(std::find(sent.begin(), sent.end(), param(0x2B, 9)), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), param(0x2C, 7)), sent.end());
}

TEST_F(EditorWireTest, AParameterChangeRedrawsWithinOneEventLoopTurn) {
    PEdit->EditBuffer.Controller[9 + 0] = 80; // modulation wheel cut-off, address 50
    replaced(3);
    QCoreApplication::processEvents();
    EXPECT_EQ(child<ValueBox>("EMWCutOff").text(), "+16");
    EXPECT_TRUE(wire(0).empty()) << "a redraw sends nothing";
}

TEST_F(EditorWireTest, CodeOneLeavesTheLayerPageAloneAndCodeFiveRedrawsIt) {
    child<QTabBar>("TabbedNotebook1").setCurrentIndex(4); // "Layer 2"
    settle();
    EXPECT_EQ(child<QStackedWidget>("EditNotebook").currentIndex(), 3);
    EXPECT_EQ(PEdit->CurrentLayer, 2);
    const int before = PEdit->LayerPageRefreshCount();
    replaced(1);
    settle();
    EXPECT_EQ(PEdit->LayerPageRefreshCount(), before);
    replaced(5);
    settle();
    EXPECT_EQ(PEdit->LayerPageRefreshCount(), before + 1);
}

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

TEST_F(EditorWireTest, AFullRefreshStopsWhenTheBufferIsReplacedMeanwhile) {
    const int before = PEdit->FullRefreshCount();
    PEdit->EditBuffer.Controller[9 + 8] = 11; // porta time
    replaced(0);
    // While the first refresh lets events run, the buffer is replaced again.
    bool replacedAgain = false;
    QTimer::singleShot(0, PEdit, [&] {
        PEdit->EditBuffer.Controller[9 + 8] = 22;
        replaced(0);
        replacedAgain = true;
    });
    testing_support::pumpUntil([&] { return replacedAgain; });
    settle();
    EXPECT_EQ(child<ScrollLever>("SBPortaTime").value(), 22);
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
    EXPECT_EQ(PEdit->minimumSize(), PEdit->maximumSize());
    EXPECT_EQ(PEdit->size(), QSize(PEdit->DesignWidth, PEdit->DesignHeight));
    EXPECT_FALSE(PEdit->CopyLayer1->isEnabled());
    tabs.setCurrentIndex(3);
    EXPECT_TRUE(PEdit->CopyLayer1->isEnabled());
    EXPECT_FALSE(PEdit->PasteLayer1->isEnabled());
    tabs.setCurrentIndex(1);
    EXPECT_FALSE(PEdit->ResetLayer1->isEnabled());
    EXPECT_EQ(child<QStackedWidget>("EditNotebook").currentIndex(), 1);
}

TEST_F(EditorWireTest, NewLoadsTheDefaultsAndAsksBeforeSending) {
    PEdit->EditBuffer.Common[9] = 'X';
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
    modal.answer = [](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Which Performance ?");
        return int(QDialog::Accepted);
    };
    PEdit->BSend->trigger();
    settle();
    const auto sent = wire(7);
    ASSERT_EQ(sent.size(), 7u) << "seven block dumps of the current performance";
    EXPECT_EQ(sent[0][0], 0xF0);
    EXPECT_EQ(sent[0][6], 0x60);
    // Cancel sends nothing.
    modal.answer = [](QDialog&) { return int(QDialog::Rejected); };
    PEdit->BSend->trigger();
    EXPECT_TRUE(wire(0).empty());
}

TEST_F(EditorWireTest, PicturesOfTheCommonPage) {
    const QString folder = QStringLiteral(LORIMBEL_PICTURE_DIR);
    QDir().mkpath(folder);
    for (qreal ratio : {1.0, 2.0}) {
        QPixmap picture(PEdit->size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::white);
        PEdit->render(&picture);
        const QString file = folder + (ratio > 1 ? "/editor-common@2x.png" : "/editor-common.png");
        EXPECT_TRUE(picture.save(file)) << file.toStdString();
    }
}

} // namespace

namespace {

TEST_F(EditorWireTest, SendAsUserPerformanceStoresTheSlotAndSelectsIt) {
    platform::ui::ModalScript modal;
    modal.answer = [](QDialog& dialog) {
        auto& question = static_cast<TQuestion&>(dialog);
        EXPECT_TRUE(question.CBSendUser->itemText(4).startsWith("005: "));
        question.RBSendUser->setChecked(true);
        question.CBSendUser->setCurrentIndex(4);
        return int(QDialog::Accepted);
    };
    PEdit->EditBuffer.Common[9] = 'Q';
    PEdit->BSend->trigger();
    settle();
    EXPECT_EQ(SelectedPerformance, 4);
    EXPECT_TRUE(Form1->BUser->isChecked());
    EXPECT_EQ(Form1->UserBank[4].Common[9], 'Q');
    EXPECT_EQ(PEdit->EditBuffer.Common[9], 'Q') << "the panel loads the stored slot again";
    const auto sent = wire(7);
    ASSERT_GE(sent.size(), 7u);
    EXPECT_EQ(sent[0][6], 0x70) << "sent to user memory";
    EXPECT_EQ(sent[0][7], 4);
}

} // namespace

namespace {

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
    name.setText(QString::fromUtf8("Ré"));
    name.setFocus();
    QTest::keyClick(&name, Qt::Key_Return);
    const auto sent = wire(8);
    ASSERT_EQ(sent.size(), 8u) << "one message per character, not per byte of its encoding";
    EXPECT_EQ(sent[0], param(0, 'R'));
    EXPECT_EQ(sent[1], param(1, BYTE(0xE9 & 0x7F)));
    EXPECT_EQ(sent[2], param(2, ' '));
    EXPECT_EQ(name.text().size(), 2);
}

} // namespace

namespace {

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
    PEdit->EditBuffer.Common[9 + 0x2D] = 0x01; // arpeggiator on
    PEdit->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(PEdit));
    settle();
    EXPECT_EQ(PEdit->FullRefreshCount(), before + 1);
    EXPECT_EQ(child<SpeedButton>("SBArp").text(), "On");
}

TEST_F(EditorWireTest, ReceiveCancelledLeavesTheBufferAndSendsNothing) {
    platform::ui::ModalScript modal;
    modal.answer = [](QDialog&) { return int(QDialog::Rejected); };
    const cs1x::TPerformanceImage before = PEdit->EditBuffer;
    PEdit->BReceive->trigger();
    settle();
    EXPECT_EQ(modal.shown, std::vector<std::string>{"Which Performance ?"});
    EXPECT_TRUE(wire(0).empty());
    EXPECT_EQ(0, std::memcmp(&before, &PEdit->EditBuffer, sizeof before));
}

} // namespace
