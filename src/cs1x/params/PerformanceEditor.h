#pragma once
// The performance editor's data side: the edit buffer and where each parameter lies in it, the
// parameter-change operations, the common sliders by Tag with their display conversions, and
// the rules of the name, category, arpeggiator and portamento controls: what each user action
// writes and what it sends. No widgets: the window TPEdit shows these values and reports the
// user's actions here.

#include "cs1x/TPerformanceImage.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace editor {

// Position in EditBuffer of common address 00..2D, 30..46 or 50..58; nothing for the addresses
// that do not exist (2E, 2F, 47..4F and above 58).
std::optional<std::size_t> CommonOffset(BYTE address);
// Position in EditBuffer of address 00..28 of layer 1..4; nothing outside those.
std::optional<std::size_t> LayerOffset(int layer, BYTE address);
// The default value of common address `address` from the default images.
BYTE CommonDefault(BYTE address);

// How a slider's value box shows its position.
enum class Display {
    Plain,        // the position in decimal
    SignedOffset, // position - 64 with its sign: -24, +0, +24
};
std::string DisplayText(Display display, int position);

// One common slider and its value box, found by their Tag (1..12).
struct CommonSlider {
    int Tag;
    const char* slider;
    const char* box;
    BYTE address;
    int min, max, largeStep;
    Display display;
};
// Tags 1..12 in order; Tags 9..12 are the Assign 2 sensitivities of the Knobs page.
extern const std::array<CommonSlider, 12> CommonSliders;
// The row of `tag`; throws std::out_of_range for a Tag outside 1..12.
const CommonSlider& CommonSliderOfTag(int tag);

// Entries of the arpeggiator's lists.
extern const std::array<const char*, 30> ArpTypeNames;
extern const std::array<const char*, 10> ArpSubDivNames;

// What a refresh code (0..7) redraws, in this order. Code 0 is the full refresh.
enum class RefreshStep {
    Arpeggiator,
    EffectTypes, // reverb and chorus types
    Variation,   // the preset box back to "None", then the variation effect
    NameCategory,
    CommonSliders, // Tags 1..8 and the portamento button
    Mixer,
    Knobs,
    Layer, // the Layer page, when a Layer tab is visible
};
std::vector<RefreshStep> RefreshSteps(int code);

// Bits 0..1 of the arpeggiator switch byte (address 2D).
enum class ArpMode { Off, On, Hold };

// Common address of the arpeggiator's switch byte, type, sub-division and tempo.
constexpr BYTE ArpTempoAddress = 0x29;
constexpr BYTE ArpTypeAddress = 0x2B;
constexpr BYTE ArpSubDivAddress = 0x2C;
constexpr BYTE ArpSwitchAddress = 0x2D;
constexpr BYTE PortamentoAddress = 0x57;
constexpr BYTE CategoryAddress = 0x08;

// The arpeggiator's tempo slider: position 0..200 shows tempo 240 - position, 40..240.
// The tempo slider follows the sending rule as the common sliders do, under this number.
constexpr int ArpTempoSliderTag = 0;

constexpr int ArpTempoOfPosition(int position) {
    return 240 - position;
}
constexpr int ArpPositionOfTempo(int tempo) {
    return 240 - tempo;
}

class PerformanceEditor {
public:
    PerformanceEditor();
    virtual ~PerformanceEditor() = default;
    PerformanceEditor(const PerformanceEditor&) = delete;
    PerformanceEditor& operator=(const PerformanceEditor&) = delete;

    // Writes value at the address's place in EditBuffer and sends 60 00 address value. An
    // address that does not exist is ignored.
    void SetCommon(BYTE address, BYTE value);
    // Writes value1 at the address and value2 at the next one and sends both in one message.
    void SetCommon2(BYTE address, BYTE value1, BYTE value2);
    // Writes a layer parameter into CurrentLayer, or into each of the four layers in turn when
    // AllLayers is set, sending one message per layer written.
    void SetLayer(BYTE address, BYTE value);
    void SetLayer2(BYTE address, BYTE value1, BYTE value2);

    // The control panel's knob k (1..6) moved to `position`: stored into the knob set that
    // KnobEditMode selects, if any.
    void StoreKnob(int knob, int position);

    // The stored value of a common address (0 for one that does not exist).
    BYTE CommonValue(BYTE address) const;
    BYTE LayerValue(int layer, BYTE address) const;

    // New: the default images into EditBuffer, every layer switched off.
    void LoadDefaults();

    // Sending rule of the sliders: a user step is sent when it ends the scroll action, or at
    // every step while SendWhileScrolling is on.
    bool SendsScrollStep(bool endOfScroll) const;
    // A user scroll step of common slider `tag` to `position`, sent by the rule above.
    void CommonSliderScroll(int tag, int position, bool endOfScroll);
    // Double-click on the value box of `tag`: its default is sent at once; returns it for the
    // slider.
    int CommonSliderReset(int tag);
    // The slider position of `tag` as stored.
    int CommonSliderValue(int tag) const;

    // The name: at most 8 characters with bit 7 of each cleared.
    static std::string CleanName(const std::string& text);
    // A key release in the name box: the cleaned text padded with blanks, one message per
    // character (eight).
    void SendName(const std::string& text);
    // The stored name without trailing blanks (a single blank shows as empty).
    std::string ShownName() const;
    // The stored category limited to 0..22.
    int ShownCategory() const;

    ArpMode ArpSwitchMode() const;
    bool ArpSplit() const;
    // Clicks of the arpeggiator's buttons; each sends the new switch byte, Hold only while on.
    void ArpClick();
    void HoldClick();
    void SplitClick();
    // The stored tempo number (1..201, 0: follows the MIDI clock).
    int ArpTempoNumber() const;
    // Sends the tempo of slider position 0..200 (number 201 - position).
    void SendArpTempoPosition(int position);
    // Text typed into the tempo box: a whole number limited to 40..240, or nothing when it is
    // not a whole number.
    static std::optional<int> ParseArpTempo(const std::string& text);
    // The Midi button: the tempo number 0 when the tempo is set, otherwise the slider's tempo.
    void ArpMidiClick(int sliderPosition);
    // The stored type and sub-division limited to their lists.
    int ShownArpType() const;
    int ShownArpSubDiv() const;

    // The portamento switch as the button shows it.
    bool PortamentoShownOn() const;
    // A click: the switch toggles and is sent.
    void PortaClick();

    cs1x::TPerformanceImage EditBuffer{};
    std::array<BYTE, 9> ParamMsg{};
    std::array<BYTE, 10> ParamMsg2{};
    BYTE CurrentLayer = 1;
    bool AllLayers = false;
    BYTE SoloLayer = 0;
    bool CommonMuted = false;
    int KnobEditMode = 0;
    BYTE LastVariType = 0;
    cs1x::TLayerImage LayerClipboard{};
    bool ClipboardValid = false;

    // Where the messages go (the program's output port, a test's recorder); nowhere when
    // empty, the buffer is written all the same.
    std::function<void(std::span<const BYTE>)> Send;
    // The program's SendWhileScrolling setting; none: every scroll step is sent.
    const bool* SendWhileScrollingRef = nullptr;
    // Told of every parameter change after it was written and sent (the edit history keeps
    // them); nothing by default.
    std::function<void(std::span<const BYTE>)> Sent;

private:
    void send(std::span<const BYTE> message);
    BYTE* commonByte(BYTE address);
    void writeLayer(int layer, BYTE address, BYTE value);

    // The position last sent by a scroll step of each Tag (0 the tempo slider); -1: none
    // since the last end.
};

} // namespace editor
