// The Mixer page's rules without widgets: linked Vari sends, take-over, pan, mute, the solo
// with its volumes and the performance volume with its mute.

#include "cs1x/params/MixerRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<BYTE>;
using editor::PerformanceEditor;
namespace mixer = editor::mixer;

// Calls the mixer rules directly on a PerformanceEditor and compares the raw messages they emit
// with expected ones built here. The fixture loads defaults, clears the Vari sends and routes
// edit.Send into a list, so a test can check a rule by its messages, its return value and the
// buffer. Messages gather over a test, so the list is cleared where one step is to be looked at
// alone. The volume rules take slider positions, which run against the volume: volume = 127 -
// position, so 27 means 100.
Bytes layerParam(int layer, BYTE address, BYTE value) {
    return {0xF0, 0x43, 0x10, 0x4B, 0x60, BYTE(layer), address, value, 0xF7};
}
Bytes commonParam(BYTE address, BYTE value) {
    return {0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, address, value, 0xF7};
}

class MixerRules : public ::testing::Test {
protected:
    void SetUp() override {
        edit.LoadDefaults();
        edit.SendWhileScrollingRef = &SendWhileScrolling;
        for (int layer = 1; layer <= 4; ++layer)
            setVari(layer, false);
        edit.Send = [this](std::span<const BYTE> m) { sent.emplace_back(m.begin(), m.end()); };
    }

    void setLayerByte(int layer, BYTE address, BYTE value) {
        reinterpret_cast<BYTE*>(&edit.EditBuffer)[*editor::LayerOffset(layer, address)] = value;
    }
    void setVari(int layer, bool on) { setLayerByte(layer, mixer::VariSendAddress, on ? 127 : 0); }

    PerformanceEditor edit;
    std::vector<Bytes> sent;
    bool SendWhileScrolling = false;
};

TEST(MixerPanText, CentreLeftAndRight) {
    // The text is the distance from 64: 1 gives 64 - 1 = 63 to the left, 127 gives 63 to the
    // right, and the centre is a C with a leading blank.
    const std::pair<int, const char*> rows[] = {
        {1, "L63"}, {63, "L1"}, {64, " C"}, {65, "R1"}, {127, "R63"}};
    for (const auto& [value, text] : rows)
        EXPECT_EQ(mixer::PanText(value), text) << value;
}

TEST_F(MixerRules, OnlyVariLayersShareTheirSendsInLayerOrder) {
    setVari(1, true);
    setVari(3, true);
    setVari(4, true);
    EXPECT_EQ(mixer::LinkedLayers(edit, 3), (std::vector<int>{1, 4}));
    EXPECT_TRUE(mixer::LinkedLayers(edit, 2).empty()) << "layer 2 is no Vari layer";
    // The layer that was moved goes first, then its linked layers in ascending order.
    mixer::SendEffectSend(edit, 3, mixer::ReverbSendAddress, 90);
    EXPECT_EQ(sent, (std::vector<Bytes>{layerParam(3, 0x0E, 90), layerParam(1, 0x0E, 90),
                                        layerParam(4, 0x0E, 90)}));
    EXPECT_EQ(edit.LayerValue(2, 0x0E), 40) << "layer 2 keeps its default";
    EXPECT_EQ(edit.LayerValue(4, 0x0E), 90);
}

TEST_F(MixerRules, VariClickTakesOverFromTheHighestOtherVariLayer) {
    struct Row {
        std::vector<int> vari;
        int clicked;
        int source;
        BYTE sent;
    };
    // A source of 0 means there is nothing to take over: either no other Vari layer is on, or the
    // click switches the layer off. With 3 and 4 on, a click on 2 picks 4, not the nearer 3.
    const Row rows[] = {
        {{3, 4}, 2, 4, 127}, {{1}, 4, 1, 127},     {{}, 1, 0, 127},
        {{2, 4}, 4, 0, 0},   {{1, 2, 3}, 2, 0, 0},
    };
    for (const Row& row : rows) {
        for (int layer = 1; layer <= 4; ++layer)
            setVari(layer, false);
        for (int layer : row.vari)
            setVari(layer, true);
        sent.clear();
        EXPECT_EQ(mixer::VariClick(edit, row.clicked), row.source) << row.clicked;
        EXPECT_EQ(sent, (std::vector<Bytes>{layerParam(row.clicked, 0x0F, row.sent)}));
    }
}

TEST_F(MixerRules, RandSwitchesBetweenRandomAndTheKnobsPosition) {
    setLayerByte(2, mixer::PanAddress, 30);
    EXPECT_TRUE(mixer::PanRandClick(edit, 2, 30));
    // The first click wrote 0 over the 30 in the buffer, so the position has to come back from the
    // argument.
    EXPECT_FALSE(mixer::PanRandClick(edit, 2, 30));
    EXPECT_EQ(sent, (std::vector<Bytes>{layerParam(2, 0x0A, 0), layerParam(2, 0x0A, 30)}));
}

