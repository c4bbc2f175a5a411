// The Layer page shared by the four layer tabs: voice, tune, note and velocity limits, filter,
// LFO and the three envelopes of the layer shown, its buttons and the Edit menu's layer items.

#include "windows/editor/TPEdit.h"

#include "controls/TKeyboard.h"
#include "controls/TMidiKeyb.h"
#include "core/Core.h"
#include "cs1x/DefaultImages.h"
#include "cs1x/LoadConstantTables.h"
#include "platform/ui/ScrollLever.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/ValueBox.h"
#include "windows/ProgramObjects.h"
#include "windows/editor/EditorWidgets.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QTabBar>

#include <algorithm>

using namespace editor::widgets;

namespace {

constexpr int FirstLayerTab = 3;

// One row of a slider group: label, slider and value box.
constexpr int RowHeight = 24;
constexpr int LabelWidth = 68;
constexpr int SliderWidth = 112;
constexpr int BoxWidth = 40;
constexpr int ColumnWidth = 236;

QRect rowLabel(int row) {
    return {8, 20 + RowHeight * row, LabelWidth, 22};
}
QRect rowSlider(int row) {
    return {8 + LabelWidth, 22 + RowHeight * row, SliderWidth, 18};
}
QRect rowBox(int row) {
    return {12 + LabelWidth + SliderWidth, 20 + RowHeight * row, BoxWidth, 22};
}
int groupHeight(int rows) {
    return 24 + RowHeight * rows;
}

// The mouse keyboard, when the program has one.
TKeyboard* mouseKeyboard() {
    return MidiKeyb ? &MidiKeyb->Keyboard1() : nullptr;
}

} // namespace

