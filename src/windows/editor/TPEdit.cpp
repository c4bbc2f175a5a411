// The editor window: creation, pages, menus and commands, and the refresh protocol.

#include "windows/editor/TPEdit.h"

#include "core/Core.h"
#include "cs1x/LoadConstantTables.h"
#include "cs1x/PerformanceData.h"
#include "midi/TMidiOutput.h"
#include "platform/Messages.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"
#include "platform/ui/ScrollLever.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/ValueBox.h"
#include "windows/ProgramObjects.h"
#include "windows/banktools/TRandomizer.h"
#include "windows/transfer/TQuestion.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

constexpr UINT RefreshMessage = 1024;
constexpr int HelpEditor = 50;
constexpr int HelpContents = 1;
constexpr int HelpUpdate = 43;
constexpr int HelpLayer = 54;

// Tab indices of TabbedNotebook1 below 3 are the notebook's pages; the Layer tabs share one.
constexpr int MixerTab = 1;
constexpr int KnobsTab = 2;
constexpr int FirstLayerTab = 3;
constexpr int LayerNotebookPage = 3;

} // namespace

TPEdit::TPEdit(QWidget* parent) : QWidget(parent), m_model(core::Core::current().Editor()) {
    setObjectName("PEdit");
    setWindowTitle("CS1x Performance-Editor");
    platform::ui::setHelpTopic(this, HelpEditor);
    // The knob sets go to the output port on the receive channel.
    m_knobRules.ControlChange = [](BYTE controller, BYTE value) {
        if (MidiOutPort)
            MidiOutPort->PutChannelShort(0xB0, controller, value);
    };
    m_window = std::make_unique<platform::HiddenWindow>([this](UINT message, WPARAM code, LPARAM) {
        if (message == RefreshMessage)
            refresh(int(code));
    });

    // Real numbers of the variation group follow the system's decimal separator.
    m_variation = std::make_unique<editor::EffectVariation>(cs1x::ConstantTables,
                                                            QLocale().decimalPoint().toStdString());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    createMenus();
    layout->setMenuBar(MainMenu);

    TabbedNotebook1 = new QTabBar(this);
    TabbedNotebook1->setObjectName("TabbedNotebook1");
    for (const char* tab : {"Common", "Mixer", "Knobs", "Layer 1", "Layer 2", "Layer 3", "Layer 4"})
        TabbedNotebook1->addTab(tab);
    TabbedNotebook1->setExpanding(false);
    layout->addWidget(TabbedNotebook1);

    EditNotebook = new QStackedWidget(this);
    EditNotebook->setObjectName("EditNotebook");
    CommonPage = new QWidget(EditNotebook);
    CommonPage->setObjectName("Common");
    MixerPage = new QWidget(EditNotebook);
    MixerPage->setObjectName("Mixer");
    KnobsPage = new QWidget(EditNotebook);
    KnobsPage->setObjectName("Knobs");
    LayerPage = new QWidget(EditNotebook);
    LayerPage->setObjectName("Layer");
    for (QWidget* page : {CommonPage, MixerPage, KnobsPage, LayerPage})
        EditNotebook->addWidget(page);
    layout->addWidget(EditNotebook);
    // The Knobs page's sensitivity sliders join the common sliders' table before it is bound.
    createKnobsPage();
    createCommonPage();
    createMixerPage();
    createLayerPage();
    fillLists();
    fillPresetBox(0);
    CBPreset->setEditText(editor::EffectPresets::InitialText);
    fillControlTables();

    connect(TabbedNotebook1, &QTabBar::currentChanged, this,
            [this](int tab) { guarded([&] { TabbedNotebook1Change(tab); }); });

    // FormCreate: the window keeps the size it is designed with.
    // Narrow enough for an 800-pixel screen, with room to place it left of the middle there.
    resize(sizeHint().expandedTo(QSize(728, 524)));
    DesignWidth = width();
    DesignHeight = height();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (DesignWidth > 50 && (!screen || DesignWidth < screen->geometry().width()))
        setFixedSize(DesignWidth, DesignHeight);
    EArpTempo->setText(QString::number(editor::ArpTempoOfPosition(SBArpTempo->value())));
    // Every slider is played from the keyboard as well: a click or Tab gives it the focus.
    for (ScrollLever* slider : findChildren<ScrollLever*>())
        slider->TakeKeyboard();
    // A note limit takes the focus from its value box too, so that a note played on the mouse
    // keyboard sets it.
    for (int tag : {editor::NoteHighTag, editor::NoteLowTag})
        LayerHoriBox(tag)->setFocusPolicy(Qt::StrongFocus);
    createHistory();
    // Whoever replaces the buffer or changes it asks the editor to redraw through the core.
    core::Core& c = core::Core::current();
    connect(&c, &core::Core::refreshRequested, this, [this](int code) { RequestRefresh(code); });
    connect(&c, &core::Core::editBufferLoaded, this, [this] { AnotherPerformanceLoaded(); });
    connect(&c, &core::Core::parameterReceived, this,
            [this](int layer, BYTE address) { ShowReceivedParameter(layer, address); });
    connect(&c, &core::Core::notePlayed, this,
            [this](int note, int velocity) { KeyboardNote(note, velocity); });
}

