// The Layer page in the running program: what the user does on it and what goes out on the
// wire.

#include "windows/editor/TPEdit.h"

#include "controls/TMidiKeyb.h"
#include "core/Core.h"
#include "editor/EditorWindowFixture.h"
#include "platform/ui/ScrollLever.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/ValueBox.h"
#include "shell/ControlPanelSupport.h"
#include "windows/panel/TForm1.h"
#include "windows/transfer/TFormSysEx.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QTabBar>

namespace {

using testing_support::Bytes;

// The message for one changed parameter of the current performance: 0x60 is the high address byte,
// the layer 1 to 4 the middle one and the parameter number the low one. param(1, 0x11, 80) sets
// the cut-off of layer 1 to 80.
Bytes param(BYTE layer, BYTE low, BYTE value) {
    return {0xF0, 0x43, 0x10, 0x4B, 0x60, layer, low, value, 0xF7};
}
// The same message for a parameter stored in two bytes, such as detune, which is sent as its high
// and low four bits in one message.
Bytes param2(BYTE layer, BYTE low, BYTE v1, BYTE v2) {
    return {0xF0, 0x43, 0x10, 0x4B, 0x60, layer, low, v1, v2, 0xF7};
}

class LayerPageTest : public testing_support::EditorWindowFixture {
protected:
    void SetUp() override {
        EditorWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        showLayer(1);
        loopback->clearSent();
    }
    void beforeShow() override { PEdit->Model().LoadDefaults(); }

    // The tab of layer 1..4 chosen.
    void showLayer(int layer) {
        child<QTabBar>("TabbedNotebook1").setCurrentIndex(layer + 2);
        settle();
    }
    // The edit buffer replaced by the program and the page redrawn.
    static void redrawLayer(int layer) {
        ++RefreshSerial;
        PEdit->RequestRefresh(layer + 3);
        settle();
    }

    // Qt emits activated only when the user chooses an entry, not for setCurrentIndex, so the
    // signal is emitted here to play the user's part.
    static void pick(QComboBox& box, int entry) {
        box.setCurrentIndex(entry);
        emit box.activated(entry);
    }
};

TEST_F(LayerPageTest, AllLayersSendsTheCutOffToTheFourLayersInOrder) {
    QTest::mouseClick(&child<SpeedButton>("BAllLayers"), Qt::LeftButton);
    EXPECT_TRUE(PEdit->AllLayers);
    // The drag passes 70 and ends at 80, yet only 80 is expected on the wire, once for each layer:
    // the positions on the way are not sent.
    drag(child<ScrollLever>("SBFilterCutoff"), {70, 80});
    EXPECT_EQ(wire(4), (std::vector<Bytes>{param(1, 0x11, 80), param(2, 0x11, 80),
                                           param(3, 0x11, 80), param(4, 0x11, 80)}));
    // The box shows the distance from the centre 64: 80 - 64 = +16.
    EXPECT_EQ(child<ValueBox>("EFilterCutoff").text(), "+16");
    // The Common tab clears it; the button keeps its state for the next layer tab.
    child<QTabBar>("TabbedNotebook1").setCurrentIndex(0);
    EXPECT_FALSE(PEdit->AllLayers);
    showLayer(3);
    EXPECT_TRUE(PEdit->AllLayers);
    EXPECT_TRUE(child<SpeedButton>("BAllLayers").isDown());
}

// Each limit is dragged past the other. Both stop at note 60, and the byte sent is the limited
// value and not the position the mouse reached.
TEST_F(LayerPageTest, TheHighNoteLimitStopsAtTheLowOne) {
    auto& low = child<ScrollLever>("SBNoteLow");
    auto& high = child<ScrollLever>("SBNoteHigh");
    drag(low, {50, 60});
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param(1, 0x0B, 60)}));
    drag(high, {80, 55, 40});
    EXPECT_EQ(high.value(), 60);
    // Note names count octaves from -2: 60 / 12 - 2 = 3 gives C3, and 48 gives C2.
    EXPECT_EQ(child<ValueBox>("ENoteHigh").text(), "C3");
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param(1, 0x0C, 60)}));
    drag(low, {61, 70});
    EXPECT_EQ(low.value(), 60);
    // The low limit was 60 before this drag and is 60 after it; its value is sent all the same.
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param(1, 0x0B, 60)}));
}

