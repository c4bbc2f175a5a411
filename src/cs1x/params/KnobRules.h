#pragma once
// The Knobs page's rules without widgets: the assignments of the synthesizer's knobs 3
// ("Assign 1") and 6 ("Assign 2", up to four parameters), the three stored sets of six knob
// positions (Scene 1, Scene 2 and the initial positions), and the selection of one set for
// recording with the control panel's knobs: what each user action writes, sends and shows.

#include "platform/Types.h"

#include <array>
#include <functional>

namespace editor {

class PerformanceEditor;

// The synthesizer answers to these controllers with its knobs 1..6, whatever the panel's own
// knobs are assigned to.
constexpr std::array<BYTE, 6> KnobControllers{73, 72, 17, 74, 71, 18};

// The three sets of knob positions, by the Tag of their buttons; 0: none selected.
constexpr int KnobSetNone = 0;
constexpr int KnobSetScene1 = 1;
constexpr int KnobSetScene2 = 2;
constexpr int KnobSetInitial = 3;

// Common address of knob k (1..6) in set m (1..3).
constexpr BYTE KnobPositionAddress(int set, int knob) {
    return BYTE(6 * set + 3 + knob);
}

constexpr BYTE Assign1TypeAddress = 0x28;
// Layer byte of Assign 2 parameter p (1..4); its type byte follows.
constexpr BYTE Assign2Address(int parameter) {
    return BYTE(0x1C + 2 * (parameter - 1));
}
constexpr int Assign2Parameters = 4;
constexpr int Assign2Layers = 4;

// The lists' entries, index = stored value.
extern const std::array<const char*, 30> Assign1TypeNames;
extern const std::array<const char*, 30> Assign2TypeNames;

class KnobRules {
public:
    explicit KnobRules(PerformanceEditor& editor);

    // Where the control changes go (the program's output port on the receive channel, a
    // test's recorder); nowhere when empty.
    std::function<void(BYTE controller, BYTE value)> ControlChange;

    // The stored positions of set 1..3.
    std::array<BYTE, 6> Positions(int set) const;

    // A type picked for Assign 1.
    void Assign1TypeChange(int index);
    // The radio button of layer 1..4 of Assign 2 parameter p released: the layer goes out with
    // the stored type.
    void Assign2LayerRelease(int parameter, int layer);
    // A type picked for Assign 2 parameter p: it goes out with the stored layer.
    void Assign2TypeChange(int parameter, int index);

    // A click on the button of set t: selects it, or deselects it when it is already selected,
    // sending the positions the synthesizer's knobs now stand at. Returns those positions,
    // which the control panel's knobs show.
    std::array<BYTE, 6> SelectKnobSet(int set);
    // Ends a selection as a click on its button would; false when none was selected.
    bool EndKnobEditMode(std::array<BYTE, 6>& shown);
    // Reset: the six centre positions go out; then for each knob in turn `showCentre` (k) and
    // the centre stored into the selected set, if any.
    void ResetKnobs(const std::function<void(int knob)>& showCentre);

    // What the page shows from the buffer: the types limited to their lists, the layer
    // (1..4) limited to the four layers and the sensitivity to its range 32..96.
    int ShownAssign1Type() const;
    int ShownAssign2Layer(int parameter) const;
    int ShownAssign2Type(int parameter) const;
    int ShownAssign2Sens(int parameter) const;

private:
    void sendPositions(const std::array<BYTE, 6>& positions);

    PerformanceEditor& m_editor;
};

} // namespace editor