TPEdit::~TPEdit() {
    // The history outlives the window: it no longer reports to it.
    if (m_history)
        m_history->EventDoneWanted = nullptr;
}

void TPEdit::createMenus() {
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName("MainMenu");
    QMenu* file = MainMenu->addMenu("&File");
    New1 = file->addAction("&New");
    Randomizer1 = file->addAction("&Randomizer...");
    BOpen = file->addAction("&Open");
    BSave = file->addAction("&Save");
    BSaveAs = file->addAction("Save &As");
    // The desktop's standard keys for the file commands, in the whole window.
    BOpen->setShortcut(QKeySequence("Ctrl+O"));
    BSave->setShortcut(QKeySequence("Ctrl+S"));
    BSaveAs->setShortcut(QKeySequence("Ctrl+Shift+S"));
    addActions({BOpen, BSave, BSaveAs});
    file->addSeparator();
    Close = file->addAction("&Close PFM-Editor");
    QMenu* edit = MainMenu->addMenu("&Edit");
    CopyLayer1 = edit->addAction("&Copy Layer Params");
    PasteLayer1 = edit->addAction("&Paste Layer Params");
    ResetLayer1 = edit->addAction("&Reset Layer Params");
    for (QAction* item : {CopyLayer1, PasteLayer1, ResetLayer1})
        item->setEnabled(false);
    QMenu* cs1x = MainMenu->addMenu("&CS1x");
    BSend = cs1x->addAction("&Send");
    BReceive = cs1x->addAction("&Receive");
    QMenu* help = MainMenu->addMenu("&Help");
    PerformanceEditor1 = help->addAction("&PFM-Editor");
    Contents1 = help->addAction("&Contents");
    // F1 over a help item opens the topic the item opens.
    platform::ui::setHelpTopic(PerformanceEditor1, HelpEditor);
    platform::ui::setHelpTopic(Contents1, HelpContents);

    connect(New1, &QAction::triggered, this, [this] { guarded([this] { New1Click(); }); });
    connect(Randomizer1, &QAction::triggered, this, [] {
        if (Randomizer) {
            Randomizer->show();
            Randomizer->raise();
        }
    });
    connect(Close, &QAction::triggered, this, [this] { CloseClick(); });
    connect(BSend, &QAction::triggered, this, [this] { guarded([this] { BSendClick(); }); });
    connect(BReceive, &QAction::triggered, this, [this] { guarded([this] { BReceiveClick(); }); });
    connect(BOpen, &QAction::triggered, this, [this] { guarded([this] { BOpenClick(); }); });
    connect(BSave, &QAction::triggered, this, [this] { guarded([this] { BSaveClick(); }); });
    connect(BSaveAs, &QAction::triggered, this, [this] { guarded([this] { BSaveAsClick(); }); });
    connect(PerformanceEditor1, &QAction::triggered, this,
            [] { platform::ui::requestHelp(HelpEditor); });
    connect(Contents1, &QAction::triggered, this, [] { platform::ui::requestHelp(HelpContents); });
}

void TPEdit::fillLists() {
    for (const char* category : cs1x::CategoryAbbrev)
        CBCategory->addItem(category);
    for (const char* type : editor::ArpTypeNames)
        CBArpType->addItem(type);
    for (const char* division : editor::ArpSubDivNames)
        CBArpSubDiv->addItem(division);
    fillEffectLists();
}

void TPEdit::InitEditor() {
    ClipboardValid = false;
    m_presets = editor::EffectPresets();
    fillPresetBox(0);
    CBPreset->setEditText(editor::EffectPresets::InitialText);
    {
        QSignalBlocker quiet(CBCategory), quietType(CBArpType), quietDivision(CBArpSubDiv);
        QSignalBlocker quietReverb(CBRevType), quietChorus(CBChoType), quietVari(CBVariType);
        for (QComboBox* list :
             {CBCategory, CBArpType, CBArpSubDiv, CBRevType, CBChoType, CBVariType})
            list->clear();
        fillLists();
    }
    {
        QSignalBlocker quiet(TabbedNotebook1);
        TabbedNotebook1->setCurrentIndex(0);
    }
    EditNotebook->setCurrentIndex(0);
    AllLayers = false;
    BAllLayers->setDown(false);
    SoloLayer = 0;
    CommonMuted = false;
    fillControlTables();
    cs1x::LoadConstantTables(InitErrorCode);
    RefreshSerial = 0;
    m_model.ParamMsg = {0xF0, 0x43, 0x10, 0x4B, 0x60, 0, 0, 0, 0xF7};
    m_model.ParamMsg2 = {0xF0, 0x43, 0x10, 0x4B, 0x60, 0, 0, 0, 0, 0xF7};
    LProgram->setToolTip("Having a note on the Mouse-Keyboard\nin hold mode lets you easily "
                         "browse\nthrough the material voices.");
}