void TPEdit::createLayerPage() {
    QWidget* page = LayerPage;

    // Voice.
    QGroupBox* voice = makeGroup("GBVoice", "Voice", page, {6, 4, 716, 52});
    makeLabel("Bank", voice, {8, 22, 36, 22});
    CBBank = makeList("CBBank", voice, {46, 21, 100, 24});
    CBBank->setMaxVisibleItems(20);
    for (const editor::BankEntry& entry : editor::BankEntries())
        CBBank->addItem(QString::fromStdString(entry.name));
    // The label of the voice's program list; its hint (given at start-up) tells how to browse
    // the voices by ear.
    LProgram = makeLabel("Program", voice, {160, 22, 54, 22});
    LProgram->setObjectName("LProgram");
    CBProgram = makeList("CBProgram", voice, {216, 21, 240, 24});
    CBProgram->setMaxVisibleItems(20);
    connect(CBBank, &QComboBox::activated, this,
            [this](int entry) { guarded([&] { CBBankChange(entry); }); });
    connect(CBProgram, &QComboBox::activated, this,
            [this](int entry) { guarded([&] { CBProgramChange(entry); }); });

    BLayerSolo = makeButton("BLayerSolo", "Solo", voice, {458, 21, 56, 24});
    BLayerSolo->setToolTip("Enable only this layer");
    BLayerMute = makeButton("BLayerMute", "Mute", voice, {518, 21, 56, 24});
    BLayerMute->setToolTip("Mute this layer");
    BLayerMono = makeButton("BLayerMono", "Mono", voice, {578, 21, 56, 24});
    BLayerMono->setToolTip("Mono allows only one note at once");
    BAllLayers = makeButton("BAllLayers", "All Layers", voice, {638, 21, 72, 24});
    BAllLayers->setToolTip("Change all layers simultanously");
    connect(BLayerSolo, &SpeedButton::Click, this,
            [this] { guarded([this] { BLayerSoloClick(); }); });
    connect(BLayerMute, &SpeedButton::Click, this,
            [this] { guarded([this] { BLayerMuteClick(); }); });
    connect(BLayerMono, &SpeedButton::Click, this,
            [this] { guarded([this] { BLayerMonoClick(); }); });
    connect(BAllLayers, &SpeedButton::Click, this,
            [this] { guarded([this] { BAllLayersClick(); }); });

    // The slider groups in three columns.
    const int x1 = 6, x2 = x1 + ColumnWidth + 4, x3 = x2 + ColumnWidth + 4;
    QGroupBox* tune = makeGroup("GBTune", "Tune", page, {x1, 60, ColumnWidth, groupHeight(2)});
    QGroupBox* note = makeGroup("GBNote", "Note", page, {x1, 136, ColumnWidth, groupHeight(2)});
    QGroupBox* filter =
        makeGroup("GBFilter", "Filter", page, {x1, 212, ColumnWidth, groupHeight(2)});
    QGroupBox* velocity =
        makeGroup("GBVelocity", "Velocity", page, {x2, 60, ColumnWidth, groupHeight(4)});
    QGroupBox* lfo = makeGroup("GBLFO", "LFO", page, {x3, 60, ColumnWidth, groupHeight(6)});
    lfo->setToolTip("Low Frequency Oscillator");

    struct Place {
        QGroupBox* group;
        int row;
        const char* hint;
    };
    const char* noteHint = "Pressing a note on the keyboard will select it";
    const Place places[] = {
        {tune, 0, nullptr},
        {note, 0, noteHint},
        {note, 1, noteHint},
        {filter, 0, nullptr},
        {filter, 1, nullptr},
        {velocity, 0, nullptr},
        {velocity, 1, nullptr},
        {velocity, 2, nullptr},
        {velocity, 3, nullptr},
        {lfo, 3, "Amplitude Modulation (acts on Volume)"},
        {lfo, 4, "Filter Modulation (Cut off)"},
        {lfo, 5, "Pitch modulation"},
        {lfo, 2, nullptr},
    };
    for (int tag = 1; tag <= 13; ++tag) {
        const editor::LayerHoriSlider& row = editor::LayerHoriSliderOfTag(tag);
        const Place& place = places[tag - 1];
        QLabel* label = makeLabel(row.label, place.group, rowLabel(place.row));
        if (place.hint)
            label->setToolTip(place.hint);
        auto* slider = new ScrollLever(Qt::Horizontal, place.group);
        slider->setObjectName(row.slider);
        slider->setGeometry(rowSlider(place.row));
        slider->setRange(row.min, row.max);
        slider->setPageStep(editor::LayerLargeStep);
        slider->setInvertedControls(false);
        slider->setProperty("Tag", tag);
        auto* box = makeBox(row.box, ValueBox::Kind::ReadOnly, place.group, rowBox(place.row));
        box->setProperty("Tag", tag);
        m_layerHori.at(std::size_t(tag)) = slider;
        m_layerHoriBoxes.at(std::size_t(tag)) = box;
        connect(slider, &QScrollBar::valueChanged, this,
                [this, tag](int position) { LayerHoriChange(tag, position); });
        connect(slider, &ScrollLever::Scrolled, this, [this, tag](int position, bool end) {
            guarded([&] { LayerHoriScroll(tag, position, end); });
        });
        connect(box, &ValueBox::DoubleClicked, this,
                [this, tag] { guarded([&] { ELayerHoriDbl(tag); }); });
    }

    makeLabel("Detune", tune, rowLabel(1));
    SBTuneDetune = new ScrollLever(Qt::Horizontal, tune);
    SBTuneDetune->setObjectName("SBTuneDetune");
    SBTuneDetune->setGeometry(rowSlider(1));
    SBTuneDetune->setRange(0, editor::DetuneMax);
    SBTuneDetune->setPageStep(editor::LayerLargeStep);
    SBTuneDetune->setInvertedControls(false);
    ETuneDetune = makeBox("ETuneDetune", ValueBox::Kind::ReadOnly, tune, rowBox(1));
    connect(SBTuneDetune, &QScrollBar::valueChanged, this,
            [this](int position) { SBTuneDetuneChange(position); });
    connect(SBTuneDetune, &ScrollLever::Scrolled, this, [this](int position, bool end) {
        guarded([&] { SBTuneDetuneScroll(position, end); });
    });
    connect(ETuneDetune, &ValueBox::DoubleClicked, this,
            [this] { guarded([this] { ETuneDetuneDbl(); }); });

    makeLabel("Wave", lfo, rowLabel(0));
    CBLFOWave = makeList("CBLFOWave", lfo, {8 + LabelWidth, 20, SliderWidth + BoxWidth + 4, 22});
    CBLFOWave->setToolTip("LFO Wave");
    for (const char* wave : editor::LFOWaveNames)
        CBLFOWave->addItem(wave);
    makeLabel("Key Sync", lfo, rowLabel(1));
    CBLFOSync = makeList("CBLFOSync", lfo,
                         {8 + LabelWidth, 20 + RowHeight, SliderWidth + BoxWidth + 4, 22});
    CBLFOSync->setToolTip("LFO Key Sync");
    for (const char* sync : editor::LFOSyncNames)
        CBLFOSync->addItem(sync);
    connect(CBLFOWave, &QComboBox::activated, this,
            [this](int entry) { guarded([&] { CBLFOWaveChange(entry); }); });
    connect(CBLFOSync, &QComboBox::activated, this,
            [this](int entry) { guarded([&] { CBLFOSyncChange(entry); }); });

    // The envelopes: a column per slider, label above, value box below.
    constexpr int Pitch = 48;
    QGroupBox* amp = makeGroup("GBAmpEG", "Amplitude EG", page, {6, 300, 4 * Pitch + 12, 166});
    amp->setToolTip("Amplitude Envelope Generator");
    QGroupBox* feg =
        makeGroup("GBFilterEG", "Filter EG", page, {6 + 4 * Pitch + 16, 300, 4 * Pitch + 12, 166});
    feg->setToolTip("Filter Envelope Generator");
    QGroupBox* peg =
        makeGroup("GBPitchEG", "Pitch EG", page, {6 + 8 * Pitch + 32, 300, 6 * Pitch + 12, 166});
    peg->setToolTip("Pitch Envelope Generator");
    for (int tag = 1; tag <= 14; ++tag) {
        const editor::LayerVertSlider& row = editor::LayerVertSliderOfTag(tag);
        QGroupBox* group = tag <= 4 ? amp : tag <= 8 ? feg : peg;
        const int column = tag <= 4 ? tag - 1 : tag <= 8 ? tag - 5 : tag - 9;
        const int x = 10 + Pitch * column;
        QLabel* label = makeLabel(row.label, group, {x, 18, 40, 16});
        label->setAlignment(Qt::AlignHCenter);
        label->setToolTip(row.hint);
        auto* slider = new ScrollLever(Qt::Vertical, group);
        slider->setObjectName(row.slider);
        slider->setGeometry(x + 11, 36, 18, 96);
        slider->setRange(0, row.maxPosition);
        slider->setPageStep(editor::LayerLargeStep);
        slider->setProperty("Tag", tag);
        auto* box = makeBox(row.box, ValueBox::Kind::ReadOnly, group, {x, 136, 40, 22});
        box->setProperty("Tag", tag);
        m_layerVert.at(std::size_t(tag)) = slider;
        m_layerVertBoxes.at(std::size_t(tag)) = box;
        connect(slider, &QScrollBar::valueChanged, this,
                [this, tag](int position) { LayerVertChange(tag, position); });
        connect(slider, &ScrollLever::Scrolled, this, [this, tag](int position, bool end) {
            guarded([&] { LayerVertScroll(tag, position, end); });
        });
        connect(box, &ValueBox::DoubleClicked, this,
                [this, tag] { guarded([&] { ELayerVertDbl(tag); }); });
    }

    // The layer of a new page shows the layer defaults until the first redraw.
    for (int tag = 1; tag <= 13; ++tag) {
        const editor::LayerHoriSlider& row = editor::LayerHoriSliderOfTag(tag);
        LayerHoriSlider(tag)->setValue(cs1x::dataByte(cs1x::DefaultLayer, row.address));
        LayerHoriChange(tag, LayerHoriSlider(tag)->value());
    }
    for (int tag = 1; tag <= 14; ++tag) {
        const editor::LayerVertSlider& row = editor::LayerVertSliderOfTag(tag);
        LayerVertSlider(tag)->setValue(127 - cs1x::dataByte(cs1x::DefaultLayer, row.address));
        LayerVertChange(tag, LayerVertSlider(tag)->value());
    }
    SBTuneDetune->setValue(128);
    SBTuneDetuneChange(128);

    connect(CopyLayer1, &QAction::triggered, this,
            [this] { guarded([this] { CopyLayer1Click(); }); });
    connect(PasteLayer1, &QAction::triggered, this,
            [this] { guarded([this] { PasteLayer1Click(); }); });
    connect(ResetLayer1, &QAction::triggered, this,
            [this] { guarded([this] { ResetLayer1Click(); }); });
}

