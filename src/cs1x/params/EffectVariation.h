#pragma once
// The variation effect group of the Common page without its widgets: which type the box shows,
// the six parameter sliders (P1..P5, P10) relabelled and rescaled for each type from the
// constant tables, the value texts, the tempo table of delay sliders and the presets applied.
// Every operation works on the effect block of the edit buffer; what it returns is to be sent
// with SetCommon2 (and is already written into the block).

#include "cs1x/params/EffectPresets.h"
#include "cs1x/params/EffectTempoTable.h"
#include "cs1x/params/EffectTypes.h"

#include "cs1x/TConstantTables.h"

#include <optional>
#include <string>
#include <vector>

namespace editor {

// The hint of a slider that offers the tempo table.
inline constexpr const char* TempoTableHint = "Click Right for Tempo-table";

// What one slider, its value box and its label show.
struct VariationSlider {
    int Tag = 0;
    BYTE Address = 0;
    // The name of the parameter's record (20 blanks for a parameter the type does not have).
    std::string Label;
    // Slider and value box take input; a disabled slider sends nothing.
    bool Enabled = false;
    int Min = 0;
    int Max = 0;
    // The display kind of the record: 1..15 a value list, 20..27 a computed display.
    int Kind = 0;
    // A right click opens the tempo table, and the slider has TempoTableHint.
    bool TempoTable = false;
    int Position = 0;
    // The value box: the text of the stored value (also when the slider stands at an end of
    // its range because the stored value lies outside it); empty when disabled.
    std::string Text;
};

// Whether a user scroll step ends the scroll action (mouse released).
enum class ScrollEnd { Continues, Ends };

class EffectVariation {
public:
    // `tables` must outlive this object. Real numbers are shown with `decimalSeparator`.
    explicit EffectVariation(const cs1x::TConstantTables& tables,
                             std::string decimalSeparator = ".");

    // The entry of the type box (0..43).
    int selectedType() const { return m_selected; }
    // The type last shown; a type change to another one loads its defaults.
    int LastVariType() const { return m_lastVariType; }
    // Tag 1..5 or 10. Throws std::out_of_range for another tag.
    const VariationSlider& slider(int tag) const;
    const std::array<VariationSlider, VariationParamCount>& sliders() const { return m_sliders; }

    // RefreshVariation: shows the stored type ("THRU" for one that matches no entry) without
    // loading its defaults, and the sliders from the block.
    void refresh(const cs1x::TEffectImage& effect);
    // The user picks entry `index` of the type box: the type to send, then the type change.
    CommonChange2 pick(cs1x::TEffectImage& effect, int index);
    // Backspace in the type box: the default effect's type (Delay L,C,R) to send, then a
    // refresh.
    CommonChange2 resetType(cs1x::TEffectImage& effect);
    // The type change: a type other than LastVariType gets its six defaults written (not
    // sent); then labels, ranges, display kinds and positions follow the type. Throws
    // std::out_of_range for an index outside 0..43.
    void typeChange(cs1x::TEffectImage& effect, int index);

    // The value box text for slider `tag` at `position` (while the user drags).
    std::string valueText(int tag, int position) const;
    // A user scroll step of slider `tag` to `position` (limited to its range): the change to
    // send at the end of the scroll action, or at every step with `sendWhileScrolling`;
    // nothing for a disabled slider.
    std::optional<CommonChange2> scroll(cs1x::TEffectImage& effect, int tag, int position,
                                        ScrollEnd end, bool sendWhileScrolling);
    // Double-click on a value box: the type's default of the parameter, sent at once; nothing
    // for a disabled slider.
    std::optional<CommonChange2> resetParam(cs1x::TEffectImage& effect, int tag);

    // The tempo table a right click on slider `tag` opens at the arpeggiator tempo; nothing
    // for a slider without it.
    std::optional<DelayTable> delayTable(int tag, int tempo) const;
    // Choosing the 1/divisor item: the slider goes to that delay time as a completed scroll;
    // nothing when the time lies outside the slider's range or the slider has no table.
    std::optional<CommonChange2> chooseDelay(cs1x::TEffectImage& effect, int tag, int divisor,
                                             int tempo);

    // The type and the six slider positions, as a preset keeps them.
    PresetSettings settings() const;
    // Choosing a preset: its type is picked (sent, defaults loaded when the type differs),
    // then every enabled slider is set to its value and sent. A type outside 0..43 applies
    // nothing.
    std::vector<CommonChange2> applyPreset(cs1x::TEffectImage& effect,
                                           const PresetSettings& preset);

private:
    VariationSlider& sliderAt(int tag);
    void showValue(VariationSlider& s, int value);
    void setFromBlock(VariationSlider& s, const cs1x::TEffectImage& effect);
    // Labels, ranges, kinds and positions of type `index` from the block.
    void show(const cs1x::TEffectImage& effect, int index);

    const cs1x::TConstantTables& m_tables;
    std::string m_decimalSeparator;
    int m_selected = 0;
    int m_lastVariType = 0;
    std::array<VariationSlider, VariationParamCount> m_sliders;
};

// A parameter record that marks a parameter the type does not have: a name of blanks only.
bool isEmptyParameter(const cs1x::TVariParam& record);
// The record of parameter `tag` of variation type `index`.
const cs1x::TVariParam& variationRecord(const cs1x::TConstantTables& tables, int index, int tag);

} // namespace editor
