// The editor's Mixer page in the running program: the knobs, buttons and sliders of the four
// layers and the Common group, and what each user action puts on the wire.

#include "windows/editor/TPEdit.h"

#include "controls/TWheel.h"
#include "cs1x/params/MixerRules.h"
#include "editor/EditorWindowFixture.h"
#include "platform/ui/ScrollLever.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/ValueBox.h"
#include "shell/ControlPanelSupport.h"

#include <QDir>
#include <QGroupBox>
#include <QTabBar>

#include <set>
#include <string>

namespace {

using testing_support::Bytes;

// Operates the Mixer page's widgets as a user would and checks three things against each other:
// the messages on the wire, what the other widgets show and what EditBuffer holds. SetUp brings
// the page to a known performance and empties the record of sent messages. After that each wire()
// result is compared with just the messages since the call before it, so the calls have to keep
// step with the clicks, and wire(0) checks that nothing went out. Bytes written straight into the
// buffer reach the widgets only through a refresh or a change of tab.
Bytes layerParam(int layer, BYTE address, BYTE value) {
    return {0xF0, 0x43, 0x10, 0x4B, 0x60, BYTE(layer), address, value, 0xF7};
}
Bytes commonParam(BYTE address, BYTE value) {
    return {0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, address, value, 0xF7};
}

class MixerWireTest : public testing_support::EditorWindowFixture {
protected:
    void SetUp() override {
        EditorWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        PEdit->TabbedNotebook1->setCurrentIndex(1);
        // A known performance: default layers, all playing, no Vari layer.
        PEdit->Model().LoadDefaults();
        for (int layer = 1; layer <= 4; ++layer) {
            setLayerByte(layer, editor::mixer::VariSendAddress, 0);
            setLayerByte(layer, editor::mixer::LayerSwitchAddress, 1);
        }
        redraw();
        loopback->clearSent();
    }
    // The buffer was replaced in full: the page draws it again.
    static void redraw() {
        ++RefreshSerial;
        PEdit->RequestRefresh(0);
        settle();
    }
    static void setLayerByte(int layer, BYTE address, BYTE value) {
        reinterpret_cast<BYTE*>(&PEdit->EditBuffer)[*editor::LayerOffset(layer, address)] = value;
    }