TEST_F(LayerPageTest, ANoteOfTheMouseKeyboardSetsTheFocusedLimit) {
    showLayer(2);
    // The keyboard's note goes to the control that has the focus, so the window must be active
    // before the focus is set.
    PEdit->activateWindow();
    child<ValueBox>("ENoteLow").setFocus();
    settle();
    // Checked first, so that a focus the window system refused shows here and not as a wrong note
    // limit.
    ASSERT_EQ(PEdit->focusWidget(), &child<ValueBox>("ENoteLow"));
    ASSERT_TRUE(MidiKeyb && MidiKeyb->NoteOnHook);
    MidiKeyb->NoteOnHook(48, 100);
    EXPECT_EQ(child<ScrollLever>("SBNoteLow").value(), 48);
    EXPECT_EQ(child<ValueBox>("ENoteLow").text(), "C2");
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param(2, 0x0B, 48)}));
    // A note-off, or a note while another control has the focus, changes nothing.
    MidiKeyb->NoteOnHook(50, 0);
    child<ScrollLever>("SBFilterCutoff").setFocus();
    settle();
    MidiKeyb->NoteOnHook(52, 100);
    EXPECT_TRUE(wire(0).empty());
    EXPECT_EQ(child<ScrollLever>("SBNoteLow").value(), 48);
    // The high limit learns too, and stays above the low one.
    child<ScrollLever>("SBNoteHigh").setFocus();
    settle();
    // Note 36 lies below the low limit 48, so the high limit becomes 48, and that is the byte
    // sent.
    MidiKeyb->NoteOnHook(36, 100);
    EXPECT_EQ(child<ValueBox>("ENoteHigh").text(), "C2");
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param(2, 0x0C, 48)}));
}

// The note limits take the focus as a user gives it, a click on a value box or Tab: a note
// played then sets the limit that has it.
TEST_F(LayerPageTest, TheNoteLimitsTakeTheFocusFromAClickAndFromTab) {
    auto& lowBox = child<ValueBox>("ENoteLow");
    auto& low = child<ScrollLever>("SBNoteLow");
    auto& high = child<ScrollLever>("SBNoteHigh");
    ASSERT_TRUE(MidiKeyb && MidiKeyb->NoteOnHook);
    activate(PEdit);
    QTest::mouseClick(&lowBox, Qt::LeftButton);
    ASSERT_EQ(PEdit->focusWidget(), &lowBox) << "a click on the box";
    MidiKeyb->NoteOnHook(48, 100);
    EXPECT_EQ(low.value(), 48);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param(1, 0x0B, 48)}));
    // Back with Shift+Tab: the low limit's slider, then the high limit's box.
    QTest::keyClick(PEdit->windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(PEdit->focusWidget(), &low);
    MidiKeyb->NoteOnHook(50, 100);
    EXPECT_EQ(low.value(), 50);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param(1, 0x0B, 50)}));
    QTest::keyClick(PEdit->windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(PEdit->focusWidget(), &child<ValueBox>("ENoteHigh"));
    MidiKeyb->NoteOnHook(100, 100);
    EXPECT_EQ(high.value(), 100);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param(1, 0x0C, 100)}));
}

// The hint on browsing voices by ear stands with the voice it speaks of: on the label of the
// Layer page's program list, not on the Common page.
TEST_F(LayerPageTest, TheProgramHintStandsWithTheVoice) {
    ASSERT_NE(PEdit->LProgram, nullptr);
    EXPECT_EQ(PEdit->LProgram->text(), "Program");
    EXPECT_EQ(PEdit->LProgram->toolTip(),
              "Having a note on the Mouse-Keyboard\nin hold mode lets you easily browse\nthrough "
              "the material voices.");
    EXPECT_TRUE(PEdit->LayerPage->isAncestorOf(PEdit->LProgram));
    QWidget* list = &child<QComboBox>("CBProgram");
    EXPECT_EQ(PEdit->LProgram->parentWidget(), list->parentWidget()) << "in the voice group";
    EXPECT_LE(PEdit->LProgram->geometry().right(), list->geometry().left());
    EXPECT_GE(PEdit->LProgram->geometry().right(), list->geometry().left() - 12) << "beside it";
    for (QLabel* label : PEdit->CommonPage->findChildren<QLabel*>())
        EXPECT_NE(label->text(), "Program") << "no stray label on the Common page";
}