void TPEdit::guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        platform::ui::messageBox(e.what(), platform::ui::Icon::Error, platform::ui::Ok);
    }
}

// Refresh protocol. A request is a posted message, so it runs after the handler that replaced
// the buffer. A full refresh lets pending events run between its steps and stops when the
// buffer was replaced meanwhile; the request that replacement posted then draws everything.
void TPEdit::RequestRefresh(int code) {
    // Whoever replaced the buffer asks for this redraw: the replacement is an edit step.
    bufferReplaced();
    PostMessage(m_window->handle(), RefreshMessage, WPARAM(code), 0);
}

void TPEdit::refresh(int code) {
    guarded([&] {
        m_lastRefreshCode = code;
        if (code != 0) {
            for (editor::RefreshStep step : editor::RefreshSteps(code))
                runStep(step);
            return;
        }
        if (!isVisible())
            return;
        if (m_inFullRefresh) {
            m_fullAgain = true;
            return;
        }
        // Requests of a burst that are still queued once everything is drawn redraw nothing.
        if (m_fullValid && m_fullSerial == RefreshSerial)
            return;
        // Cleared however the refresh ends; a request handled inside it never clears it.
        struct Running {
            bool& flag;
            explicit Running(bool& f) : flag(f) { flag = true; }
            ~Running() { flag = false; }
        } running(m_inFullRefresh);
        do {
            m_fullAgain = false;
            fullRefresh();
        } while (m_fullAgain && isVisible());
    });
}

void TPEdit::fullRefresh() {
    const std::uint16_t s = RefreshSerial;
    m_fullValid = false;
    const std::vector<editor::RefreshStep> steps = editor::RefreshSteps(0);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        runStep(steps[i]);
        if (i + 1 == steps.size())
            break;
        {
            platform::ScopedMessageWait wait;
            QApplication::processEvents();
        }
        if (RefreshSerial != s) {
            m_fullAgain = true;
            return;
        }
    }
    m_fullSerial = s;
    m_fullValid = true;
    ++m_fullRefreshes;
}

void TPEdit::runStep(editor::RefreshStep step) {
    using S = editor::RefreshStep;
    switch (step) {
    case S::Arpeggiator:
        RefreshArp();
        break;
    case S::NameCategory:
        refreshNameCategory();
        break;
    case S::CommonSliders:
        refreshCommonSliders();
        refreshPorta();
        break;
    case S::Layer:
        refreshLayerPage();
        break;
    case S::EffectTypes:
        RefreshEffectTypes();
        break;
    case S::Variation: {
        QSignalBlocker quiet(CBPreset);
        CBPreset->setCurrentIndex(0);
    }
        RefreshVariation();
        break;
    case S::Mixer:
        RefreshMixer();
        break;
    case S::Knobs:
        RefreshKnobs();
        break;
    }
}

void TPEdit::refreshLayerPage() {
    if (TabbedNotebook1->currentIndex() < FirstLayerTab)
        return;
    RefreshLayerPage(TabbedNotebook1->currentIndex());
    ++m_layerRefreshes;
}

// A window brought back from the task bar (a spontaneous show) is not shown anew: a solo, the
// common mute and a knob set being recorded go on. It redraws only what it missed meanwhile.
void TPEdit::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) {
        if (!m_fullValid || m_fullSerial != RefreshSerial)
            PostMessage(m_window->handle(), RefreshMessage, 0, 0);
        return;
    }
    m_fullValid = false;
    RequestRefresh(0);
}

void TPEdit::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimized, the pages still show the buffer and follow it.
    if (!event->spontaneous())
        m_fullValid = false;
}

void TPEdit::closeEvent(QCloseEvent* event) {
    if (Randomizer && Randomizer->isVisible())
        Randomizer->close();
    event->accept();
}

void TPEdit::CloseClick() {
    close();
}

