// The effects of the Common page: the reverb, chorus and variation type boxes, the variation
// group whose six sliders follow the type, the tempo table of delay sliders and the variation
// presets. The rules live in editor::EffectVariation and editor::EffectPresets; this shows
// them and sends what they return.

#include "windows/editor/TPEdit.h"

#include "platform/ui/KeyUpFilter.h"
#include "platform/ui/ScrollLever.h"
#include "platform/ui/ValueBox.h"
#include "windows/ProgramObjects.h"
#include "windows/editor/EditorWidgets.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

using namespace editor::widgets;

namespace {

QString latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

} // namespace

void TPEdit::createEffectGroup() {
    QWidget* group = GBEffect;
    makeLabel("Reverb Type", group, {10, 22, 88, 22});
    CBRevType = makeList("CBRevType", group, {100, 22, 140, 22});
    makeLabel("Chorus Type", group, {10, 52, 88, 22});
    CBChoType = makeList("CBChoType", group, {100, 52, 140, 22});
    makeLabel("Variation Type", group, {10, 82, 88, 22});
    CBVariType = makeList("CBVariType", group, {100, 82, 140, 22});
    CBVariType->setMaxVisibleItems(16);
    makeLabel("Preset", group, {10, 118, 88, 22});
    CBPreset = makeList("CBPreset", group, {100, 118, 140, 22});
    CBPreset->setEditable(true);
    // The typed text names a preset only when Save is clicked.
    CBPreset->setInsertPolicy(QComboBox::NoInsert);
    CBPreset->setCompleter(nullptr);
    BSavePreset = new QPushButton("Save", group);
    BSavePreset->setObjectName("BSavePreset");
    BSavePreset->setGeometry(100, 148, 68, 24);
    BDelete = new QPushButton("Delete", group);
    BDelete->setObjectName("BDelete");
    BDelete->setGeometry(172, 148, 68, 24);

    connect(CBRevType, &QComboBox::activated, this,
            [this](int index) { guarded([&] { CBRevTypeChange(index); }); });
    connect(CBChoType, &QComboBox::activated, this,
            [this](int index) { guarded([&] { CBChoTypeChange(index); }); });
    connect(CBVariType, &QComboBox::activated, this,
            [this](int index) { guarded([&] { CBVariTypeClick(index); }); });
    platform::ui::onKeyUp(CBRevType, [this](int key) { guarded([&] { CBRevTypeKeyUp(key); }); });
    platform::ui::onKeyUp(CBChoType, [this](int key) { guarded([&] { CBChoTypeKeyUp(key); }); });
    platform::ui::onKeyUp(CBVariType, [this](int key) { guarded([&] { CBVariTypeKeyUp(key); }); });
    connect(CBPreset, &QComboBox::activated, this,
            [this](int index) { guarded([&] { CBPresetChange(index); }); });
    connect(BSavePreset, &QPushButton::clicked, this,
            [this] { guarded([this] { BSavePresetClick(); }); });
    connect(BDelete, &QPushButton::clicked, this, [this] { guarded([this] { BDeleteClick(); }); });

    GBVariation = makeGroup("GBVariation", "Variation Effect", group, {250, 12, 456, 162});
    int row = 0;
    for (int tag : editor::VariationTags) {
        const int y = 18 + 23 * row++;
        const std::string suffix = "VariP" + std::to_string(tag);
        QLabel* label = makeLabel("", GBVariation, {8, y, 160, 20});
        label->setObjectName(QString::fromStdString("L" + suffix));
        auto* slider = new ScrollLever(Qt::Horizontal, GBVariation);
        slider->setObjectName(QString::fromStdString("SB" + suffix));
        slider->setGeometry(170, y + 1, 200, 18);
        slider->setPageStep(10);
        slider->setInvertedControls(false);
        // The scroll bar's own menu is replaced by the tempo table of delay sliders.
        slider->setContextMenuPolicy(Qt::CustomContextMenu);
        ValueBox* box = makeBox(("E" + suffix).c_str(), ValueBox::Kind::ReadOnly, GBVariation,
                                {376, y, 72, 20});
        slider->setProperty("Tag", tag);
        box->setProperty("Tag", tag);
        m_variSliders.at(std::size_t(tag)) = slider;
        m_variBoxes.at(std::size_t(tag)) = box;
        m_variLabels.at(std::size_t(tag)) = label;
        connect(slider, &QScrollBar::valueChanged, this,
                [this, tag](int position) { VariSliderChange(tag, position); });
        connect(slider, &ScrollLever::Scrolled, this, [this, tag](int position, bool end) {
            guarded([&] { VariSliderScroll(tag, position, end); });
        });
        connect(slider, &QWidget::customContextMenuRequested, this,
                [this, tag, slider](const QPoint& at) {
                    guarded([&] { DelayPopUpOpen(tag, slider->mapToGlobal(at)); });
                });
        connect(box, &ValueBox::DoubleClicked, this,
                [this, tag] { guarded([&] { EVariDbl(tag); }); });
    }
    createDelayPopUp();
}

