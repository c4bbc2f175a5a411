// The Mixer page: the four layers side by side like a mixing desk (reverb, chorus and
// variation sends, pan, solo, mute and volume) and the Common group with the performance
// volume, its mute and the chorus-to-reverb send. The rules live in editor::mixer; the page
// shows the edit buffer and reports the user's actions there.

#include "windows/editor/TPEdit.h"

#include "controls/TWheel.h"
#include "cs1x/DefaultImages.h"
#include "cs1x/params/MixerRules.h"
#include "platform/ui/ScrollLever.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/ValueBox.h"
#include "windows/ProgramObjects.h"
#include "windows/editor/EditorWidgets.h"

#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>

#include <algorithm>
#include <string>

using namespace editor::widgets;
namespace mixer = editor::mixer;

namespace {

// Rows of every group, from the top of the group.
constexpr int ReverbRow = 20;
constexpr int ChorusRow = 68;
constexpr int VariRow = 120;
constexpr int PanRow = 150;
constexpr int RandRow = 202;
constexpr int SoloRow = 232;
constexpr int MuteRow = 262;
constexpr int VolumeRow = 292;
constexpr int KnobSize = 41;
constexpr int GroupTop = 6;
constexpr int GroupHeight = 456;
constexpr int GroupWidth = 118;
constexpr int GroupStep = 126;
constexpr int FirstGroupLeft = 86;

QString number(int value) {
    return QString::number(value);
}

BYTE defaultLayerByte(BYTE address) {
    return cs1x::dataByte(cs1x::DefaultLayer, address);
}

TWheel* makeKnob(const std::string& name, QWidget* parent, int left, int top, int min, int max) {
    auto* knob = new TWheel(parent);
    knob->setObjectName(QString::fromStdString(name));
    knob->SetPositionMax(max);
    knob->SetPositionMin(min);
    knob->SetPositionStep(1);
    knob->SetScaleTicks(10);
    knob->SetBounds(left, top, KnobSize, KnobSize);
    return knob;
}

ValueBox* makeValueBox(const std::string& name, QWidget* parent, QRect place) {
    ValueBox* box = makeBox(name.c_str(), ValueBox::Kind::ReadOnly, parent, place);
    box->setMaxLength(3);
    return box;
}

ScrollLever* makeVolumeSlider(const std::string& name, QWidget* parent, QRect place) {
    auto* slider = new ScrollLever(Qt::Vertical, parent);
    slider->setObjectName(QString::fromStdString(name));
    slider->setGeometry(place);
    slider->setRange(0, 127);
    slider->setPageStep(10);
    return slider;
}

} // namespace

