// The Common page: name and category, the arpeggiator group, the controller sliders of the
// modulation wheel and foot control, pitch range and portamento, and the place of the effects.

#include "windows/editor/TPEdit.h"

#include "cs1x/PerformanceData.h"
#include "platform/ui/KeyUpFilter.h"
#include "platform/ui/ScrollLever.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/ValueBox.h"
#include "windows/ProgramObjects.h"
#include "windows/editor/EditorWidgets.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>

using namespace editor::widgets;

void TPEdit::createCommonPage() {
    QWidget* page = CommonPage;

    makeLabel("Name", page, {12, 10, 44, 22});
    EName = makeBox("EName", ValueBox::Kind::Editable, page, {58, 10, 96, 22});
    EName->setAlignment(Qt::AlignLeft);
    EName->setMaxLength(8);
    EName->setText("Name1234");
    makeLabel("Category", page, {168, 10, 60, 22});
    CBCategory = makeList("CBCategory", page, {230, 10, 64, 22});
    connect(EName, &ValueBox::KeyReleased, this,
            [this](int key) { guarded([&] { ENameKeyUp(key); }); });
    connect(EName, &ValueBox::Left, this, [this] { guarded([this] { ENameExit(); }); });
    connect(CBCategory, &QComboBox::activated, this,
            [this](int index) { guarded([&] { CBCategoryChange(index); }); });

    // Arpeggiator.
    QGroupBox* arp = makeGroup("GBArpeggiator", "Arpeggiator", page, {8, 42, 248, 236});
    SBArp = makeButton("SBArp", "Off", arp, {10, 22, 56, 24});
    SBHold = makeButton("SBHold", "Hold", arp, {70, 22, 56, 24});
    SBSplit = makeButton("SBSplit", "Split", arp, {130, 22, 56, 24});
    makeLabel("Type", arp, {10, 54, 40, 22});
    CBArpType = makeList("CBArpType", arp, {52, 54, 134, 22});
    makeLabel("Sub", arp, {10, 84, 40, 14});
    makeLabel("Divide", arp, {10, 98, 40, 14});
    CBArpSubDiv = makeList("CBArpSubDiv", arp, {52, 86, 70, 22});
    SBArpTempo = new ScrollLever(Qt::Vertical, arp);
    SBArpTempo->setObjectName("SBArpTempo");
    SBArpTempo->setGeometry(204, 22, 18, 150);
    SBArpTempo->setRange(0, 200);
    SBArpTempo->setPageStep(10);
    SBArpTempo->setValue(120);
    EArpTempo = makeBox("EArpTempo", ValueBox::Kind::Editable, arp, {192, 180, 44, 22});
    EArpTempo->setMaxLength(3);
    SBArpMidi = makeButton("SBArpMidi", "Midi", arp, {130, 148, 56, 24});
    SBArpMidi->setToolTip("Syncs the Arpeggiator to the Midi Clock when playing");
    makeLabel("Tempo", arp, {130, 180, 56, 22});
    connect(SBArp, &SpeedButton::Click, this, [this] { guarded([this] { SBArpClick(); }); });
    connect(SBHold, &SpeedButton::Click, this, [this] { guarded([this] { SBHoldClick(); }); });
    connect(SBSplit, &SpeedButton::Click, this, [this] { guarded([this] { SBSplitClick(); }); });
    connect(SBArpMidi, &SpeedButton::Click, this,
            [this] { guarded([this] { SBArpMidiClick(); }); });
    connect(CBArpType, &QComboBox::activated, this,
            [this](int index) { guarded([&] { CBArpTypeChange(index); }); });
    connect(CBArpSubDiv, &QComboBox::activated, this,
            [this](int index) { guarded([&] { CBArpSubDivChange(index); }); });
    platform::ui::onKeyUp(CBArpType, [this](int key) { guarded([&] { CBArpTypeKeyUp(key); }); });
    platform::ui::onKeyUp(CBArpSubDiv,
                          [this](int key) { guarded([&] { CBArpSubDivKeyUp(key); }); });
    connect(SBArpTempo, &QScrollBar::valueChanged, this,
            [this](int position) { SBArpTempoChange(position); });
    connect(SBArpTempo, &ScrollLever::Scrolled, this,
            [this](int position, bool end) { guarded([&] { SBArpTempoScroll(position, end); }); });
    connect(EArpTempo, &QLineEdit::returnPressed, this,
            [this] { guarded([this] { EArpTempoEnter(); }); });
    connect(EArpTempo, &ValueBox::Left, this, [this] { guarded([this] { EArpTempoEnter(); }); });
    connect(EArpTempo, &ValueBox::DoubleClicked, this,
            [this] { guarded([this] { EArpTempoDbl(); }); });

    // Controller groups: each row a label, a slider and its value box. The modulation wheel and
    // the foot control are stacked; pitch and portamento stand in a narrow column beside them.
    QGroupBox* wheel = makeGroup("GBModWheel", "Mod. Wheel", page, {262, 42, 300, 116});
    QGroupBox* foot = makeGroup("GBFootControl", "Foot Control", page, {262, 162, 300, 116});
    QGroupBox* pitch = makeGroup("GBPitchPorta", "Pitch / Porta", page, {566, 42, 156, 236});
    struct Row {
        int tag;
        const char* label;
        QWidget* group;
        QRect label_, slider, box;
    };
    auto wide = [&](int tag, const char* label, QWidget* group, int y) {
        return Row{tag, label, group, {8, y, 90, 22}, {98, y + 2, 150, 18}, {252, y, 40, 22}};
    };
    auto narrow = [&](int tag, const char* label, int y) {
        return Row{tag, label, pitch, {8, y, 140, 20}, {8, y + 24, 96, 18}, {108, y + 22, 40, 22}};
    };
    const Row rows[] = {
        wide(6, "Cut Off", wheel, 22),        wide(4, "LFO Pitch Mod", wheel, 52),
        wide(5, "LFO Filter Mod", wheel, 82), wide(3, "Vari Control", foot, 22),
        wide(1, "LFO Filter Mod", foot, 52),  wide(2, "Cut Off", foot, 82),
        narrow(7, "Pitch Range", 22),         narrow(8, "Porta Time", 76),
    };
    for (const Row& row : rows) {
        const editor::CommonSlider& table = editor::CommonSliderOfTag(row.tag);
        makeLabel(row.label, row.group, row.label_);
        auto* slider = new ScrollLever(Qt::Horizontal, row.group);
        slider->setObjectName(table.slider);
        slider->setGeometry(row.slider);
        slider->setRange(table.min, table.max);
        slider->setPageStep(table.largeStep);
        // Right and Up raise the value, as on the control panel's bars.
        slider->setInvertedControls(false);
        auto* box = makeBox(table.box, ValueBox::Kind::ReadOnly, row.group, row.box);
        slider->setProperty("Tag", row.tag);
        box->setProperty("Tag", row.tag);
        m_commonSliders.at(std::size_t(row.tag)) = slider;
        m_commonBoxes.at(std::size_t(row.tag)) = box;
    }
    makeLabel("Portamento", pitch, {8, 134, 140, 20});
    BPorta = makeButton("BPorta", "Off", pitch, {8, 158, 48, 22});
    connect(BPorta, &SpeedButton::Click, this, [this] { guarded([this] { BPortaClick(); }); });
    connectCommonSliders();

    GBEffect = makeGroup("GBEffect", "Effects", page, {8, 286, 714, 180});
    createEffectGroup();
}