    // T may be a base class of the widget: the tag test looks up knobs, boxes, buttons and sliders
    // alike as QWidget.
    template <typename T> T& child(const std::string& name) {
        T* found = PEdit->MixerPage->findChild<T*>(QString::fromStdString(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    TWheel& knob(const char* kind, int layer) {
        return child<TWheel>(kind + std::to_string(layer));
    }
    ValueBox& box(const char* kind, int layer) {
        return child<ValueBox>(kind + std::to_string(layer));
    }
    SpeedButton& button(const char* kind, int layer) {
        return child<SpeedButton>(kind + std::to_string(layer));
    }

    // The user drags the knob through `positions` and lets go, as the knob reports it.
    static void turn(TWheel& wheel, std::initializer_list<int> positions) {
        for (int p : positions) {
            // DoTrack carries no position, so the wheel has to stand at the new one before the
            // step is reported.
            wheel.SetPosition(p);
            wheel.DoTrack();
        }
        // One release for the whole turn: with SendWhileScrolling off, this is the step that puts
        // the last position on the wire.
        wheel.DoSelect();
    }
};

TEST_F(MixerWireTest, ReverbOfAVariLayerMovesTheOtherVariLayersAndSendsAtRelease) {
    setLayerByte(1, editor::mixer::VariSendAddress, 127);
    setLayerByte(3, editor::mixer::VariSendAddress, 127);
    redraw();
    EXPECT_TRUE(button("BVari", 1).isDown());
    EXPECT_FALSE(button("BVari", 2).isDown());
    auto& wheel = knob("WRev", 1);
    for (int p : {60, 75, 90}) {
        wheel.SetPosition(p);
        wheel.DoTrack();
    }
    EXPECT_EQ(knob("WRev", 3).Position(), 90);
    EXPECT_EQ(box("ERev", 3).text(), "90");
    EXPECT_EQ(box("ERev", 1).text(), "90");
    EXPECT_TRUE(wire(0).empty()) << "nothing while the knob is held";
    wheel.DoSelect();
    EXPECT_EQ(wire(2), (std::vector<Bytes>{layerParam(1, 0x0E, 90), layerParam(3, 0x0E, 90)}));
    EXPECT_EQ(knob("WRev", 2).Position(), 40);
    EXPECT_EQ(box("ERev", 2).text(), "40");
    EXPECT_EQ(PEdit->Model().LayerValue(2, 0x0E), 40);
    EXPECT_EQ(PEdit->Model().LayerValue(3, 0x0E), 90);

    // With SendWhileScrolling every movement goes out, for both layers; the release is a
    // step of its own and goes out too.
    SendWhileScrolling = true;
    turn(knob("WCho", 3), {10, 11});
    EXPECT_EQ(wire(6), (std::vector<Bytes>{layerParam(3, 0x0D, 10), layerParam(1, 0x0D, 10),
                                           layerParam(3, 0x0D, 11), layerParam(1, 0x0D, 11),
                                           layerParam(3, 0x0D, 11), layerParam(1, 0x0D, 11)}));
    EXPECT_EQ(knob("WCho", 1).Position(), 11);
}

TEST_F(MixerWireTest, VariOnTakesOverTheSendsOfTheHighestOtherVariLayer) {
    for (int layer : {3, 4})
        setLayerByte(layer, editor::mixer::VariSendAddress, 127);
    setLayerByte(3, editor::mixer::ChorusSendAddress, 5);
    setLayerByte(3, editor::mixer::ReverbSendAddress, 10);
    setLayerByte(4, editor::mixer::ChorusSendAddress, 20);
    setLayerByte(4, editor::mixer::ReverbSendAddress, 70);
    redraw();
    QTest::mouseClick(&button("BVari", 2), Qt::LeftButton);
    EXPECT_EQ(wire(7), (std::vector<Bytes>{layerParam(2, 0x0F, 127), layerParam(4, 0x0D, 20),
                                           layerParam(2, 0x0D, 20), layerParam(3, 0x0D, 20),
                                           layerParam(4, 0x0E, 70), layerParam(2, 0x0E, 70),
                                           layerParam(3, 0x0E, 70)}));
    EXPECT_TRUE(button("BVari", 2).isDown());
    for (int layer : {2, 3}) {
        EXPECT_EQ(knob("WCho", layer).Position(), 20) << layer;
        EXPECT_EQ(box("ERev", layer).text(), "70") << layer;
        EXPECT_EQ(PEdit->Model().LayerValue(layer, 0x0E), 70) << layer;
    }
    EXPECT_EQ(knob("WRev", 1).Position(), 40) << "layer 1 is no Vari layer";

    // Off again: only the variation send.
    QTest::mouseClick(&button("BVari", 2), Qt::LeftButton);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{layerParam(2, 0x0F, 0)}));
    EXPECT_FALSE(button("BVari", 2).isDown());
}

TEST_F(MixerWireTest, VariOnWithNoOtherVariLayerSendsOnlyTheVariationSend) {
    QTest::mouseClick(&button("BVari", 1), Qt::LeftButton);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{layerParam(1, 0x0F, 127)}));
    // A take-over would follow the variation send, so the wire is looked at once more for late
    // messages.
    EXPECT_TRUE(wire(0).empty());
}

TEST_F(MixerWireTest, SoloOfLayerTwoThenFourRestoresFourFirstAndSilencesTheRest) {
    QTest::mouseClick(&button("BSolo", 2), Qt::LeftButton);
    EXPECT_EQ(wire(3), (std::vector<Bytes>{layerParam(1, 0x07, 0), layerParam(3, 0x07, 0),
                                           layerParam(4, 0x07, 0)}));
    EXPECT_TRUE(button("BSolo", 2).isDown());
    QTest::mouseClick(&button("BSolo", 4), Qt::LeftButton);
    EXPECT_EQ(wire(4), (std::vector<Bytes>{layerParam(4, 0x07, 100), layerParam(1, 0x07, 0),
                                           layerParam(2, 0x07, 0), layerParam(3, 0x07, 0)}));
    EXPECT_FALSE(button("BSolo", 2).isDown());
    EXPECT_TRUE(button("BSolo", 4).isDown());
    EXPECT_EQ(PEdit->SoloLayer, 4);
    EXPECT_EQ(PEdit->Model().LayerValue(2, 0x07), 0) << "the silenced volume is in the buffer";
}