void TPEdit::createMixerPage() {
    QWidget* page = MixerPage;
    // The column labels stand left of the groups, one per row.
    const std::pair<const char*, int> labels[] = {
        {"Reverb", ReverbRow + 12}, {"Chorus", ChorusRow + 12}, {"Variation", VariRow},
        {"Panorama", PanRow + 12},  {"Pan Random", RandRow},    {"Solo", SoloRow},
        {"Mute", MuteRow},          {"Volume", VolumeRow + 64}};
    for (const auto& [text, row] : labels)
        makeLabel(text, page, {6, GroupTop + row, FirstGroupLeft - 10, 22});

    for (int layer = 1; layer <= 4; ++layer) {
        const std::string n = std::to_string(layer);
        const std::string title = "Layer " + n;
        QGroupBox* group = makeGroup(
            ("GBLayer" + n).c_str(), title.c_str(), page,
            {FirstGroupLeft + (layer - 1) * GroupStep, GroupTop, GroupWidth, GroupHeight});
        const auto L = std::size_t(layer);
        WRev[L] = makeKnob("WRev" + n, group, 8, ReverbRow, 0, 127);
        ERev[L] = makeValueBox("ERev" + n, group, {62, ReverbRow + 10, 40, 22});
        WCho[L] = makeKnob("WCho" + n, group, 8, ChorusRow, 0, 127);
        ECho[L] = makeValueBox("ECho" + n, group, {62, ChorusRow + 10, 40, 22});
        BVari[L] = makeButton(("BVari" + n).c_str(), "Vari", group, {8, VariRow, 94, 22});
        WPan[L] = makeKnob("WPan" + n, group, 8, PanRow, 1, 127);
        WPan[L]->SetPosition(mixer::PanCentre);
        EPan[L] = makeValueBox("EPan" + n, group, {62, PanRow + 10, 40, 22});
        EPan[L]->setText(QString::fromStdString(mixer::PanText(mixer::PanCentre)));
        BPanRand[L] = makeButton(("BPanRand" + n).c_str(), "Rand", group, {8, RandRow, 94, 22});
        BSolo[L] = makeButton(("BSolo" + n).c_str(), "Solo", group, {8, SoloRow, 94, 22});
        BMute[L] = makeButton(("BMute" + n).c_str(), "Mute", group, {8, MuteRow, 94, 22});
        SBVol[L] = makeVolumeSlider("SBVol" + n, group, {20, VolumeRow, 20, 152});
        EVol[L] = makeValueBox("EVol" + n, group, {62, VolumeRow + 64, 40, 22});
        for (QWidget* control : std::initializer_list<QWidget*>{
                 WRev[L], ERev[L], WCho[L], ECho[L], BVari[L], WPan[L], EPan[L], BPanRand[L],
                 BSolo[L], BMute[L], SBVol[L], EVol[L]})
            control->setProperty("Tag", layer);

        connect(WRev[L], &TWheel::OnTrack, this,
                [this, layer] { guarded([&] { WRevTrack(layer); }); });
        connect(WRev[L], &TWheel::OnSelect, this,
                [this, layer] { guarded([&] { WRevSelect(layer); }); });
        connect(ERev[L], &ValueBox::DoubleClicked, this,
                [this, layer] { guarded([&] { ERevDbl(layer); }); });
        connect(WCho[L], &TWheel::OnTrack, this,
                [this, layer] { guarded([&] { WChoTrack(layer); }); });
        connect(WCho[L], &TWheel::OnSelect, this,
                [this, layer] { guarded([&] { WChoSelect(layer); }); });
        connect(ECho[L], &ValueBox::DoubleClicked, this,
                [this, layer] { guarded([&] { EChoDbl(layer); }); });
        connect(BVari[L], &SpeedButton::Click, this,
                [this, layer] { guarded([&] { BVariClick(layer); }); });
        connect(WPan[L], &TWheel::OnTrack, this,
                [this, layer] { guarded([&] { WPanTrack(layer); }); });
        connect(WPan[L], &TWheel::OnSelect, this,
                [this, layer] { guarded([&] { WPanSelect(layer); }); });
        connect(EPan[L], &ValueBox::DoubleClicked, this,
                [this, layer] { guarded([&] { EPanDbl(layer); }); });
        connect(BPanRand[L], &SpeedButton::Click, this,
                [this, layer] { guarded([&] { BPanRandClick(layer); }); });
        connect(BSolo[L], &SpeedButton::Click, this,
                [this, layer] { guarded([&] { BSoloClick(layer); }); });
        connect(BMute[L], &SpeedButton::Click, this,
                [this, layer] { guarded([&] { BMuteClick(layer); }); });
        connect(SBVol[L], &QScrollBar::valueChanged, this,
                [this, layer](int position) { SBVolChange(layer, position); });
        connect(SBVol[L], &ScrollLever::Scrolled, this, [this, layer](int position, bool end) {
            guarded([&] { SBVolScroll(layer, position, end); });
        });
        connect(EVol[L], &ValueBox::DoubleClicked, this,
                [this, layer] { guarded([&] { EVolDbl(layer); }); });
        SBVolChange(layer, SBVol[L]->value());
    }

    QGroupBox* common =
        makeGroup("GBCommon", "Common", page,
                  {FirstGroupLeft + 4 * GroupStep, GroupTop, GroupWidth, GroupHeight});
    QLabel* choToRev = makeLabel("Cho to Rev", common, {8, ReverbRow + 12, 100, 22});
    WChoToRev = makeKnob("WChoToRev", common, 8, ChorusRow, 0, 127);
    WChoToRev->setToolTip("Send Chorus to Reverb");
    choToRev->setToolTip(WChoToRev->toolTip());
    EChoToRev = makeValueBox("EChoToRev", common, {62, ChorusRow + 10, 40, 22});
    BCommonMute = makeButton("BCommonMute", "Mute", common, {8, MuteRow, 94, 22});
    SBCommonVol = makeVolumeSlider("SBCommonVol", common, {20, VolumeRow, 20, 152});
    ECommonVol = makeValueBox("ECommonVol", common, {62, VolumeRow + 64, 40, 22});
    connect(WChoToRev, &TWheel::OnTrack, this, [this] { guarded([this] { WChoToRevTrack(); }); });
    connect(WChoToRev, &TWheel::OnSelect, this, [this] { guarded([this] { WChoToRevSelect(); }); });
    connect(EChoToRev, &ValueBox::DoubleClicked, this,
            [this] { guarded([this] { EChoToRevDbl(); }); });
    connect(BCommonMute, &SpeedButton::Click, this,
            [this] { guarded([this] { BCommonMuteClick(); }); });
    connect(SBCommonVol, &QScrollBar::valueChanged, this,
            [this](int position) { SBCommonVolChange(position); });
    connect(SBCommonVol, &ScrollLever::Scrolled, this,
            [this](int position, bool end) { guarded([&] { SBCommonVolScroll(position, end); }); });
    connect(ECommonVol, &ValueBox::DoubleClicked, this,
            [this] { guarded([this] { ECommonVolDbl(); }); });
    SBCommonVolChange(SBCommonVol->value());
    EChoToRev->setText(number(WChoToRev->Position()));
}

