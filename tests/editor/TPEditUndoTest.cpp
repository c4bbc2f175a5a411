// Undo, redo and compare in the editor window of the running program: what goes out on the
// wire, what the virtual CS1x keeps, which questions are asked, what the Compare window lists.

#include "windows/editor/TPEdit.h"

#include "controls/TWheel.h"
#include "core/Core.h"
#include "cs1x/params/LayerRules.h"
#include "editor/EditorWindowFixture.h"
#include "platform/ProfileFile.h"
#include "platform/ui/ScrollLever.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/ValueBox.h"
#include "sim/Simulator.h"
#include "sim/SynthMemory.h"
#include "support/ProgramFixture.h"
#include "windows/editor/TCompare.h"
#include "windows/panel/TForm1.h"
#include "windows/transfer/TFormSysEx.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTreeWidget>

#include <span>

namespace {

using testing_support::Bytes;

// The expected message for one parameter. The middle address byte is 0 for the parameters common
// to the performance, such as the name, and 1 to 4 for a layer's.
Bytes param(BYTE mid, BYTE low, BYTE value) {
    return {0xF0, 0x43, 0x10, 0x4B, 0x60, mid, low, value, 0xF7};
}

// Handling one event may post another, for example a redraw, so a single pass might stop halfway
// through the work.
void processEvents() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The user holds the thumb and moves it, the events running between the steps as they do
// while a hand moves the mouse, then lets go.
void slowDrag(ScrollLever& bar, std::initializer_list<int> positions) {
    bar.setSliderDown(true);
    for (int p : positions) {
        bar.setSliderPosition(p);
        processEvents();
    }
    bar.setSliderDown(false);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, bar.rect().center());
    processEvents();
}

class UndoWireTest : public testing_support::EditorWindowFixture {
protected:
    void SetUp() override {
        EditorWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The history starts from the performance shown.
        PEdit->History().Clear();
    }
};

// Undo is always on: there is nothing to switch, every edit is a step and the keys work.
TEST_F(UndoWireTest, TheHistoryIsAlwaysOnAndOffersTheKeys) {
    auto* edit = qobject_cast<QMenu*>(PEdit->Undo1->parent());
    ASSERT_NE(edit, nullptr);
    QStringList items;
    for (QAction* item : edit->actions())
        items << item->text();
    EXPECT_FALSE(items.contains("Undo &History")) << items.join(", ").toStdString();
    EXPECT_TRUE(PEdit->Undo1->isEnabled());
    EXPECT_TRUE(PEdit->Redo1->isEnabled());
    EXPECT_EQ(PEdit->Undo1->shortcut(), QKeySequence("Ctrl+Z"));
    EXPECT_EQ(PEdit->Redo1->shortcut(), QKeySequence("Ctrl+Shift+Z"));
    child<SpeedButton>("SBArp").click();
    processEvents();
    EXPECT_EQ(PEdit->History().UndoCount(), 1u);
}

TEST_F(UndoWireTest, ADragIsOneStepAndUndoSendsTheStartValueAsTheSliderWould) {
    // With this on, the values on the way are sent as well. The drag gives five messages and still
    // has to count as one step.
    SendWhileScrolling = true;
    auto& bar = child<ScrollLever>("SBMWCutOff");
    bar.setValue(64);
    slowDrag(bar, {66, 70, 75, 80});
    ASSERT_EQ(wire(5).size(), 5u);
    EXPECT_EQ(PEdit->History().UndoCount(), 1u);

    // The keys go to the window and not to the action, so the shortcuts are tested too.
    QTest::keyClick(PEdit, Qt::Key_Z, Qt::ControlModifier);
    processEvents();
    // Undo goes back over the whole drag with one message, 64, and not through 75, 70 and 66. Redo
    // sends the end value 80 in the same way.
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param(0, 0x50, 64)}));
    EXPECT_EQ(child<ValueBox>("EMWCutOff").text(), "+0");
    QTest::keyClick(PEdit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    processEvents();
    EXPECT_EQ(wire(1), (std::vector<Bytes>{param(0, 0x50, 80)}));
    EXPECT_EQ(child<ValueBox>("EMWCutOff").text(), "+16");
}