void TPEdit::connectCommonSliders() {
    for (int tag = 1; tag <= 12; ++tag) {
        ScrollLever* slider = m_commonSliders.at(std::size_t(tag));
        ValueBox* box = m_commonBoxes.at(std::size_t(tag));
        if (!slider || !box)
            continue;
        connect(slider, &QScrollBar::valueChanged, this,
                [this, tag](int position) { CommonSliderChange(tag, position); });
        connect(slider, &ScrollLever::Scrolled, this, [this, tag](int position, bool end) {
            guarded([&] { CommonSliderScroll(tag, position, end); });
        });
        connect(box, &ValueBox::DoubleClicked, this,
                [this, tag] { guarded([&] { ECommonDbl(tag); }); });
    }
}

void TPEdit::fillControlTables() {
    for (int tag = 1; tag <= 12; ++tag)
        if (ScrollLever* slider = m_commonSliders.at(std::size_t(tag)))
            CommonSliderChange(tag, slider->value());
}

void TPEdit::CommonSliderChange(int tag, int position) {
    if (ValueBox* box = CommonBox(tag))
        box->setText(QString::fromStdString(
            editor::DisplayText(editor::CommonSliderOfTag(tag).display, position)));
}

void TPEdit::CommonSliderScroll(int tag, int position, bool endOfScroll) {
    m_model.CommonSliderScroll(tag, position, endOfScroll);
}

void TPEdit::ECommonDbl(int tag) {
    const int value = m_model.CommonSliderReset(tag);
    if (ScrollLever* slider = CommonSlider(tag))
        slider->setValue(value);
}

void TPEdit::refreshCommonSliders() {
    for (int tag = 1; tag <= 8; ++tag)
        if (ScrollLever* slider = CommonSlider(tag))
            slider->setValue(m_model.CommonSliderValue(tag));
}