TEST_F(LayerPageTest, StoredBankBytesShowTheirEntryAndLimitTheProgram) {
    struct Row {
        BYTE msb, lsb, program;
        const char* bank;
        int programs;
        int entry;
    };
    const Row rows[] = {
        {0, 8, 20, "XG008", 128, 20},
        {63, 50, 20, "PRE 0", 128, 20},
        {63, 12, 20, "PRE 12", 6, 5},
        {64, 0, 3, "SFX", 128, 3},
    };
    for (const Row& row : rows) {
        cs1x::TLayerImage& image = PEdit->EditBuffer.layer(2);
        cs1x::dataByte(image, 0x00) = row.msb;
        cs1x::dataByte(image, 0x01) = row.lsb;
        cs1x::dataByte(image, 0x02) = row.program;
        showLayer(2);
        redrawLayer(2);
        EXPECT_EQ(child<QComboBox>("CBBank").currentText(), row.bank);
        EXPECT_EQ(child<QComboBox>("CBProgram").count(), row.programs) << row.bank;
        EXPECT_EQ(child<QComboBox>("CBProgram").currentIndex(), row.entry) << row.bank;
        EXPECT_EQ(PEdit->Model().LayerValue(2, 0x01), row.lsb) << "the display changes no byte";
    }
    EXPECT_TRUE(wire(0).empty());
}

TEST_F(LayerPageTest, PickingAnExtraBankMarksItsOwnVoicesAndSendsTheVoice) {
    auto& bank = child<QComboBox>("CBBank");
    pick(bank, 21); // XG008
    const auto sent = wire(3);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], param(1, 0x00, 0));
    EXPECT_EQ(sent[1], param(1, 0x01, 8));
    // For the program message only the address is checked, as the program the page chooses depends
    // on the bank's voices.
    EXPECT_EQ(sent[2][6], 0x02);
    auto& programs = child<QComboBox>("CBProgram");
    int marked = 0;
    for (int i = 0; i < programs.count(); ++i)
        if (programs.itemText(i).endsWith('*')) {
            ++marked;
            // Entries are numbered from 1 with three digits, while the byte counts from 0: entry 7
            // begins with "008:" and sends 7.
            EXPECT_TRUE(
                programs.itemText(i).startsWith(QString("%1:").arg(i + 1, 3, 10, QChar('0'))));
        }
    // Without a marked voice the check in the loop would not have run at all.
    EXPECT_GT(marked, 0);
    pick(programs, 7);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param(1, 0x02, 7)}));
}

// The slider runs from 0 to 255 and the box shows (position - 128) / 10: 0 gives -12.8, 128 gives
// 0.0 and 255 gives 12.7. On the wire 255 is 15 and 15, and the default 128 is 8 and 0.
TEST_F(LayerPageTest, DetuneRunsFromMinus12Point8To12Point7) {
    // The box writes its number in the user's locale, so the expected texts take the decimal point
    // from there.
    const QString point = QLocale().decimalPoint();
    auto& detune = child<ScrollLever>("SBTuneDetune");
    EXPECT_EQ(child<ValueBox>("ETuneDetune").text(), "0" + point + "0");
    drag(detune, {10, 0});
    EXPECT_EQ(child<ValueBox>("ETuneDetune").text(), "-12" + point + "8");
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param2(1, 0x05, 0, 0)}));
    drag(detune, {200, 255});
    EXPECT_EQ(child<ValueBox>("ETuneDetune").text(), "12" + point + "7");
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param2(1, 0x05, 15, 15)}));
    QTest::mouseDClick(&child<ValueBox>("ETuneDetune"), Qt::LeftButton);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param2(1, 0x05, 8, 0)}));
    EXPECT_EQ(detune.value(), 128);
}