TEST_F(MixerRules, MuteTogglesTheLayerSwitch) {
    setLayerByte(3, mixer::LayerSwitchAddress, 1);
    EXPECT_TRUE(mixer::MuteClick(edit, 3));
    EXPECT_FALSE(mixer::MuteClick(edit, 3));
    EXPECT_EQ(sent, (std::vector<Bytes>{layerParam(3, 0x16, 0), layerParam(3, 0x16, 1)}));
}

TEST_F(MixerRules, SoloOfAnotherLayerRestoresTheNewOneFirst) {
    const mixer::VolumePositions positions{27, 17, 7, 0};
    // The return value is the layer whose solo ended, 0 if there was none. Layer 2 still plays at
    // its own volume, so only the other three get a message.
    EXPECT_EQ(mixer::SoloClick(edit, 2, positions), 0);
    EXPECT_EQ(sent, (std::vector<Bytes>{layerParam(1, 0x07, 0), layerParam(3, 0x07, 0),
                                        layerParam(4, 0x07, 0)}));
    sent.clear();
    EXPECT_EQ(mixer::SoloClick(edit, 4, positions), 2) << "layer 2's button goes up";
    EXPECT_EQ(edit.SoloLayer, 4);
    EXPECT_EQ(sent, (std::vector<Bytes>{layerParam(4, 0x07, 127), layerParam(1, 0x07, 0),
                                        layerParam(2, 0x07, 0), layerParam(3, 0x07, 0)}));
    sent.clear();
    // Ending the solo writes back 127 - 27 = 100, 127 - 17 = 110 and 127 - 7 = 120; layer 4
    // already plays at its volume and gets no message.
    EXPECT_EQ(mixer::SoloClick(edit, 4, positions), 4);
    EXPECT_EQ(edit.SoloLayer, 0);
    EXPECT_EQ(sent, (std::vector<Bytes>{layerParam(1, 0x07, 100), layerParam(2, 0x07, 110),
                                        layerParam(3, 0x07, 120)}));
    EXPECT_EQ(edit.LayerValue(2, 0x07), 110) << "the buffer holds the restored volume";
}

TEST_F(MixerRules, VolumeStepsOfOtherLayersWaitDuringASolo) {
    edit.SoloLayer = 3;
    mixer::VolumeScroll(edit, 1, 47, true);
    mixer::VolumeReset(edit, 1);
    EXPECT_TRUE(sent.empty());
    mixer::VolumeScroll(edit, 3, 47, false);
    EXPECT_TRUE(sent.empty()) << "a step inside the action waits for its end";
    mixer::VolumeScroll(edit, 3, 47, true);
    EXPECT_EQ(sent, (std::vector<Bytes>{layerParam(3, 0x07, 80)}));
}

TEST_F(MixerRules, LayerPageSoloKeepsItsLayerAndAllLayers) {
    edit.CurrentLayer = 2;
    edit.AllLayers = true;
    const mixer::VolumePositions positions{27, 27, 27, 27};
    // Unlike SoloClick, this sends the solo layer's own volume even when no other solo came
    // before.
    EXPECT_EQ(mixer::LayerSoloClick(edit, positions), 0);
    EXPECT_EQ(sent.size(), 4u) << "own volume first, then three silenced, one message each";
    EXPECT_EQ(sent[0], layerParam(2, 0x07, 100));
    EXPECT_EQ(edit.CurrentLayer, 2);
    EXPECT_TRUE(edit.AllLayers);
    EXPECT_EQ(mixer::LayerSoloClick(edit, positions), 2);
    EXPECT_EQ(edit.SoloLayer, 0);
}

TEST_F(MixerRules, CommonMuteSendsZeroAndWritesTheSlidersVolumeBack) {
    mixer::CommonMuteClick(edit, 27);
    EXPECT_TRUE(edit.CommonMuted);
    EXPECT_EQ(edit.CommonValue(0x09), 0);
    mixer::CommonVolumeScroll(edit, 7, true);
    mixer::CommonVolumeReset(edit);
    // Unmuting takes the slider's position at this click, hence 127 - 7 = 120 and not the 100 from
    // before the mute.
    mixer::CommonMuteClick(edit, 7);
    EXPECT_FALSE(edit.CommonMuted);
    EXPECT_EQ(sent, (std::vector<Bytes>{commonParam(0x09, 0), commonParam(0x09, 120)}));
    EXPECT_EQ(edit.CommonValue(0x09), 120);
}

} // namespace