TEST_F(MixerWireTest, AVolumeMovedDuringAnotherLayersSoloGoesOutWhenTheSoloEnds) {
    QTest::mouseClick(&button("BSolo", 3), Qt::LeftButton);
    EXPECT_EQ(wire(3).size(), 3u);
    auto& volume = child<ScrollLever>("SBVol1");
    // Slider positions run against the volume, so 47 shows as 127 - 47 = 80. The slider and its
    // box follow the user although layer 1 is silent.
    drag(volume, {30, 40, 47});
    EXPECT_EQ(box("EVol", 1).text(), "80");
    // The reset puts the slider of layer 2 on its default position 27, volume 100, and is held
    // back like the drag.
    QTest::mouseDClick(&box("EVol", 2), Qt::LeftButton);
    EXPECT_TRUE(wire(0).empty()) << "layer 3 plays alone";
    EXPECT_EQ(child<ScrollLever>("SBVol2").value(), 27);
    drag(child<ScrollLever>("SBVol3"), {17});
    EXPECT_EQ(wire(1), (std::vector<Bytes>{layerParam(3, 0x07, 110)})) << "the solo layer sends";
    QTest::mouseClick(&button("BSolo", 3), Qt::LeftButton);
    // The end of the solo sends what the sliders say now: 80 from the drag of layer 1, 100 for
    // layers 2 and 4. Layer 3 sent its 110 during the solo and is left out.
    EXPECT_EQ(wire(3), (std::vector<Bytes>{layerParam(1, 0x07, 80), layerParam(2, 0x07, 100),
                                           layerParam(4, 0x07, 100)}));
    EXPECT_EQ(PEdit->SoloLayer, 0);
    EXPECT_FALSE(button("BSolo", 3).isDown());
    // Without a solo the slider sends at release.
    drag(volume, {0});
    EXPECT_EQ(wire(1), (std::vector<Bytes>{layerParam(1, 0x07, 127)}));
}

TEST_F(MixerWireTest, PanTextsAndTheirMessages) {
    auto& wheel = knob("WPan", 2);
    const std::pair<int, const char*> rows[] = {{1, "L63"}, {64, " C"}, {127, "R63"}, {40, "L24"}};
    for (const auto& [value, text] : rows) {
        // The message carries the knob's value unchanged, while the box shows its distance from
        // 64: 40 is sent as 40 and shown as 64 - 40 = L24.
        turn(wheel, {value});
        EXPECT_EQ(box("EPan", 2).text(), text) << value;
        EXPECT_EQ(wire(1), (std::vector<Bytes>{layerParam(2, 0x0A, BYTE(value))}));
    }
    EXPECT_EQ(wheel.PositionMin(), 1) << "0 is the random pan, reached by Rand only";
    // Double-click: back to the centre at once.
    QTest::mouseDClick(&box("EPan", 2), Qt::LeftButton);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{layerParam(2, 0x0A, 64)}));
    EXPECT_EQ(box("EPan", 2).text(), " C");
    EXPECT_EQ(wheel.Position(), 64);
}

TEST_F(MixerWireTest, RandomPanDisablesTheKnobAndRandBringsThePositionBack) {
    // A pan of 0 stands for random and lies below the knob's minimum of 1, so the page shows it by
    // the pressed button and the disabled knob and box.
    setLayerByte(1, editor::mixer::PanAddress, 0);
    setLayerByte(4, editor::mixer::PanAddress, 90);
    redraw();
    EXPECT_TRUE(button("BPanRand", 1).isDown());
    EXPECT_FALSE(knob("WPan", 1).isEnabled());
    EXPECT_FALSE(box("EPan", 1).isEnabled());
    EXPECT_TRUE(wire(0).empty()) << "a redraw sends nothing";
    QTest::mouseClick(&button("BPanRand", 4), Qt::LeftButton);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{layerParam(4, 0x0A, 0)}));
    EXPECT_FALSE(knob("WPan", 4).isEnabled());
    QTest::mouseClick(&button("BPanRand", 4), Qt::LeftButton);
    // The buffer held 0 while the pan was random, yet the 90 returns: the disabled knob kept its
    // position. The box then reads 90 - 64 = R26.
    EXPECT_EQ(wire(1), (std::vector<Bytes>{layerParam(4, 0x0A, 90)}));
    EXPECT_TRUE(knob("WPan", 4).isEnabled());
    EXPECT_FALSE(button("BPanRand", 4).isDown());
    EXPECT_EQ(box("EPan", 4).text(), "R26");
}