TEST_F(UndoWireTest, TypingANameIsOneStepPerWord) {
    auto& name = child<ValueBox>("EName");
    const std::string original = PEdit->Model().ShownName();
    name.setFocus();
    name.clear();
    QTest::keyClicks(&name, "Big Pad");
    processEvents();
    // The last word is still being typed: it is a step once the user undoes or goes on.
    EXPECT_EQ(PEdit->History().UndoCount(), 1u);
    wire(8 * 7);
    PEdit->Undo1->trigger();
    processEvents();
    EXPECT_EQ(name.text(), "Big");
    const auto sent = wire(8);
    ASSERT_EQ(sent.size(), 8u) << "the eight characters, as a key release sends them";
    EXPECT_EQ(sent[2], param(0, 2, 'g'));
    EXPECT_EQ(sent[3], param(0, 3, ' '));
    PEdit->Undo1->trigger();
    processEvents();
    EXPECT_EQ(PEdit->Model().ShownName(), original);
    EXPECT_EQ(PEdit->History().UndoCount(), 0u);
}

TEST_F(UndoWireTest, AVariationTypeChangeIsUndoneWithTheWholePerformance) {
    auto& types = child<QComboBox>("CBVariType");
    const cs1x::TPerformanceImage before = PEdit->EditBuffer;
    // Picks a type that differs from the present one, whatever that is; choosing the same type
    // again would change nothing to undo.
    const int other = types.currentIndex() == 3 ? 4 : 3;
    types.setCurrentIndex(other);
    emit types.activated(other);
    processEvents();
    wire(1);
    PEdit->Undo1->trigger();
    processEvents();
    EXPECT_TRUE(editor::SameData(PEdit->EditBuffer, before));
    // This step is undone with the complete edit buffer and not with a single parameter message as
    // a slider's is.
    EXPECT_EQ(wire(7).size(), 7u) << "the seven blocks of the edit buffer";
}

// New is a step of its own: it asks only about the update, and undo brings back the edits.
TEST_F(UndoWireTest, NewIsAStepAndAsksOnlyAboutTheUpdate) {
    for (bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "after an edit" : "with an empty history");
        PEdit->History().Clear();
        if (edited) {
            child<SpeedButton>("SBArp").click();
            processEvents();
        }
        const cs1x::TPerformanceImage before = PEdit->EditBuffer;
        const std::size_t steps = PEdit->History().UndoCount();
        dialogs.boxes.clear();
        dialogs.answers = {platform::ui::Answer::No};
        PEdit->New1->trigger();
        processEvents();
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, "Do you want to update the CS1x ?");
        const bool changed = !editor::SameData(before, PEdit->EditBuffer);
        EXPECT_EQ(PEdit->History().UndoCount(), steps + (changed ? 1 : 0));
        PEdit->Undo1->trigger();
        processEvents();
        EXPECT_TRUE(editor::SameData(PEdit->EditBuffer, before));
    }
}

// Another performance chosen on the control panel is a step too, taken back without a question.
TEST_F(UndoWireTest, AnotherPerformanceOnThePanelIsAStepThatCanBeUndone) {
    child<SpeedButton>("SBArp").click();
    processEvents();
    const cs1x::TPerformanceImage edited = PEdit->EditBuffer;
    Form1->SetSelectedPerformance(SelectedPerformance == 5 ? 6 : 5);
    processEvents();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(PEdit->History().UndoCount(), 2u);
    PEdit->Undo1->trigger();
    processEvents();
    EXPECT_TRUE(editor::SameData(PEdit->EditBuffer, edited));
}

TEST_F(UndoWireTest, ALoadFromOutsideIsOneStep) {
    const cs1x::TPerformanceImage before = PEdit->EditBuffer;
    cs1x::dataByte(PEdit->EditBuffer.layer(3), 0x12) = 1;
    // Reports the buffer as replaced; page 6 belongs to layer 3, as the number is the layer plus
    // 3.
    replaced(6);
    processEvents();
    EXPECT_EQ(PEdit->History().UndoCount(), 1u);
    PEdit->Undo1->trigger();
    processEvents();
    EXPECT_TRUE(editor::SameData(PEdit->EditBuffer, before));
    EXPECT_EQ(wire(7).size(), 7u);
}