void TPEdit::TabbedNotebook1Change(int tab) {
    if (tab < FirstLayerTab) {
        EditNotebook->setCurrentIndex(tab);
        AllLayers = false;
        for (QAction* item : {CopyLayer1, PasteLayer1, ResetLayer1})
            item->setEnabled(false);
        platform::ui::setHelpTopic(this, 51 + tab);
        platform::ui::setHelpTopic(EditNotebook, 51 + tab);
        if (tab == MixerTab)
            RefreshMixerMutes();
    } else {
        EditNotebook->setCurrentIndex(LayerNotebookPage);
        CurrentLayer = BYTE(tab - 2);
        refreshLayerPage();
        platform::ui::setHelpTopic(this, HelpLayer);
        platform::ui::setHelpTopic(EditNotebook, HelpLayer);
        CopyLayer1->setEnabled(true);
        ResetLayer1->setEnabled(true);
        PasteLayer1->setEnabled(ClipboardValid);
    }
    if (tab != KnobsTab)
        endKnobEditMode();
}

void TPEdit::New1Click() {
    m_model.LoadDefaults();
    AnotherPerformanceLoaded();
    ++RefreshSerial;
    RequestRefresh(0);
    const auto answer =
        platform::ui::messageBox("Do you want to update the CS1x ?", platform::ui::Icon::Question,
                                 platform::ui::YesNo | platform::ui::Help, HelpUpdate);
    if (answer == platform::ui::Answer::Yes)
        core::Core::current().SendCurrent();
}

namespace {

std::vector<std::string> userLabels(const cs1x::TBank& bank,
                                    const cs1x::TPerformanceImage& current) {
    std::vector<std::string> labels;
    for (int n = 0; n < cs1x::PerformanceCount; ++n)
        labels.push_back(cs1x::PerformanceLabel(n, bank, current));
    return labels;
}

// Item 128 alone goes to the synthesizer's edit buffer.
void sendCurrentItem() {
    core::Core::current().SendItems({cs1x::ItemCurrent});
}

} // namespace

void TPEdit::BSendClick() {
    if (!Question)
        return;
    core::Core& c = core::Core::current();
    if (Question->Execute(TQuestion::Page::Send, userLabels(c.UserBank(), EditBuffer),
                          SelectedPerformance) != QDialog::Accepted)
        return;
    if (!Question->UserChosen()) {
        sendCurrentItem();
        return;
    }
    const int n = Question->UserNumber();
    c.SendCurrentAsUser(n);
    c.UserBank()[std::size_t(n)] = EditBuffer;
    // n becomes the current performance, selected on the synthesizer and shown on the panel.
    c.ChooseUserPerformance(n);
}

void TPEdit::BReceiveClick() {
    if (!Question)
        return;
    core::Core& c = core::Core::current();
    if (Question->Execute(TQuestion::Page::Receive, userLabels(c.UserBank(), EditBuffer),
                          SelectedPerformance) != QDialog::Accepted)
        return;
    const bool user = Question->UserChosen();
    const bool received =
        user ? c.ReceiveUserToCurrent(Question->UserNumber()) : c.ReceiveCurrent();
    if (!received)
        return;
    c.EditBufferReplaced();
    if (user)
        sendCurrentItem();
}

void TPEdit::BOpenClick() {
    core::Core& c = core::Core::current();
    if (!c.OpenItems(cs1x::FileKindPerformance))
        return;
    AnotherPerformanceLoaded();
    c.EditBufferReplaced();
}

void TPEdit::BSaveClick() {
    savePerformance(false);
}

void TPEdit::BSaveAsClick() {
    savePerformance(true);
}

void TPEdit::savePerformance(bool saveAs) {
    if (!Question)
        return;
    core::Core& c = core::Core::current();
    if (Question->Execute(TQuestion::Page::Save, userLabels(c.UserBank(), EditBuffer),
                          SelectedPerformance) != QDialog::Accepted)
        return;
    if (!Question->UserChosen()) {
        c.SaveItems({cs1x::ItemCurrent}, saveAs, cs1x::FileKindPerformance);
        return;
    }
    // The edit buffer is written as user performance n from its bank slot; a save that does not
    // happen (cancelled, failed) leaves the slot as it was.
    const int n = Question->UserNumber();
    cs1x::TPerformanceImage& slot = c.UserBank()[std::size_t(n)];
    const cs1x::TPerformanceImage kept = slot;
    slot = EditBuffer;
    if (!c.SaveItems({n}, saveAs, cs1x::FileKindPerformance)) {
        slot = kept;
        return;
    }
    c.ChooseUserPerformance(n);
    if (platform::ui::messageBox(
            "Do you want to send the new Performance to the CS1x ?", platform::ui::Icon::Question,
            platform::ui::YesNo | platform::ui::Help, HelpUpdate) != platform::ui::Answer::Yes)
        return;
    c.SendItems({n});
}