void TPEdit::refreshPorta() {
    const bool on = m_model.PortamentoShownOn();
    BPorta->setDown(on);
    BPorta->setText(on ? "On" : "Off");
}

void TPEdit::BPortaClick() {
    m_model.PortaClick();
    const bool on = m_model.CommonValue(editor::PortamentoAddress) == 1;
    BPorta->setDown(on);
    BPorta->setText(on ? "On" : "Off");
}

void TPEdit::ENameKeyUp(int key) {
    // One byte per character: the synthesizer's names are 7-bit text.
    const std::string text =
        editor::PerformanceEditor::CleanName(EName->text().toLatin1().toStdString());
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        EName->setText(QString::fromLatin1(text));
    m_model.SendName(text);
}

void TPEdit::ENameExit() {
    EName->setText(QString::fromLatin1(
        editor::PerformanceEditor::CleanName(EName->text().toLatin1().toStdString())));
}

void TPEdit::refreshNameCategory() {
    EName->setText(QString::fromLatin1(m_model.ShownName()));
    QSignalBlocker quiet(CBCategory);
    CBCategory->setCurrentIndex(m_model.ShownCategory());
}

void TPEdit::CBCategoryChange(int index) {
    if (index >= 0)
        m_model.SetCommon(editor::CategoryAddress, BYTE(index));
}

void TPEdit::SBArpClick() {
    m_model.ArpClick();
    RefreshArp();
}

void TPEdit::SBHoldClick() {
    m_model.HoldClick();
    RefreshArp();
}

void TPEdit::SBSplitClick() {
    m_model.SplitClick();
    RefreshArp();
}

void TPEdit::CBArpTypeChange(int index) {
    if (index >= 0)
        m_model.SetCommon(editor::ArpTypeAddress, BYTE(index));
}

void TPEdit::CBArpTypeKeyUp(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    const int type =
        std::min<int>(editor::CommonDefault(editor::ArpTypeAddress), CBArpType->count() - 1);
    CBArpType->setCurrentIndex(type);
    m_model.SetCommon(editor::ArpTypeAddress, BYTE(type));
}

void TPEdit::CBArpSubDivChange(int index) {
    if (index >= 0)
        m_model.SetCommon(editor::ArpSubDivAddress, BYTE(index));
}

void TPEdit::CBArpSubDivKeyUp(int key) {
    if (key != Qt::Key_Backspace)
        return;
    const int division =
        std::min<int>(editor::CommonDefault(editor::ArpSubDivAddress), CBArpSubDiv->count() - 1);
    CBArpSubDiv->setCurrentIndex(division);
    m_model.SetCommon(editor::ArpSubDivAddress, BYTE(division));
}

void TPEdit::SBArpTempoChange(int position) {
    EArpTempo->setText(QString::number(editor::ArpTempoOfPosition(position)));
}

void TPEdit::SBArpTempoScroll(int position, bool endOfScroll) {
    if (m_model.SendsScrollStep(endOfScroll))
        m_model.SendArpTempoPosition(position);
}

void TPEdit::EArpTempoEnter() {
    const std::optional<int> tempo =
        editor::PerformanceEditor::ParseArpTempo(EArpTempo->text().toStdString());
    if (tempo)
        SBArpTempo->setValue(editor::ArpPositionOfTempo(*tempo));
    // The box shows the slider's tempo in either case, also when the slider did not move.
    SBArpTempoChange(SBArpTempo->value());
    m_model.SendArpTempoPosition(SBArpTempo->value());
}

void TPEdit::EArpTempoDbl() {
    SBArpTempo->setValue(100);
    m_model.SendArpTempoPosition(100);
}

void TPEdit::SBArpMidiClick() {
    m_model.ArpMidiClick(SBArpTempo->value());
    RefreshArp();
}

void TPEdit::RefreshArp() {
    const editor::ArpMode mode = m_model.ArpSwitchMode();
    SBArp->setDown(mode != editor::ArpMode::Off);
    SBArp->setText(SBArp->isDown() ? "On" : "Off");
    SBHold->setDown(mode == editor::ArpMode::Hold);
    SBSplit->setDown(m_model.ArpSplit());
    {
        QSignalBlocker quietType(CBArpType), quietDivision(CBArpSubDiv);
        CBArpType->setCurrentIndex(m_model.ShownArpType());
        CBArpSubDiv->setCurrentIndex(m_model.ShownArpSubDiv());
    }
    const int f = m_model.ArpTempoNumber();
    if (f != 0)
        SBArpTempo->setValue(std::clamp(201 - f, 0, 200));
    SBArpMidi->setDown(f == 0);
    SBArpTempo->setEnabled(f != 0);
    EArpTempo->setEnabled(f != 0);
}