TEST_F(UndoWireTest, APasteIsOneStepUndoneWithThePerformance) {
    cs1x::dataByte(PEdit->EditBuffer.layer(1), 0x12) = 3;
    replaced(4);
    processEvents();
    PEdit->History().Clear();
    PEdit->TabbedNotebook1->setCurrentIndex(3);
    PEdit->CopyLayer1->trigger();
    PEdit->TabbedNotebook1->setCurrentIndex(5);
    processEvents();
    const cs1x::TPerformanceImage before = PEdit->EditBuffer;
    wire(0);
    PEdit->PasteLayer1->trigger();
    processEvents();
    ASSERT_EQ(wire(7).size(), 7u);
    ASSERT_EQ(PEdit->Model().LayerValue(3, 0x12), 3);
    EXPECT_EQ(PEdit->History().UndoCount(), 1u);
    PEdit->Undo1->trigger();
    processEvents();
    EXPECT_TRUE(editor::SameData(PEdit->EditBuffer, before));
    EXPECT_EQ(wire(7).size(), 7u);
    EXPECT_EQ(PEdit->LayerHoriBox(5)->text().toStdString(),
              editor::LayerHoriText(5, PEdit->Model().LayerValue(3, 0x12)));
}

TEST_F(UndoWireTest, TurningAPanelKnobIntoAKnobSetIsOneStep) {
    PEdit->TabbedNotebook1->setCurrentIndex(2);
    PEdit->BEditKnobsClick(1);
    processEvents();
    PEdit->History().Clear();
    const BYTE before = PEdit->Model().CommonValue(0x0A);
    TWheel& knob = *Form1->Wheel(1);
    for (int position : {70, 80, 90}) {
        knob.SetPosition(position);
        knob.DoTrack();
        processEvents();
    }
    knob.DoSelect();
    processEvents();
    ASSERT_EQ(PEdit->Model().CommonValue(0x0A), 90);
    EXPECT_EQ(PEdit->History().UndoCount(), 1u);
    PEdit->Undo1->trigger();
    processEvents();
    EXPECT_EQ(PEdit->Model().CommonValue(0x0A), before);
}

// A parameter the synthesizer reports changed is a step of its own: undo takes it back on the
// synthesizer too.
TEST_F(UndoWireTest, AParameterChangedOnTheSynthesizerIsAStepOfItsOwn) {
    const BYTE before = PEdit->EditBuffer.Common[9 + 0x0A];
    // The mask keeps the value in the seven bits a MIDI data byte can carry: 125 + 5 = 130 becomes
    // 2. The result differs from the old value in every case.
    const BYTE changed = BYTE((before + 5) & 0x7F);
    const Bytes message = param(0x00, 0x0A, changed);
    // Hands the message to the panel as if it had come in from the synthesizer.
    Form1->HandleSysEx(message.data(), message.size());
    processEvents();
    ASSERT_EQ(PEdit->EditBuffer.Common[9 + 0x0A], changed);
    ASSERT_EQ(PEdit->History().UndoCount(), 1u);
    PEdit->Undo1->trigger();
    processEvents();
    EXPECT_EQ(PEdit->EditBuffer.Common[9 + 0x0A], before);
    EXPECT_EQ(wire(7).size(), 7u) << "the earlier performance goes back to the synthesizer";
}

// The count would be lower if old steps were dropped before the thousandth or if two clicks were
// joined into one.
TEST_F(UndoWireTest, ThousandStepsAreKept) {
    auto& arp = child<SpeedButton>("SBArp");
    for (int i = 0; i < 1000; ++i) {
        arp.click();
        processEvents();
    }
    EXPECT_EQ(PEdit->History().UndoCount(), 1000u);
}