// The sliders stand upside down: the byte is 127 - position, and the box shows the byte minus 64.
// Position 27 sends 100 and shows +36; the default 64 is position 63.
TEST_F(LayerPageTest, EnvelopeSlidersSendTheInvertedPositionAndResetToTheDefault) {
    auto& attack = child<ScrollLever>("SBAEGAT");
    EXPECT_EQ(attack.value(), 63);
    EXPECT_EQ(child<ValueBox>("EAEGAT").text(), "+0");
    // With 126 as the highest position the attack byte can't go below 1, while the sustain level's
    // 127 allows 0.
    EXPECT_EQ(attack.maximum(), 126);
    EXPECT_EQ(child<ScrollLever>("SBAEGSL").maximum(), 127);
    drag(attack, {30, 27});
    EXPECT_EQ(child<ValueBox>("EAEGAT").text(), "+36");
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param(1, 0x13, 100)}));
    QTest::mouseDClick(&child<ValueBox>("EAEGAT"), Qt::LeftButton);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param(1, 0x13, 64)}));
    EXPECT_EQ(attack.value(), 63);
}

TEST_F(LayerPageTest, MuteMonoAndLfoListsSendTheirBytes) {
    auto& mute = child<SpeedButton>("BLayerMute");
    const bool muted = mute.isDown();
    QTest::mouseClick(&mute, Qt::LeftButton);
    // The byte has the opposite sense of the button: muting a sounding layer sends 0 and unmuting
    // sends 1. Mono below works the same way.
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param(1, 0x16, muted ? 1 : 0)}));
    EXPECT_NE(mute.isDown(), muted);
    auto& mono = child<SpeedButton>("BLayerMono");
    const bool wasMono = mono.isDown();
    QTest::mouseClick(&mono, Qt::LeftButton);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param(1, 0x03, wasMono ? 1 : 0)}));
    pick(child<QComboBox>("CBLFOWave"), 1);
    pick(child<QComboBox>("CBLFOSync"), 0);
    EXPECT_EQ(wire(2), (std::vector<Bytes>{param(1, 0x1F, 1), param(1, 0x10, 0)}));
}

// All Layers is on here to show that solo doesn't follow it: the first message goes to layer 3,
// and the others set parameter 0x07 of the remaining layers to 0.
TEST_F(LayerPageTest, SoloOfTheLayerPageWorksOnTheShownLayerAlone) {
    showLayer(3);
    QTest::mouseClick(&child<SpeedButton>("BAllLayers"), Qt::LeftButton);
    QTest::mouseClick(&child<SpeedButton>("BLayerSolo"), Qt::LeftButton);
    const auto sent = wire(4);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0][5], 3);
    EXPECT_EQ(sent[1], param(1, 0x07, 0));
    EXPECT_EQ(sent[2], param(2, 0x07, 0));
    EXPECT_EQ(sent[3], param(4, 0x07, 0));
    EXPECT_EQ(PEdit->SoloLayer, 3);
    EXPECT_EQ(PEdit->CurrentLayer, 3);
    EXPECT_TRUE(PEdit->AllLayers);
    EXPECT_TRUE(child<SpeedButton>("BLayerSolo").isDown());
    EXPECT_TRUE(child<SpeedButton>("BSolo3").isDown()) << "the Mixer page shows the same solo";
    showLayer(1);
    // The button tells whether the shown layer is the solo one, so it is up on layer 1 while layer
    // 3 keeps the solo.
    EXPECT_FALSE(child<SpeedButton>("BLayerSolo").isDown());
}

