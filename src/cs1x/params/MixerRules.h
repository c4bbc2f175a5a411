#pragma once
// The rules of the Mixer page without widgets: which layers share their effect sends, what a
// click on Vari, Rand, Mute or Solo writes and sends, when a volume step goes out, the pan text
// and the performance volume with its mute. The window passes in what its controls show (knob
// values, slider positions) and shows what these functions leave in the edit buffer.

#include "cs1x/params/PerformanceEditor.h"

#include <array>
#include <string>
#include <vector>

namespace editor::mixer {

// Layer addresses of the page's controls.
constexpr BYTE VolumeAddress = 0x07;
constexpr BYTE PanAddress = 0x0A;
constexpr BYTE ChorusSendAddress = 0x0D;
constexpr BYTE ReverbSendAddress = 0x0E;
constexpr BYTE VariSendAddress = 0x0F;
constexpr BYTE LayerSwitchAddress = 0x16;
// Common addresses.
constexpr BYTE PerformanceVolumeAddress = 0x09;
constexpr BYTE ChorusToReverbAddress = 0x44;

constexpr BYTE VariOn = 127;
constexpr BYTE PanCentre = 64;
constexpr BYTE PanRandom = 0;
// The volume sliders run top to bottom: position 0 is volume 127.
constexpr int VolumeOfPosition(int position) {
    return 127 - position;
}
constexpr int PositionOfVolume(int volume) {
    return 127 - volume;
}
// Double-click on a volume box: volume 100.
constexpr int DefaultVolumePosition = 27;

// Slider positions of the four layer volumes, index 0 for layer 1.
using VolumePositions = std::array<int, 4>;

// " C" for 64, "L63" for 1, "R63" for 127.
std::string PanText(int value);

// The layer's variation send is not 0.
bool IsVari(const PerformanceEditor& editor, int layer);
// The other layers that share layer L's reverb and chorus sends, in layer order: the other
// Vari layers when L is one, none otherwise.
std::vector<int> LinkedLayers(const PerformanceEditor& editor, int layer);

// SetLayer for exactly layer L: CurrentLayer becomes L.
void SetLayerOf(PerformanceEditor& editor, int layer, BYTE address, BYTE value);

// The reverb or chorus send of layer L goes out for L and then for each linked layer.
void SendEffectSend(PerformanceEditor& editor, int layer, BYTE address, BYTE value);

// A click on layer L's Vari button. Returns the Vari layer whose sends L takes over (the first
// of 4, 3, 2, 1 other than L), or 0 when L went off or no other layer is a Vari layer.
int VariClick(PerformanceEditor& editor, int layer);

// A click on layer L's Rand button with the pan knob at `knobPosition`. Returns true when the
// pan is random afterwards.
bool PanRandClick(PerformanceEditor& editor, int layer, int knobPosition);

// A click on layer L's Mute button. Returns true when the layer is muted afterwards.
bool MuteClick(PerformanceEditor& editor, int layer);

// The volume of layer L goes out unless another layer is in solo.
bool VolumeMaySend(const PerformanceEditor& editor, int layer);
// A user step of layer L's volume slider, sent by the sending rule and the solo condition.
void VolumeScroll(PerformanceEditor& editor, int layer, int position, bool endOfScroll);
// The volume box's double-click: the default position, sent under the solo condition.
void VolumeReset(PerformanceEditor& editor, int layer);

// A click on the mixer Solo button of layer L. Returns the layer whose Solo button goes up
// (the previous solo layer, or L itself when its solo ended), 0 when none does.
int SoloClick(PerformanceEditor& editor, int layer, const VolumePositions& positions);
// A click on the Layer page's solo button for CurrentLayer: as above, and also restores the
// layer's own volume when a solo starts with none before. CurrentLayer and AllLayers are kept.
int LayerSoloClick(PerformanceEditor& editor, const VolumePositions& positions);

// A user step of the performance volume slider, unless it is muted.
void CommonVolumeScroll(PerformanceEditor& editor, int position, bool endOfScroll);
// The common Mute button: mutes (sends 0) or unmutes (sends the slider's volume).
void CommonMuteClick(PerformanceEditor& editor, int position);
// The box's double-click: the default position, sent unless muted.
void CommonVolumeReset(PerformanceEditor& editor);

} // namespace editor::mixer