// The compare list and its picture; Swap sends the stored performance and back.
TEST_F(UndoWireTest, CompareListsTheChangesAgainstTheRememberedSnapshot) {
    PEdit->RememberCompare1->trigger();
    const BYTE rememberedArp = PEdit->Model().CommonValue(0x2D);
    child<SpeedButton>("SBArp").click();
    slowDrag(child<ScrollLever>("SBPitchRange"), {50});
    PEdit->Compare1->trigger();
    processEvents();
    TCompare* compare = PEdit->CompareWindow();
    ASSERT_TRUE(compare->isVisible());
    EXPECT_EQ(compare->CBSource->currentIndex(), TCompare::SourceRemembered);
    QTreeWidget* list = compare->LVDifferences;
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "Arpeggiator");
    EXPECT_EQ(list->topLevelItem(1)->text(1), "Pitch Range");
    EXPECT_EQ(list->topLevelItem(1)->text(2), "-14");
    EXPECT_EQ(list->topLevelItem(1)->text(3), "+2");

    QPixmap picture(compare->size());
    picture.fill(Qt::white);
    compare->render(&picture);
    const QString folder = QStringLiteral(LORIMBEL_PICTURE_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(picture.save(folder + "/compare.png"));

    wire(0);
    const cs1x::TPerformanceImage edited = PEdit->EditBuffer;
    compare->BSwap->click();
    processEvents();
    const auto stored = wire(7);
    ASSERT_EQ(stored.size(), 7u);
    // The common block as remembered, the controller block with the remembered pitch range.
    EXPECT_EQ(stored[0][9 + 0x2D], rememberedArp);
    EXPECT_EQ(stored[2][9 + 0x53 - 0x50], 66);
    EXPECT_TRUE(editor::SameData(PEdit->EditBuffer, edited)) << "the edit buffer is kept";
    EXPECT_EQ(compare->LPlaying->text(), "The CS1x plays the stored performance.");
    compare->close();
    processEvents();
    EXPECT_EQ(wire(7).size(), 7u) << "closed, the CS1x plays the edit buffer again";
    EXPECT_EQ(compare->LPlaying->text(), "The CS1x plays the edit buffer.");
}

TEST_F(UndoWireTest, TheCompareListFollowsTheEdits) {
    PEdit->RememberCompare1->trigger();
    PEdit->Compare1->trigger();
    processEvents();
    QTreeWidget* list = PEdit->CompareWindow()->LVDifferences;
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "No parameter differs.");
    slowDrag(child<ScrollLever>("SBPortaTime"), {90});
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "Porta Time");
    EXPECT_EQ(list->topLevelItem(0)->text(2), "90");
    // A buffer replaced from outside, too.
    cs1x::dataByte(PEdit->EditBuffer.layer(1), 0x12) = 0;
    replaced(4);
    processEvents();
    EXPECT_EQ(list->topLevelItemCount(), 2);
}

TEST_F(UndoWireTest, CompareWithAUserPerformance) {
    TForm1& panel = *Form1;
    panel.UserBank[9] = PEdit->EditBuffer;
    PEdit->Model().SetCommon(0x51, 20);
    PEdit->Compare1->trigger();
    TCompare* compare = PEdit->CompareWindow();
    compare->CBSource->setCurrentIndex(TCompare::SourceUser);
    compare->EUserNumber->setValue(10);
    processEvents();
    ASSERT_GE(compare->LVDifferences->topLevelItemCount(), 1);
    EXPECT_EQ(compare->LVDifferences->topLevelItem(0)->text(1), "Mod. Wheel LFO Pitch Mod");
    EXPECT_EQ(compare->LVDifferences->topLevelItem(0)->text(2), "20");
}

// Undo is on whatever the settings file says; the key is written as on for the copies of the
// program that still switch it.
class UndoSettingsTest : public testing_support::ProgramFixture {};

TEST_F(UndoSettingsTest, UndoIsOnWhateverTheSettingsSay) {
    dialogs.defaultAnswer = platform::ui::Answer::No;
    for (const char* file : {"[Settings]\nUndoHistory=0\n", "[Settings]\nUndoHistory=1\n", ""}) {
        SCOPED_TRACE(file);
        settings.write(file);
        startProgram();
        PEdit->History().Clear();
        PEdit->Model().SetCommon(0x56, BYTE(PEdit->Model().CommonValue(0x56) ^ 1));
        PEdit->History().EventDone();
        EXPECT_EQ(PEdit->History().UndoCount(), 1u) << "the edit is a step";
        EXPECT_TRUE(PEdit->Undo1->isEnabled());
        closeProgram();
        EXPECT_EQ(settings.read().readString("Settings", "UndoHistory", ""), "1");
    }
}

