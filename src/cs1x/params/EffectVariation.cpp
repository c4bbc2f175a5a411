#include "cs1x/params/EffectVariation.h"

#include "cs1x/params/EffectDisplay.h"

#include <algorithm>
#include <stdexcept>

namespace editor {

bool isEmptyParameter(const cs1x::TVariParam& record) {
    return std::all_of(record.Name.begin(), record.Name.end(), [](char c) { return c == ' '; });
}

const cs1x::TVariParam& variationRecord(const cs1x::TConstantTables& tables, int index, int tag) {
    if (index < 0 || index >= VariationTypeCount)
        throw std::out_of_range("no variation type " + std::to_string(index));
    variationParamSlot(tag); // only P1..P5 and P10 are edited
    const int set = tables.VariationTypeMap[static_cast<std::size_t>(index)];
    return tables.variParamSet(set).at(static_cast<std::size_t>(tag - 1));
}

EffectVariation::EffectVariation(const cs1x::TConstantTables& tables, std::string decimalSeparator)
    : m_tables(tables), m_decimalSeparator(std::move(decimalSeparator)) {
    for (std::size_t i = 0; i < m_sliders.size(); ++i) {
        m_sliders[i].Tag = VariationTags[i];
        m_sliders[i].Address = variationParamAddress(VariationTags[i]);
    }
}

const VariationSlider& EffectVariation::slider(int tag) const {
    return m_sliders[variationParamSlot(tag)];
}

VariationSlider& EffectVariation::sliderAt(int tag) {
    return m_sliders[variationParamSlot(tag)];
}

void EffectVariation::showValue(VariationSlider& s, int value) {
    s.Position = std::clamp(value, s.Min, s.Max);
    s.Text = variationValueText(s.Kind, value, m_tables, m_decimalSeparator);
}

void EffectVariation::setFromBlock(VariationSlider& s, const cs1x::TEffectImage& effect) {
    showValue(s, twoByteValue(effect, s.Address));
}

void EffectVariation::refresh(const cs1x::TEffectImage& effect) {
    const int index = variationTypeIndex(effect);
    m_lastVariType = index;
    show(effect, index);
}

CommonChange2 EffectVariation::pick(cs1x::TEffectImage& effect, int index) {
    const CommonChange2 change = variationTypeChange(index);
    applyChange(effect, change);
    typeChange(effect, index);
    return change;
}

CommonChange2 EffectVariation::resetType(cs1x::TEffectImage& effect) {
    const CommonChange2 change = defaultVariationType();
    applyChange(effect, change);
    refresh(effect);
    return change;
}

void EffectVariation::typeChange(cs1x::TEffectImage& effect, int index) {
    if (index < 0 || index >= VariationTypeCount)
        throw std::out_of_range("no variation type " + std::to_string(index));
    if (index != m_lastVariType) {
        const auto bytes = variationDefaultBytes(index);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            cs1x::dataByte(effect, VariationParamsAddress - cs1x::LowEffect + i) = bytes[i];
        m_lastVariType = index;
    }
    show(effect, index);
}

void EffectVariation::show(const cs1x::TEffectImage& effect, int index) {
    m_selected = index;
    for (VariationSlider& s : m_sliders) {
        const cs1x::TVariParam& record = variationRecord(m_tables, index, s.Tag);
        s.Label = record.Name;
        s.Enabled = !isEmptyParameter(record);
        if (!s.Enabled) {
            s.Text.clear();
            s.TempoTable = false;
            continue;
        }
        // Either order of the limits is taken.
        s.Min = std::min<int>(record.Min, record.Max);
        s.Max = std::max<int>(record.Min, record.Max);
        s.Kind = record.Display;
        s.TempoTable = s.Tag <= 4 && s.Kind == DisplayDelayTime;
        setFromBlock(s, effect);
    }
}

std::string EffectVariation::valueText(int tag, int position) const {
    const VariationSlider& s = slider(tag);
    if (!s.Enabled)
        return {};
    return variationValueText(s.Kind, position, m_tables, m_decimalSeparator);
}

std::optional<CommonChange2> EffectVariation::scroll(cs1x::TEffectImage& effect, int tag,
                                                     int position, ScrollEnd end,
                                                     bool sendWhileScrolling) {
    VariationSlider& s = sliderAt(tag);
    if (!s.Enabled)
        return std::nullopt;
    const int value = std::clamp(position, s.Min, s.Max);
    showValue(s, value);
    if (end != ScrollEnd::Ends && !sendWhileScrolling)
        return std::nullopt;
    const CommonChange2 change = twoByteChange(s.Address, value);
    applyChange(effect, change);
    return change;
}

std::optional<CommonChange2> EffectVariation::resetParam(cs1x::TEffectImage& effect, int tag) {
    VariationSlider& s = sliderAt(tag);
    if (!s.Enabled)
        return std::nullopt;
    const CommonChange2 change = twoByteChange(s.Address, variationDefault(m_selected, tag));
    applyChange(effect, change);
    setFromBlock(s, effect);
    return change;
}

std::optional<DelayTable> EffectVariation::delayTable(int tag, int tempo) const {
    const VariationSlider& s = slider(tag);
    if (!s.Enabled || !s.TempoTable)
        return std::nullopt;
    return editor::delayTable(tempo, s.Min, s.Max, m_decimalSeparator);
}

std::optional<CommonChange2> EffectVariation::chooseDelay(cs1x::TEffectImage& effect, int tag,
                                                          int divisor, int tempo) {
    const VariationSlider& s = slider(tag);
    if (!s.Enabled || !s.TempoTable)
        return std::nullopt;
    const int d = delayTime(tempo, divisor);
    if (d < s.Min || d > s.Max)
        return std::nullopt;
    return scroll(effect, tag, d, ScrollEnd::Ends, false);
}

PresetSettings EffectVariation::settings() const {
    PresetSettings p;
    p.Type = m_selected;
    for (std::size_t i = 0; i < m_sliders.size(); ++i)
        p.Values[i] = m_sliders[i].Position;
    return p;
}

std::vector<CommonChange2> EffectVariation::applyPreset(cs1x::TEffectImage& effect,
                                                        const PresetSettings& preset) {
    std::vector<CommonChange2> changes;
    if (preset.Type < 0 || preset.Type >= VariationTypeCount)
        return changes;
    changes.push_back(pick(effect, preset.Type));
    for (std::size_t i = 0; i < m_sliders.size(); ++i)
        if (auto change =
                scroll(effect, m_sliders[i].Tag, preset.Values[i], ScrollEnd::Ends, false))
            changes.push_back(*change);
    return changes;
}

} // namespace editor