TEST_F(MixerWireTest, MuteTogglesTheLayerSwitchAndTheMixerTabShowsTheSwitches) {
    QTest::mouseClick(&button("BMute", 3), Qt::LeftButton);
    // The button is the reverse of the layer switch: pressed sends 0, released sends 1.
    EXPECT_EQ(wire(1), (std::vector<Bytes>{layerParam(3, 0x16, 0)}));
    EXPECT_TRUE(button("BMute", 3).isDown());
    QTest::mouseClick(&button("BMute", 3), Qt::LeftButton);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{layerParam(3, 0x16, 1)}));
    EXPECT_FALSE(button("BMute", 3).isDown());
    // The switch changed elsewhere (the Layer page): choosing the Mixer tab shows it.
    setLayerByte(2, editor::mixer::LayerSwitchAddress, 0);
    // The Mixer tab is already chosen, and choosing it again would report no change; going through
    // tab 0 makes it a real change.
    PEdit->TabbedNotebook1->setCurrentIndex(0);
    PEdit->TabbedNotebook1->setCurrentIndex(1);
    EXPECT_TRUE(button("BMute", 2).isDown());
    EXPECT_TRUE(wire(0).empty());
}

TEST_F(MixerWireTest, CommonMuteAndVolumeAndTheRedrawThatClearsThem) {
    auto& volume = child<ScrollLever>("SBCommonVol");
    EXPECT_EQ(child<ValueBox>("ECommonVol").text(), "100");
    QTest::mouseClick(&child<SpeedButton>("BCommonMute"), Qt::LeftButton);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{commonParam(0x09, 0)}));
    EXPECT_TRUE(child<SpeedButton>("BCommonMute").isDown());
    // While muted, the slider and the double-click on the box still work but send nothing, so the
    // synthesizer stays at 0.
    drag(volume, {10, 17});
    QTest::mouseDClick(&child<ValueBox>("ECommonVol"), Qt::LeftButton);
    EXPECT_TRUE(wire(0).empty()) << "muted";
    drag(volume, {7});
    EXPECT_EQ(child<ValueBox>("ECommonVol").text(), "120");
    QTest::mouseClick(&child<SpeedButton>("BCommonMute"), Qt::LeftButton);
    // Unmuting sends the volume the slider reached in the meantime, 127 - 7 = 120, not the 100
    // from before the mute.
    EXPECT_EQ(wire(1), (std::vector<Bytes>{commonParam(0x09, 120)}));
    drag(volume, {27});
    EXPECT_EQ(wire(1), (std::vector<Bytes>{commonParam(0x09, 100)}));

    // A redraw ends the mute and the solo without sending a volume.
    QTest::mouseClick(&child<SpeedButton>("BCommonMute"), Qt::LeftButton);
    QTest::mouseClick(&button("BSolo", 1), Qt::LeftButton);
    // One message is the common mute, the other three silence layers 2 to 4.
    EXPECT_EQ(wire(4).size(), 4u);
    // A partial refresh is enough to end both states; it takes no full redraw with a new
    // RefreshSerial.
    PEdit->RequestRefresh(4);
    settle();
    EXPECT_FALSE(PEdit->CommonMuted);
    EXPECT_EQ(PEdit->SoloLayer, 0);
    EXPECT_FALSE(child<SpeedButton>("BCommonMute").isDown());
    EXPECT_FALSE(button("BSolo", 1).isDown());
    EXPECT_TRUE(wire(0).empty());
    // The mute wrote 0 into the buffer and the refresh does not bring the old volume back, so the
    // slider goes to 127 - 0 = 127.
    EXPECT_EQ(volume.value(), 127) << "the slider shows the muted volume the buffer holds";
}