// Tracking of a reverb or chorus knob: its box, and the knobs and boxes of the layers that
// share the send; sent for all of them when `send` is set.
void TPEdit::effectSendTrack(std::array<TWheel*, 5>& knobs, std::array<ValueBox*, 5>& boxes,
                             BYTE address, int layer, bool send) {
    const int value = knobs.at(std::size_t(layer))->Position();
    boxes.at(std::size_t(layer))->setText(number(value));
    for (int other : mixer::LinkedLayers(m_model, layer)) {
        knobs.at(std::size_t(other))->SetPosition(value);
        boxes.at(std::size_t(other))->setText(number(value));
    }
    if (send)
        mixer::SendEffectSend(m_model, layer, address, BYTE(value));
}

void TPEdit::WRevTrack(int layer) {
    effectSendTrack(WRev, ERev, mixer::ReverbSendAddress, layer, SendWhileScrolling);
}

void TPEdit::WRevSelect(int layer) {
    if (!SendWhileScrolling)
        mixer::SendEffectSend(m_model, layer, mixer::ReverbSendAddress,
                              BYTE(WRev.at(std::size_t(layer))->Position()));
}

void TPEdit::ERevDbl(int layer) {
    WRev.at(std::size_t(layer))->SetPosition(defaultLayerByte(mixer::ReverbSendAddress));
    effectSendTrack(WRev, ERev, mixer::ReverbSendAddress, layer, true);
}

void TPEdit::WChoTrack(int layer) {
    effectSendTrack(WCho, ECho, mixer::ChorusSendAddress, layer, SendWhileScrolling);
}

void TPEdit::WChoSelect(int layer) {
    if (!SendWhileScrolling)
        mixer::SendEffectSend(m_model, layer, mixer::ChorusSendAddress,
                              BYTE(WCho.at(std::size_t(layer))->Position()));
}