TEST_F(LayerPageTest, PasteKeepsTheVoiceAndSendsTheEditBuffer) {
    drag(child<ScrollLever>("SBFilterCutoff"), {90});
    pick(child<QComboBox>("CBBank"), 21);
    wire(4);
    PEdit->CopyLayer1->trigger();
    EXPECT_TRUE(PEdit->PasteLayer1->isEnabled());
    showLayer(2);
    pick(child<QComboBox>("CBBank"), 3);
    wire(3);
    const BYTE program = PEdit->Model().LayerValue(2, 0x02);
    PEdit->PasteLayer1->trigger();
    EXPECT_EQ(PEdit->Model().LayerValue(2, 0x00), 63);
    EXPECT_EQ(PEdit->Model().LayerValue(2, 0x01), 3);
    EXPECT_EQ(PEdit->Model().LayerValue(2, 0x02), program);
    EXPECT_EQ(PEdit->Model().LayerValue(2, 0x11), 90);
    EXPECT_EQ(child<ScrollLever>("SBFilterCutoff").value(), 90);
    EXPECT_EQ(child<QComboBox>("CBBank").currentText(), "PRE 3");
    EXPECT_EQ(wire(7).size(), 7u) << "the whole edit buffer goes to the synthesizer";
    PEdit->ResetLayer1->trigger();
    EXPECT_EQ(child<ScrollLever>("SBFilterCutoff").value(), 64);
    EXPECT_EQ(PEdit->Model().LayerValue(2, 0x01), 3);
    EXPECT_EQ(wire(7).size(), 7u);
}

TEST_F(LayerPageTest, PicturesOfTheLayerPage) {
    showLayer(2);
    for (qreal ratio : {1.0, 2.0}) {
        // The picture is taken at normal and at double pixel density.
        const QImage image = savePicture("editor-layer", ratio);
        // Not blank: the envelope groups at the bottom are drawn as well as the top.
        int inked = 0;
        for (int y = image.height() / 2; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                inked += image.pixel(x, y) != image.pixel(0, image.height() - 1) ? 1 : 0;
        EXPECT_GT(inked, 500);
    }
}

} // namespace

namespace {

// The Layer page against the virtual CS1x: what the page sent is what comes back.
class LayerRoundTripTest : public testing_support::EditorOnVirtualCS1xFixture {};

TEST_F(LayerRoundTripTest, TheEditedLayerComesBackFromTheSynthesizer) {
    ASSERT_TRUE(Form1->IsOnline());
    ASSERT_NE(FormSysEx, nullptr);
    child<QTabBar>("TabbedNotebook1").setCurrentIndex(5); // "Layer 3"
    QCoreApplication::processEvents();
    auto drag = [](ScrollLever& bar, int position) {
        bar.setSliderDown(true);
        bar.setSliderPosition(position);
        bar.setSliderDown(false);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, bar.rect().center());
    };
    auto pick = [](QComboBox& box, int entry) {
        box.setCurrentIndex(entry);
        emit box.activated(entry);
    };
    pick(child<QComboBox>("CBBank"), 21);
    pick(child<QComboBox>("CBProgram"), 12);
    drag(child<ScrollLever>("SBFilterCutoff"), 90);
    drag(child<ScrollLever>("SBNoteLow"), 30);
    drag(child<ScrollLever>("SBTuneDetune"), 200);
    drag(child<ScrollLever>("SBPEGRL"), 20);
    drag(child<ScrollLever>("SBLFOFMod"), 70);
    pick(child<QComboBox>("CBLFOWave"), 1);
    QTest::mouseClick(&child<SpeedButton>("BLayerMono"), Qt::LeftButton);
    QTest::qWait(200);

    const cs1x::TLayerImage edited = PEdit->EditBuffer.layer(3);
    EXPECT_EQ(cs1x::dataByte(edited, 0x11), 90);
    EXPECT_EQ(cs1x::dataByte(edited, 0x05), 200 / 16);
    EXPECT_EQ(cs1x::dataByte(edited, 0x06), 200 % 16);
    EXPECT_EQ(cs1x::dataByte(edited, 0x1A), 127 - 20);
    PEdit->EditBuffer.layer(3) = cs1x::TLayerImage{};
    ASSERT_TRUE(core::Core::current().ReceiveCurrent());
    const cs1x::TLayerImage received = PEdit->EditBuffer.layer(3);
    for (BYTE address = 0; address <= 0x28; ++address)
        EXPECT_EQ(cs1x::dataByte(received, address), cs1x::dataByte(edited, address))
            << "address " << int(address);
}

} // namespace