void TPEdit::LayerHoriChange(int tag, int position) {
    if (ValueBox* box = LayerHoriBox(tag))
        box->setText(QString::fromStdString(editor::LayerHoriText(tag, position)));
}

void TPEdit::LayerHoriScroll(int tag, int position, bool endOfScroll) {
    int other = 0;
    if (tag == editor::NoteHighTag)
        other = LayerHoriSlider(editor::NoteLowTag)->value();
    else if (tag == editor::NoteLowTag)
        other = LayerHoriSlider(editor::NoteHighTag)->value();
    const int shown = m_layerRules.HoriScroll(tag, position, other, endOfScroll);
    if (shown == position)
        return;
    ScrollLever* slider = LayerHoriSlider(tag);
    // A step is reported before the value takes it: moving the thumb makes the bar take the
    // limited position instead.
    if (endOfScroll)
        slider->setValue(shown);
    else
        slider->setSliderPosition(shown);
}

void TPEdit::ELayerHoriDbl(int tag) {
    LayerHoriSlider(tag)->setValue(m_layerRules.HoriReset(tag));
}

void TPEdit::LayerVertChange(int tag, int position) {
    if (ValueBox* box = LayerVertBox(tag))
        box->setText(QString::fromStdString(editor::LayerVertText(position)));
}