// A window brought back from the task bar is not shown anew: the solo, the common mute and a
// knob set being recorded go on, and the muted layers' sliders keep their real volumes.
TEST_F(MixerWireTest, RestoringTheMinimizedEditorRedrawsNothing) {
    QTest::mouseClick(&button("BSolo", 3), Qt::LeftButton);
    QTest::mouseClick(&child<SpeedButton>("BCommonMute"), Qt::LeftButton);
    EXPECT_EQ(wire(4).size(), 4u);
    std::vector<int> volumes;
    for (int layer = 1; layer <= 4; ++layer)
        volumes.push_back(child<ScrollLever>("SBVol" + std::to_string(layer)).value());
    const int fullRefreshes = PEdit->FullRefreshCount();

    PEdit->showMinimized();
    settle();
    PEdit->showNormal();
    settle();
    EXPECT_EQ(PEdit->FullRefreshCount(), fullRefreshes) << "no full refresh";
    EXPECT_EQ(PEdit->SoloLayer, 3);
    EXPECT_TRUE(PEdit->CommonMuted);
    EXPECT_TRUE(button("BSolo", 3).isDown());
    EXPECT_TRUE(child<SpeedButton>("BCommonMute").isDown());
    for (int layer = 1; layer <= 4; ++layer)
        EXPECT_EQ(child<ScrollLever>("SBVol" + std::to_string(layer)).value(),
                  volumes[std::size_t(layer - 1)])
            << layer;
    EXPECT_TRUE(wire(0).empty());

    // A knob set being recorded goes on as well.
    PEdit->TabbedNotebook1->setCurrentIndex(2);
    QTest::mouseClick(PEdit->BEditScene1, Qt::LeftButton);
    ASSERT_EQ(PEdit->KnobEditMode, 1);
    wire(6);
    PEdit->showMinimized();
    settle();
    PEdit->showNormal();
    settle();
    EXPECT_EQ(PEdit->KnobEditMode, 1);
    EXPECT_TRUE(PEdit->BEditScene1->isDown());
    EXPECT_TRUE(wire(0).empty());

    // Shown anew after it was closed, it redraws in full.
    const int before = PEdit->FullRefreshCount();
    PEdit->hide();
    PEdit->show();
    settle();
    EXPECT_EQ(PEdit->FullRefreshCount(), before + 1);
}

TEST_F(MixerWireTest, ChorusToReverbSendsAtReleaseAndItsBoxResetsIt) {
    auto& wheel = child<TWheel>("WChoToRev");
    EXPECT_EQ(wheel.toolTip(), "Send Chorus to Reverb");
    for (int p : {20, 33}) {
        wheel.SetPosition(p);
        wheel.DoTrack();
    }
    // The box follows each tracked step at once, while the message waits for DoSelect and then
    // carries only the last value, 33.
    EXPECT_EQ(child<ValueBox>("EChoToRev").text(), "33");
    EXPECT_TRUE(wire(0).empty());
    wheel.DoSelect();
    EXPECT_EQ(wire(1), (std::vector<Bytes>{commonParam(0x44, 33)}));
    QTest::mouseDClick(&child<ValueBox>("EChoToRev"), Qt::LeftButton);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{commonParam(0x44, 0)}));
    EXPECT_EQ(child<ValueBox>("EChoToRev").text(), "0");
}

TEST_F(MixerWireTest, DoubleClickOnTheReverbBoxSendsTheDefaultToTheLinkedLayers) {
    for (int layer : {2, 4}) {
        setLayerByte(layer, editor::mixer::VariSendAddress, 127);
        // 99 differs from the default 40, so the reset is visible on the linked layer too.
        setLayerByte(layer, editor::mixer::ReverbSendAddress, 99);
    }
    redraw();
    QTest::mouseDClick(&box("ERev", 4), Qt::LeftButton);
    // Layer 4 comes before layer 2 because the layer whose box was clicked leads, not the lowest
    // one.
    EXPECT_EQ(wire(2), (std::vector<Bytes>{layerParam(4, 0x0E, 40), layerParam(2, 0x0E, 40)}));
    EXPECT_EQ(knob("WRev", 2).Position(), 40);
    // Layer 1 is no Vari layer, so its chorus send goes back to the default 0 in a single message.
    QTest::mouseDClick(&box("ECho", 1), Qt::LeftButton);
    EXPECT_EQ(wire(1), (std::vector<Bytes>{layerParam(1, 0x0D, 0)}));
}