void TPEdit::EChoDbl(int layer) {
    WCho.at(std::size_t(layer))->SetPosition(defaultLayerByte(mixer::ChorusSendAddress));
    effectSendTrack(WCho, ECho, mixer::ChorusSendAddress, layer, true);
}

void TPEdit::BVariClick(int layer) {
    const int source = mixer::VariClick(m_model, layer);
    BVari.at(std::size_t(layer))->setDown(mixer::IsVari(m_model, layer));
    if (source == 0)
        return;
    // Layer L joined the Vari layers: all of them take over the sends of `source`.
    effectSendTrack(WCho, ECho, mixer::ChorusSendAddress, source, true);
    effectSendTrack(WRev, ERev, mixer::ReverbSendAddress, source, true);
}

void TPEdit::WPanTrack(int layer) {
    const int value = WPan.at(std::size_t(layer))->Position();
    EPan.at(std::size_t(layer))->setText(QString::fromStdString(mixer::PanText(value)));
    if (SendWhileScrolling)
        mixer::SetLayerOf(m_model, layer, mixer::PanAddress, BYTE(value));
}

void TPEdit::WPanSelect(int layer) {
    if (!SendWhileScrolling)
        mixer::SetLayerOf(m_model, layer, mixer::PanAddress,
                          BYTE(WPan.at(std::size_t(layer))->Position()));
}

void TPEdit::BPanRandClick(int layer) {
    const auto L = std::size_t(layer);
    const bool random = mixer::PanRandClick(m_model, layer, WPan.at(L)->Position());
    BPanRand.at(L)->setDown(random);
    WPan.at(L)->setEnabled(!random);
    EPan.at(L)->setEnabled(!random);
}

void TPEdit::EPanDbl(int layer) {
    const auto L = std::size_t(layer);
    WPan.at(L)->SetPosition(mixer::PanCentre);
    EPan.at(L)->setText(QString::fromStdString(mixer::PanText(mixer::PanCentre)));
    mixer::SetLayerOf(m_model, layer, mixer::PanAddress, mixer::PanCentre);
    refreshPanColumn(layer);
}

void TPEdit::refreshPanColumn(int layer) {
    const auto L = std::size_t(layer);
    const int pan = m_model.LayerValue(layer, mixer::PanAddress);
    const bool random = pan == mixer::PanRandom;
    BPanRand.at(L)->setDown(random);
    WPan.at(L)->setEnabled(!random);
    EPan.at(L)->setEnabled(!random);
    // A random pan leaves the knob where it was, ready for the Rand button going up.
    if (!random) {
        WPan.at(L)->SetPosition(pan);
        EPan.at(L)->setText(QString::fromStdString(mixer::PanText(WPan.at(L)->Position())));
    }
}

void TPEdit::SBVolChange(int layer, int position) {
    EVol.at(std::size_t(layer))->setText(number(mixer::VolumeOfPosition(position)));
}

void TPEdit::SBVolScroll(int layer, int position, bool endOfScroll) {
    mixer::VolumeScroll(m_model, layer, position, endOfScroll);
}

void TPEdit::EVolDbl(int layer) {
    SBVol.at(std::size_t(layer))->setValue(mixer::DefaultVolumePosition);
    mixer::VolumeReset(m_model, layer);
}

void TPEdit::BMuteClick(int layer) {
    BMute.at(std::size_t(layer))->setDown(mixer::MuteClick(m_model, layer));
}

namespace {

mixer::VolumePositions volumePositions(const std::array<ScrollLever*, 5>& sliders) {
    return {sliders[1]->value(), sliders[2]->value(), sliders[3]->value(), sliders[4]->value()};
}

} // namespace

void TPEdit::BSoloClick(int layer) {
    const int up = mixer::SoloClick(m_model, layer, volumePositions(SBVol));
    if (up != 0)
        BSolo.at(std::size_t(up))->setDown(false);
    BSolo.at(std::size_t(layer))->setDown(SoloLayer == layer);
}