void TPEdit::LayerVertScroll(int tag, int position, bool endOfScroll) {
    m_layerRules.VertScroll(tag, position, endOfScroll);
}

void TPEdit::ELayerVertDbl(int tag) {
    LayerVertSlider(tag)->setValue(m_layerRules.VertReset(tag));
}

void TPEdit::SBTuneDetuneChange(int position) {
    ETuneDetune->setText(QString::fromStdString(
        editor::DetuneText(position, QLocale().decimalPoint().toStdString())));
}

void TPEdit::SBTuneDetuneScroll(int position, bool endOfScroll) {
    m_layerRules.DetuneScroll(position, endOfScroll);
}

void TPEdit::ETuneDetuneDbl() {
    SBTuneDetune->setValue(m_layerRules.DetuneReset());
}

void TPEdit::fillProgramList(int entry) {
    const editor::ProgramList list = editor::ProgramListOf(cs1x::ConstantTables, entry);
    QSignalBlocker quiet(CBProgram);
    CBProgram->clear();
    // Only the entries up to the highest selectable one are offered.
    for (int line = 0; line <= list.highest; ++line)
        CBProgram->addItem(QString::fromStdString(list.lines[std::size_t(line)]));
    CBProgram->setCurrentIndex(std::clamp(m_layerRules.StoredProgram(), 0, list.highest));
}

void TPEdit::CBBankChange(int entry) {
    if (entry < 0)
        return;
    TKeyboard* keyboard = mouseKeyboard();
    if (keyboard)
        keyboard->ReleaseAll();
    const editor::BankEntry& bank = editor::BankEntries().at(std::size_t(entry));
    m_model.SetLayer(editor::VoiceMsbAddress, bank.msb);
    m_model.SetLayer(editor::VoiceLsbAddress, bank.lsb);
    fillProgramList(entry);
    m_layerRules.ProgramPick(CBProgram->currentIndex());
    if (keyboard)
        keyboard->Restrike();
}

void TPEdit::CBProgramChange(int entry) {
    if (entry < 0)
        return;
    TKeyboard* keyboard = mouseKeyboard();
    if (keyboard)
        keyboard->ReleaseAll();
    m_layerRules.ProgramPick(entry);
    if (keyboard)
        keyboard->Restrike();
}