TEST_F(MixerWireTest, PartialRedrawsShowTheReplacedBlocks) {
    auto* buffer = reinterpret_cast<BYTE*>(&PEdit->EditBuffer);
    buffer[*editor::CommonOffset(editor::mixer::ChorusToReverbAddress)] = 55;
    buffer[*editor::CommonOffset(editor::mixer::PerformanceVolumeAddress)] = 80;
    PEdit->RequestRefresh(2); // effect block replaced
    settle();
    EXPECT_EQ(child<TWheel>("WChoToRev").Position(), 55);
    EXPECT_EQ(child<ValueBox>("EChoToRev").text(), "55");
    // The refresh of the effect block also redraws the performance volume: 80 puts the slider at
    // 127 - 80 = 47.
    EXPECT_EQ(child<ScrollLever>("SBCommonVol").value(), 47);
    EXPECT_EQ(child<ValueBox>("ECommonVol").text(), "80");
    setLayerByte(3, editor::mixer::ReverbSendAddress, 12);
    setLayerByte(3, editor::mixer::ChorusSendAddress, 7);
    setLayerByte(3, editor::mixer::VolumeAddress, 64);
    // 1 instead of the 127 a click would send: the button has to light for a small variation send
    // as well.
    setLayerByte(3, editor::mixer::VariSendAddress, 1);
    setLayerByte(3, editor::mixer::LayerSwitchAddress, 0);
    PEdit->RequestRefresh(6); // layer 3 replaced
    settle();
    EXPECT_EQ(knob("WRev", 3).Position(), 12);
    EXPECT_EQ(box("ERev", 3).text(), "12");
    EXPECT_EQ(knob("WCho", 3).Position(), 7);
    EXPECT_EQ(box("ECho", 3).text(), "7");
    EXPECT_TRUE(button("BVari", 3).isDown()) << "any send but 0 is a Vari layer";
    EXPECT_TRUE(button("BMute", 3).isDown());
    // Volume 64 puts the slider at 127 - 64 = 63, while the box shows the volume itself.
    EXPECT_EQ(child<ScrollLever>("SBVol3").value(), 63);
    EXPECT_EQ(box("EVol", 3).text(), "64");
    EXPECT_TRUE(wire(0).empty()) << "a redraw sends nothing";
}

TEST_F(MixerWireTest, EveryControlCarriesItsLayerAsTag) {
    // Twelve kinds on four layers make 48 controls. A control without the property would read as
    // 0, which matches no layer.
    for (int layer = 1; layer <= 4; ++layer)
        for (const char* kind : {"WRev", "ERev", "WCho", "ECho", "BVari", "WPan", "EPan",
                                 "BPanRand", "BSolo", "BMute", "SBVol", "EVol"})
            EXPECT_EQ(child<QWidget>(kind + std::to_string(layer)).property("Tag").toInt(), layer)
                << kind << layer;
    EXPECT_EQ(child<QGroupBox>("GBCommon").title(), "Common");
    EXPECT_EQ(box("EVol", 1).maxLength(), 3);
    EXPECT_TRUE(box("EVol", 1).isReadOnly());
}

TEST_F(MixerWireTest, PicturesOfTheMixerPage) {
    // The three bytes give the picture a Vari layer, a random pan with its disabled knob and a
    // muted layer; redraw() has to follow, or the picture would still show the plain defaults.
    setLayerByte(2, editor::mixer::VariSendAddress, 127);
    setLayerByte(3, editor::mixer::PanAddress, 0);
    setLayerByte(4, editor::mixer::LayerSwitchAddress, 0);
    redraw();
    // Not blank: the page's controls leave many colours in the picture.
    for (qreal ratio : {1.0, 2.0})
        EXPECT_GT(coloursIn(savePicture("editor-mixer", ratio), 3), 8u);
}

} // namespace