void TPEdit::LayerSoloClick() {
    const int layer = CurrentLayer;
    const int up = mixer::LayerSoloClick(m_model, volumePositions(SBVol));
    if (up != 0)
        BSolo.at(std::size_t(up))->setDown(false);
    BSolo.at(std::size_t(layer))->setDown(SoloLayer == layer);
}

void TPEdit::SBCommonVolChange(int position) {
    ECommonVol->setText(number(mixer::VolumeOfPosition(position)));
}

void TPEdit::SBCommonVolScroll(int position, bool endOfScroll) {
    mixer::CommonVolumeScroll(m_model, position, endOfScroll);
}

void TPEdit::BCommonMuteClick() {
    mixer::CommonMuteClick(m_model, SBCommonVol->value());
    BCommonMute->setDown(CommonMuted);
}

void TPEdit::ECommonVolDbl() {
    SBCommonVol->setValue(mixer::DefaultVolumePosition);
    mixer::CommonVolumeReset(m_model);
}

void TPEdit::WChoToRevTrack() {
    EChoToRev->setText(number(WChoToRev->Position()));
    if (SendWhileScrolling)
        m_model.SetCommon(mixer::ChorusToReverbAddress, BYTE(WChoToRev->Position()));
}

void TPEdit::WChoToRevSelect() {
    if (!SendWhileScrolling)
        m_model.SetCommon(mixer::ChorusToReverbAddress, BYTE(WChoToRev->Position()));
}

void TPEdit::EChoToRevDbl() {
    WChoToRev->SetPosition(editor::CommonDefault(mixer::ChorusToReverbAddress));
    m_model.SetCommon(mixer::ChorusToReverbAddress, BYTE(WChoToRev->Position()));
    EChoToRev->setText(number(WChoToRev->Position()));
}

void TPEdit::RefreshMixerMutes() {
    for (int layer = 1; layer <= 4; ++layer)
        BMute.at(std::size_t(layer))
            ->setDown(m_model.LayerValue(layer, mixer::LayerSwitchAddress) == 0);
}

// The redraw of the page, in its fixed order; it sends nothing.
void TPEdit::RefreshMixer() {
    auto byteOf = [this](int layer, BYTE address) {
        return std::clamp(int(m_model.LayerValue(layer, address)), 0, 127);
    };
    for (int layer = 1; layer <= 4; ++layer) {
        const auto L = std::size_t(layer);
        ERev[L]->setText(number(byteOf(layer, mixer::ReverbSendAddress)));
        ECho[L]->setText(number(byteOf(layer, mixer::ChorusSendAddress)));
    }
    for (int layer = 1; layer <= 4; ++layer) {
        const auto L = std::size_t(layer);
        WRev[L]->SetPosition(byteOf(layer, mixer::ReverbSendAddress));
        WCho[L]->SetPosition(byteOf(layer, mixer::ChorusSendAddress));
    }
    for (int layer = 1; layer <= 4; ++layer)
        BVari.at(std::size_t(layer))->setDown(mixer::IsVari(m_model, layer));
    for (int layer = 1; layer <= 4; ++layer)
        refreshPanColumn(layer);
    const int choToRev = std::clamp(int(m_model.CommonValue(mixer::ChorusToReverbAddress)), 0, 127);
    WChoToRev->SetPosition(choToRev);
    EChoToRev->setText(number(choToRev));
    SoloLayer = 0;
    for (int layer = 1; layer <= 4; ++layer)
        BSolo.at(std::size_t(layer))->setDown(false);
    RefreshMixerMutes();
    for (int layer = 1; layer <= 4; ++layer)
        SBVol.at(std::size_t(layer))
            ->setValue(mixer::PositionOfVolume(byteOf(layer, mixer::VolumeAddress)));
    CommonMuted = false;
    BCommonMute->setDown(false);
    SBCommonVol->setValue(mixer::PositionOfVolume(
        std::clamp(int(m_model.CommonValue(mixer::PerformanceVolumeAddress)), 0, 127)));
}