void TPEdit::CBLFOWaveChange(int entry) {
    m_layerRules.LFOWavePick(entry);
}

void TPEdit::CBLFOSyncChange(int entry) {
    m_layerRules.LFOSyncPick(entry);
}

void TPEdit::showLayerButtons() {
    BLayerSolo->setDown(m_layerRules.SoloShownDown());
    BLayerMute->setDown(m_layerRules.MuteShownDown());
    BLayerMono->setDown(m_layerRules.MonoShownDown());
}

void TPEdit::BLayerSoloClick() {
    // The same solo as the Mixer page's, for CurrentLayer: its Solo buttons follow.
    LayerSoloClick();
    showLayerButtons();
}

void TPEdit::BLayerMuteClick() {
    m_layerRules.MuteClick();
    showLayerButtons();
}

void TPEdit::BLayerMonoClick() {
    m_layerRules.MonoClick();
    showLayerButtons();
}

void TPEdit::BAllLayersClick() {
    AllLayers = !AllLayers;
    BAllLayers->setDown(AllLayers);
}

void TPEdit::CopyLayer1Click() {
    m_layerRules.CopyLayer();
    PasteLayer1->setEnabled(true);
}

void TPEdit::PasteLayer1Click() {
    if (!ClipboardValid)
        return;
    m_layerRules.PasteLayer();
    RefreshLayerPage(TabbedNotebook1->currentIndex());
    core::Core::current().SendCurrent();
    m_history->Replaced();
}

void TPEdit::ResetLayer1Click() {
    m_layerRules.ResetLayer();
    RefreshLayerPage(TabbedNotebook1->currentIndex());
    core::Core::current().SendCurrent();
    m_history->Replaced();
}

void TPEdit::RefreshLayerPage(int tab) {
    if (tab < FirstLayerTab)
        return;
    CurrentLayer = BYTE(tab - 2);
    AllLayers = BAllLayers->isDown();
    showLayerButtons();
    for (int tag = 1; tag <= 13; ++tag)
        LayerHoriSlider(tag)->setValue(m_layerRules.HoriPosition(tag));
    for (int tag = 1; tag <= 14; ++tag)
        LayerVertSlider(tag)->setValue(m_layerRules.VertPosition(tag));
    const int bank = m_layerRules.ShownBankEntry();
    {
        QSignalBlocker quiet(CBBank);
        CBBank->setCurrentIndex(bank);
    }
    fillProgramList(bank);
    SBTuneDetune->setValue(m_layerRules.DetunePosition());
    QSignalBlocker quietWave(CBLFOWave), quietSync(CBLFOSync);
    CBLFOWave->setCurrentIndex(m_layerRules.ShownLFOWave());
    CBLFOSync->setCurrentIndex(m_layerRules.ShownLFOSync());
}

// A note played on the mouse keyboard sets the note limit whose control has the focus, as a
// completed user scroll of that limit: limited by the other one and sent at once.
void TPEdit::KeyboardNote(int note, int velocity) {
    guarded([&] {
        if (velocity <= 0 || !isVisible() || note < 0 || note > 127)
            return;
        const QWidget* focused = focusWidget();
        if (!focused)
            return;
        int tag = 0;
        if (focused == LayerHoriSlider(editor::NoteHighTag) ||
            focused == LayerHoriBox(editor::NoteHighTag))
            tag = editor::NoteHighTag;
        else if (focused == LayerHoriSlider(editor::NoteLowTag) ||
                 focused == LayerHoriBox(editor::NoteLowTag))
            tag = editor::NoteLowTag;
        if (tag == 0)
            return;
        const int other =
            LayerHoriSlider(tag == editor::NoteHighTag ? editor::NoteLowTag : editor::NoteHighTag)
                ->value();
        constexpr bool endOfScroll = true;
        LayerHoriSlider(tag)->setValue(m_layerRules.HoriScroll(tag, note, other, endOfScroll));
    });
}
