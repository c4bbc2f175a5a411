#include "cs1x/params/MixerRules.h"

#include <algorithm>

namespace editor::mixer {

namespace {

constexpr int LayerCount = 4;

BYTE volumeOf(const VolumePositions& positions, int layer) {
    return BYTE(std::clamp(VolumeOfPosition(positions.at(std::size_t(layer - 1))), 0, 127));
}

void restoreVolume(PerformanceEditor& editor, int layer, const VolumePositions& positions) {
    SetLayerOf(editor, layer, VolumeAddress, volumeOf(positions, layer));
}

// Silences or restores every layer but `except`, in layer order.
void silenceOthers(PerformanceEditor& editor, int except) {
    for (int other = 1; other <= LayerCount; ++other)
        if (other != except)
            SetLayerOf(editor, other, VolumeAddress, 0);
}

void restoreOthers(PerformanceEditor& editor, int except, const VolumePositions& positions) {
    for (int other = 1; other <= LayerCount; ++other)
        if (other != except)
            restoreVolume(editor, other, positions);
}

} // namespace

std::string PanText(int value) {
    if (value == PanCentre)
        return " C";
    return value < PanCentre ? "L" + std::to_string(PanCentre - value)
                             : "R" + std::to_string(value - PanCentre);
}

bool IsVari(const PerformanceEditor& editor, int layer) {
    return editor.LayerValue(layer, VariSendAddress) != 0;
}

std::vector<int> LinkedLayers(const PerformanceEditor& editor, int layer) {
    std::vector<int> linked;
    if (!IsVari(editor, layer))
        return linked;
    for (int other = 1; other <= LayerCount; ++other)
        if (other != layer && IsVari(editor, other))
            linked.push_back(other);
    return linked;
}

void SetLayerOf(PerformanceEditor& editor, int layer, BYTE address, BYTE value) {
    editor.CurrentLayer = BYTE(layer);
    editor.SetLayer(address, value);
}

void SendEffectSend(PerformanceEditor& editor, int layer, BYTE address, BYTE value) {
    // The linked layers are found before the first send; the send never changes them anyway.
    const std::vector<int> linked = LinkedLayers(editor, layer);
    SetLayerOf(editor, layer, address, value);
    for (int other : linked)
        SetLayerOf(editor, other, address, value);
}

int VariClick(PerformanceEditor& editor, int layer) {
    if (IsVari(editor, layer)) {
        SetLayerOf(editor, layer, VariSendAddress, 0);
        return 0;
    }
    SetLayerOf(editor, layer, VariSendAddress, VariOn);
    for (int other = LayerCount; other >= 1; --other)
        if (other != layer && IsVari(editor, other))
            return other;
    return 0;
}

bool PanRandClick(PerformanceEditor& editor, int layer, int knobPosition) {
    if (editor.LayerValue(layer, PanAddress) != PanRandom) {
        SetLayerOf(editor, layer, PanAddress, PanRandom);
        return true;
    }
    SetLayerOf(editor, layer, PanAddress, BYTE(std::clamp(knobPosition, 1, 127)));
    return false;
}

bool MuteClick(PerformanceEditor& editor, int layer) {
    const bool playing = editor.LayerValue(layer, LayerSwitchAddress) != 0;
    SetLayerOf(editor, layer, LayerSwitchAddress, playing ? 0 : 1);
    return playing;
}

bool VolumeMaySend(const PerformanceEditor& editor, int layer) {
    return editor.SoloLayer == 0 || editor.SoloLayer == layer;
}

void VolumeScroll(PerformanceEditor& editor, int layer, int position, bool endOfScroll) {
    if (editor.SendsScrollStep(endOfScroll) && VolumeMaySend(editor, layer))
        SetLayerOf(editor, layer, VolumeAddress,
                   BYTE(std::clamp(VolumeOfPosition(position), 0, 127)));
}

void VolumeReset(PerformanceEditor& editor, int layer) {
    if (VolumeMaySend(editor, layer))
        SetLayerOf(editor, layer, VolumeAddress, BYTE(VolumeOfPosition(DefaultVolumePosition)));
}

int SoloClick(PerformanceEditor& editor, int layer, const VolumePositions& positions) {
    if (editor.SoloLayer == layer) {
        editor.SoloLayer = 0;
        restoreOthers(editor, layer, positions);
        return layer;
    }
    const int previous = editor.SoloLayer;
    if (previous != 0)
        restoreVolume(editor, layer, positions);
    editor.SoloLayer = BYTE(layer);
    silenceOthers(editor, layer);
    return previous;
}

int LayerSoloClick(PerformanceEditor& editor, const VolumePositions& positions) {
    const BYTE layer = editor.CurrentLayer;
    const bool allLayers = editor.AllLayers;
    // Restored however the sends end, so that the Layer page keeps addressing its layer.
    struct Keep {
        PerformanceEditor& editor;
        BYTE layer;
        bool allLayers;
        ~Keep() {
            editor.CurrentLayer = layer;
            editor.AllLayers = allLayers;
        }
    } keep{editor, layer, allLayers};
    editor.AllLayers = false;
    if (editor.SoloLayer == layer) {
        editor.SoloLayer = 0;
        restoreOthers(editor, layer, positions);
        return layer;
    }
    const int previous = editor.SoloLayer;
    restoreVolume(editor, layer, positions);
    editor.SoloLayer = layer;
    silenceOthers(editor, layer);
    return previous;
}

void CommonVolumeScroll(PerformanceEditor& editor, int position, bool endOfScroll) {
    if (editor.SendsScrollStep(endOfScroll) && !editor.CommonMuted)
        editor.SetCommon(PerformanceVolumeAddress,
                         BYTE(std::clamp(VolumeOfPosition(position), 0, 127)));
}

void CommonMuteClick(PerformanceEditor& editor, int position) {
    if (editor.CommonMuted) {
        editor.CommonMuted = false;
        editor.SetCommon(PerformanceVolumeAddress,
                         BYTE(std::clamp(VolumeOfPosition(position), 0, 127)));
    } else {
        editor.CommonMuted = true;
        editor.SetCommon(PerformanceVolumeAddress, 0);
    }
}

void CommonVolumeReset(PerformanceEditor& editor) {
    if (!editor.CommonMuted)
        editor.SetCommon(PerformanceVolumeAddress, BYTE(VolumeOfPosition(DefaultVolumePosition)));
}

} // namespace editor::mixer