void TPEdit::createDelayPopUp() {
    DelayPopUp = new QMenu(this);
    DelayPopUp->setObjectName("DelayPopUp");
    QAction* title = DelayPopUp->addAction("Delay-Time");
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    for (int divisor : editor::DelayDivisors) {
        QAction* item = DelayPopUp->addAction("1/" + QString::number(divisor));
        item->setData(divisor);
        connect(item, &QAction::triggered, this,
                [this, divisor] { guarded([&] { DelayItemClick(divisor); }); });
    }
    DelayPopUp->addSeparator();
    DelayPopUp->addAction(editor::DelayCancelCaption);
}

void TPEdit::fillEffectLists() {
    for (const editor::EffectType& type : editor::ReverbTypes)
        CBRevType->addItem(type.Name);
    for (const editor::EffectType& type : editor::ChorusTypes)
        CBChoType->addItem(type.Name);
    for (const editor::VariationType& type : editor::VariationTypes)
        CBVariType->addItem(type.Name);
}

void TPEdit::RefreshEffectTypes() {
    QSignalBlocker quietReverb(CBRevType), quietChorus(CBChoType);
    CBRevType->setCurrentIndex(editor::reverbTypeIndex(EditBuffer.Effect));
    CBChoType->setCurrentIndex(editor::chorusTypeIndex(EditBuffer.Effect));
}

void TPEdit::CBRevTypeChange(int index) {
    if (index < 0)
        return;
    const editor::CommonChange2 c = editor::reverbTypeChange(index);
    m_model.SetCommon2(c.Address, c.Value1, c.Value2);
}

void TPEdit::CBChoTypeChange(int index) {
    if (index < 0)
        return;
    const editor::CommonChange2 c = editor::chorusTypeChange(index);
    m_model.SetCommon2(c.Address, c.Value1, c.Value2);
}

void TPEdit::CBRevTypeKeyUp(int key) {
    if (key != Qt::Key_Backspace)
        return;
    const editor::CommonChange2 c = editor::defaultReverbType();
    m_model.SetCommon2(c.Address, c.Value1, c.Value2);
    RefreshEffectTypes();
}

void TPEdit::CBChoTypeKeyUp(int key) {
    if (key != Qt::Key_Backspace)
        return;
    const editor::CommonChange2 c = editor::defaultChorusType();
    m_model.SetCommon2(c.Address, c.Value1, c.Value2);
    RefreshEffectTypes();
}

void TPEdit::CBVariTypeClick(int index) {
    if (index < 0)
        return;
    const editor::CommonChange2 c = editor::variationTypeChange(index);
    m_model.SetCommon2(c.Address, c.Value1, c.Value2);
    CBVariTypeChange(index);
}

void TPEdit::CBVariTypeKeyUp(int key) {
    if (key != Qt::Key_Backspace)
        return;
    const editor::CommonChange2 c = editor::defaultVariationType();
    m_model.SetCommon2(c.Address, c.Value1, c.Value2);
    RefreshVariation();
}

void TPEdit::CBVariTypeChange(int index) {
    m_variation->typeChange(EditBuffer.Effect, index);
    showVariation();
}

void TPEdit::RefreshVariation() {
    m_variation->refresh(EditBuffer.Effect);
    showVariation();
}

void TPEdit::showVariation() {
    LastVariType = BYTE(m_variation->LastVariType());
    {
        QSignalBlocker quiet(CBVariType);
        CBVariType->setCurrentIndex(m_variation->selectedType());
    }
    for (const editor::VariationSlider& s : m_variation->sliders()) {
        ScrollLever* slider = VariSlider(s.Tag);
        ValueBox* box = VariBox(s.Tag);
        VariLabel(s.Tag)->setText(latin1(s.Label));
        // The box shows the stored value's text, also when the slider stands at an end of its
        // range because the stored value lies outside it; no range change sends anything.
        QSignalBlocker quiet(slider);
        slider->setEnabled(s.Enabled);
        box->setEnabled(s.Enabled);
        if (!s.Enabled) {
            box->clear();
            slider->setToolTip({});
            continue;
        }
        slider->setRange(0, 10000);
        slider->setRange(s.Min, s.Max);
        slider->setValue(s.Position);
        box->setText(latin1(s.Text));
        slider->setToolTip(s.TempoTable ? QString(editor::TempoTableHint) : QString());
    }
}