// Undo and redo against the virtual CS1x: its edit buffer follows byte for byte.
class UndoOnVirtualCS1xTest : public testing_support::EditorOnVirtualCS1xFixture {
protected:
    // Returns a copy, so a result kept by a test stays as it was while the synthesizer goes on
    // changing.
    sim::PerformanceData synthEdit() { return synthMemory().edit; }
    // Turns the editor's image, 319 bytes with the block headers, into the simulator's type, so
    // that both sides can be compared with ==.
    static sim::PerformanceData dataOf(const cs1x::TPerformanceImage& image) {
        return sim::PerformanceData::fromImage(
            std::span<const BYTE, 319>(reinterpret_cast<const BYTE*>(&image), 319));
    }
    // Searches below one page and not in the whole window, so a name needs to be unique only on
    // its page.
    template <typename T> T& on(QWidget* page, const char* name) {
        T* found = page->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
};

TEST_F(UndoOnVirtualCS1xTest, EditsOnSeveralPagesUndoneStepByStepGiveTheOriginalBytes) {
    PEdit->Model().LoadDefaults();
    ++RefreshSerial;
    PEdit->RequestRefresh(0);
    core::Core::current().SendCurrent();
    deliver();
    PEdit->History().Clear();
    const sim::PerformanceData original = synthEdit();
    ASSERT_EQ(original, dataOf(PEdit->EditBuffer));

    // Common page: a slider, the arpeggiator, the name.
    slowDrag(child<ScrollLever>("SBMWCutOff"), {70, 90});
    child<SpeedButton>("SBArp").click();
    processEvents();

    auto& name = child<ValueBox>("EName");
    name.setFocus();
    name.clear();
    QTest::keyClicks(&name, "Undo me");
    // Mixer page: a knob and a volume.
    PEdit->TabbedNotebook1->setCurrentIndex(1);
    processEvents();
    auto& reverb = on<TWheel>(PEdit->MixerPage, "WRev2");
    reverb.SetPosition(99);
    reverb.DoTrack();
    reverb.DoSelect();
    slowDrag(on<ScrollLever>(PEdit->MixerPage, "SBVol3"), {40});
    // Layer 2: a slider with all layers, then a reset of the layer.
    PEdit->TabbedNotebook1->setCurrentIndex(4);
    processEvents();
    on<SpeedButton>(PEdit->LayerPage, "BAllLayers").click();
    slowDrag(on<ScrollLever>(PEdit->LayerPage, "SBFilterResonance"), {100});
    on<SpeedButton>(PEdit->LayerPage, "BAllLayers").click();
    slowDrag(on<ScrollLever>(PEdit->LayerPage, "SBFilterCutoff"), {20});
    PEdit->ResetLayer1->trigger();
    processEvents();
    deliver();
    const sim::PerformanceData edited = synthEdit();
    ASSERT_EQ(edited, dataOf(PEdit->EditBuffer));
    ASSERT_NE(edited, original);
    const std::size_t steps = PEdit->History().UndoCount();

    EXPECT_EQ(steps, 9u);

    for (std::size_t i = 0; i < steps; ++i) {
        PEdit->Undo1->trigger();
        processEvents();
    }
    deliver();
    EXPECT_EQ(synthEdit(), original);
    EXPECT_EQ(dataOf(PEdit->EditBuffer), original);

    for (std::size_t i = 0; i < steps; ++i) {
        PEdit->Redo1->trigger();
        processEvents();
    }
    deliver();
    EXPECT_EQ(synthEdit(), edited);
    EXPECT_EQ(dataOf(PEdit->EditBuffer), edited);
}

TEST_F(UndoOnVirtualCS1xTest, AReceiveIsOneStepAndUndoingItSendsTheEarlierPerformance) {
    PEdit->Model().LoadDefaults();
    ++RefreshSerial;
    PEdit->RequestRefresh(0);
    core::Core::current().SendCurrent();
    deliver();
    PEdit->History().Clear();
    const sim::PerformanceData original = synthEdit();
    // The synthesizer's own edit: its edit buffer changes, then the editor receives it.
    backend->synth().withSimulator([](sim::Simulator& s) { s.memory().edit.layers[1][0x12] = 9; });
    ASSERT_TRUE(core::Core::current().ReceiveCurrent());
    ++RefreshSerial;
    PEdit->RequestRefresh(0);
    processEvents();
    EXPECT_EQ(PEdit->Model().LayerValue(2, 0x12), 9);
    EXPECT_EQ(PEdit->History().UndoCount(), 1u);

    PEdit->Undo1->trigger();
    processEvents();
    deliver();
    EXPECT_EQ(synthEdit(), original);
    PEdit->Redo1->trigger();
    processEvents();
    deliver();
    EXPECT_EQ(synthEdit().layers[1][0x12], 9);
}

} // namespace