void TPEdit::VariSliderChange(int tag, int position) {
    if (m_variation->slider(tag).Enabled)
        VariBox(tag)->setText(latin1(m_variation->valueText(tag, position)));
}

void TPEdit::VariSliderScroll(int tag, int position, bool endOfScroll) {
    const auto change = m_variation->scroll(
        EditBuffer.Effect, tag, position,
        endOfScroll ? editor::ScrollEnd::Ends : editor::ScrollEnd::Continues, SendWhileScrolling);
    if (change)
        m_model.SetCommon2(change->Address, change->Value1, change->Value2);
}

void TPEdit::EVariDbl(int tag) {
    const auto change = m_variation->resetParam(EditBuffer.Effect, tag);
    if (!change)
        return;
    m_model.SetCommon2(change->Address, change->Value1, change->Value2);
    const editor::VariationSlider& s = m_variation->slider(tag);
    QSignalBlocker quiet(VariSlider(tag));
    VariSlider(tag)->setValue(s.Position);
    VariBox(tag)->setText(latin1(s.Text));
}

bool TPEdit::DelayPopUpOpen(int tag, const QPoint& globalPos) {
    const int tempo = editor::ArpTempoOfPosition(SBArpTempo->value());
    const auto table = m_variation->delayTable(tag, tempo);
    if (!table)
        return false;
    m_delayTag = tag;
    const QList<QAction*> items = DelayPopUp->actions();
    items.at(0)->setText(QString::fromStdString(table->Title));
    for (std::size_t i = 0; i < table->Items.size(); ++i) {
        QAction* item = items.at(qsizetype(i) + 1);
        item->setText(latin1(table->Items[i].Caption));
        item->setEnabled(table->Items[i].Enabled);
    }
    DelayPopUp->popup(globalPos);
    return true;
}

void TPEdit::DelayItemClick(int divisor) {
    const int tag = m_delayTag;
    if (tag == 0)
        return;
    const int tempo = editor::ArpTempoOfPosition(SBArpTempo->value());
    const auto change = m_variation->chooseDelay(EditBuffer.Effect, tag, divisor, tempo);
    if (!change)
        return;
    m_model.SetCommon2(change->Address, change->Value1, change->Value2);
    const editor::VariationSlider& s = m_variation->slider(tag);
    QSignalBlocker quiet(VariSlider(tag));
    VariSlider(tag)->setValue(s.Position);
    VariBox(tag)->setText(latin1(s.Text));
}

void TPEdit::CBPresetChange(int index) {
    const auto preset = m_presets.choose(index);
    if (!preset)
        return;
    for (const editor::CommonChange2& c : m_variation->applyPreset(EditBuffer.Effect, *preset))
        m_model.SetCommon2(c.Address, c.Value1, c.Value2);
    showVariation();
}

void TPEdit::BSavePresetClick() {
    const std::string value = editor::encodePreset(m_variation->settings());
    const int selected =
        m_presets.save(CBPreset->currentText().toStdString(), CBPreset->currentIndex(), value);
    fillPresetBox(selected);
    CBPreset->setFocus();
}

void TPEdit::BDeleteClick() {
    const int selected = CBPreset->currentIndex();
    if (selected > 0 && CBPreset->count() == m_presets.count())
        fillPresetBox(m_presets.remove(selected));
    CBPreset->setFocus();
}

void TPEdit::fillPresetBox(int selected) {
    QSignalBlocker quiet(CBPreset);
    CBPreset->clear();
    for (const std::string& name : m_presets.entries())
        CBPreset->addItem(QString::fromStdString(name));
    CBPreset->setCurrentIndex(selected);
}

void TPEdit::LoadVariPresets(const editor::SettingLines& lines) {
    const QString shown = CBPreset->currentText();
    const int selected = CBPreset->currentIndex();
    m_presets.load(lines);
    fillPresetBox(selected);
    // The box keeps its text ("none" before the user chooses anything).
    CBPreset->setEditText(shown);
}

editor::SettingLines TPEdit::SaveVariPresets() const {
    return m_presets.settingLines();
}
