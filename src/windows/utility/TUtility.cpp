// The utility window: its controls at their design places, the menus and commands, and the
// handlers that hand the user's actions to the data side.

#include "windows/utility/TUtility.h"

#include "core/Core.h"
#include "cs1x/PerformanceData.h"
#include "midi/TMidiOutput.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"
#include "platform/ui/KeyUpFilter.h"
#include "platform/ui/ScrollLever.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/ValueBox.h"
#include "windows/ProgramObjects.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int HelpUtility = 70;
constexpr int HelpContents = 1;
constexpr int HelpUpdate = 43;

void sendToPort(std::span<const BYTE> message) {
    if (MidiOutPort)
        MidiOutPort->PutLiveDeviceLong(message.data(), WORD(message.size()));
}

QLabel* makeLabel(const char* text, QWidget* parent, QRect place) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    return label;
}

QComboBox* makeList(const char* name, QWidget* parent, QRect place) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->setGeometry(place);
    return list;
}

ValueBox* makeBox(const char* name, QWidget* parent, QRect place) {
    auto* box = new ValueBox(ValueBox::Kind::ReadOnly, parent);
    box->setObjectName(name);
    box->setGeometry(place);
    box->setAlignment(Qt::AlignRight);
    return box;
}

ScrollLever* makeBar(const char* name, QWidget* parent, QRect place, int min, int max,
                     int largeStep) {
    auto* bar = new ScrollLever(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setGeometry(place);
    bar->setRange(min, max);
    bar->setPageStep(largeStep);
    // Played from the keyboard too: a click or Tab gives it the focus.
    bar->TakeKeyboard();
    return bar;
}

void fillList(QComboBox* list, const std::vector<std::string>& lines) {
    QSignalBlocker quiet(list);
    list->clear();
    for (const std::string& line : lines)
        list->addItem(QString::fromStdString(line));
}

// The system's decimal separator, as the editor shows its real numbers.
std::string decimalSeparator() {
    return QLocale().decimalPoint().toStdString();
}

} // namespace

TUtility::TUtility(QWidget* parent) : QWidget(parent) {
    setObjectName("Utility");
    setWindowTitle("CS1x Utility");
    platform::ui::setHelpTopic(this, HelpUtility);
    Send = sendToPort;
    // The window edits the core's utility image and follows it when it changes elsewhere.
    core::Core& c = core::Core::current();
    UtilityImage = &c.UtilityImage();
    connect(&c, &core::Core::utilityChanged, this, [this] { UpdateControls(); });
    // A received XG master tune moves the bar without sending it back.
    connect(&c, &core::Core::masterTuneShown, this, [this](int p) { ShowMasterTune(p); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    createMenus();
    layout->setMenuBar(MainMenu);
    auto* page = new QWidget(this);
    page->setObjectName("UtilityPage");
    page->setMinimumSize(690, 326);
    layout->addWidget(page);
    createControls(page);

    // FormCreate: the bar stands at no detune; the window keeps the size it is designed with.
    SBMasterTune->setValue(cs1x::MasterTuneCentre);
    SBMasterTuneChange(SBMasterTune->value());
    resize(sizeHint());
    DesignWidth = width();
    DesignHeight = height();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (DesignWidth > 50 && (!screen || DesignWidth < screen->geometry().width()))
        setFixedSize(DesignWidth, DesignHeight);
}

void TUtility::createMenus() {
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName("MainMenu");
    QMenu* file = MainMenu->addMenu("&File");
    New1 = file->addAction("&New");
    Open1 = file->addAction("&Open");
    Save1 = file->addAction("&Save");
    SaveAs1 = file->addAction("Save &As");
    // The desktop's standard keys for the file commands, in the whole window.
    Open1->setShortcut(QKeySequence("Ctrl+O"));
    Save1->setShortcut(QKeySequence("Ctrl+S"));
    SaveAs1->setShortcut(QKeySequence("Ctrl+Shift+S"));
    addActions({Open1, Save1, SaveAs1});
    file->addSeparator();
    CloseUtility1 = file->addAction("&Close Utility");
    QMenu* cs1x = MainMenu->addMenu("&CS1x");
    Send1 = cs1x->addAction("&Send");
    Receive1 = cs1x->addAction("&Receive");
    QMenu* help = MainMenu->addMenu("&Help");
    Utility1 = help->addAction("&Utility");
    Contents1 = help->addAction("&Contents");
    // F1 over a help item opens the topic the item opens.
    platform::ui::setHelpTopic(Utility1, HelpUtility);
    platform::ui::setHelpTopic(Contents1, HelpContents);

    connect(New1, &QAction::triggered, this, [this] { guarded([this] { New1Click(); }); });
    connect(Open1, &QAction::triggered, this, [this] { guarded([this] { Open1Click(); }); });
    connect(Save1, &QAction::triggered, this, [this] { guarded([this] { Save1Click(false); }); });
    connect(SaveAs1, &QAction::triggered, this, [this] { guarded([this] { Save1Click(true); }); });
    connect(CloseUtility1, &QAction::triggered, this, [this] { CloseUtility1Click(); });
    connect(Send1, &QAction::triggered, this, [this] { guarded([this] { Send1Click(); }); });
    connect(Receive1, &QAction::triggered, this, [this] { guarded([this] { Receive1Click(); }); });
    connect(Utility1, &QAction::triggered, this, [] { platform::ui::requestHelp(HelpUtility); });
    connect(Contents1, &QAction::triggered, this, [] { platform::ui::requestHelp(HelpContents); });
}

void TUtility::createControls(QWidget* page) {

    makeLabel("Master Tune", page, {10, 8, 120, 22});
    EMasterTune = makeBox("EMasterTune", page, {150, 8, 84, 22});
    SBMasterTune = makeBar("SBMasterTune", page, {10, 34, 224, 18}, 0, cs1x::MasterTuneMax, 100);
    makeLabel("Keyboard Transpose", page, {10, 62, 124, 22});
    ETranspose = makeBox("ETranspose", page, {134, 62, 100, 22});
    SBTranspose =
        makeBar("SBTranspose", page, {10, 88, 224, 18}, cs1x::TransposeMin, cs1x::TransposeMax, 12);
    makeLabel("Velocity Curve", page, {10, 116, 120, 22});
    CBVelCurve = makeList("CBVelCurve", page, {140, 116, 94, 22});
    makeLabel("Velocity Fix", page, {10, 146, 120, 22});
    EVelFix = makeBox("EVelFix", page, {150, 146, 84, 22});
    SBVelFix = makeBar("SBVelFix", page, {10, 172, 224, 18}, 0, cs1x::VelocityFixMax, 10);
    makeLabel("Transmit Channel", page, {10, 202, 130, 22});
    CBTransmit = makeList("CBTransmit", page, {150, 202, 84, 22});
    makeLabel("Receive Channel", page, {10, 230, 130, 22});
    CBReceive = makeList("CBReceive", page, {150, 230, 84, 22});
    makeLabel("Device Number", page, {10, 258, 130, 22});
    CBDevNumber = makeList("CBDevNumber", page, {150, 258, 84, 22});
    BLocal = new SpeedButton("Local", page);
    BLocal->setObjectName("BLocal");
    BLocal->setGeometry(10, 292, 84, 24);
    createControllerGroup(page);

    std::vector<std::string> curves(cs1x::VelocityCurveNames.begin(),
                                    cs1x::VelocityCurveNames.end());
    fillList(CBVelCurve, curves);
    fillList(CBTransmit, cs1x::ChannelLines());
    fillList(CBReceive, cs1x::ChannelLines());
    fillList(CBDevNumber, cs1x::DeviceNumberLines());

    m_lists = {nullptr, CBVelCurve, CBTransmit, CBReceive, CBDevNumber, CBKnob1, CBKnob2, CBKnob3,
               CBKnob4, CBKnob5,    CBKnob6,    CBMW,      CBFC,        CBFV,    CBFS};
    for (int tag = 1; tag <= cs1x::UtilityListCount; ++tag) {
        QComboBox* list = List(tag);
        list->setProperty("Tag", tag);
        // A pick by the user; the program's own changes of the index report nothing here.
        connect(list, &QComboBox::activated, this,
                [this, tag](int index) { guarded([&] { CBListChange(tag, index); }); });
        platform::ui::onKeyUp(list,
                              [this, tag](int key) { guarded([&] { CBListKeyUp(tag, key); }); });
    }

    connect(SBMasterTune, &QScrollBar::valueChanged, this,
            [this](int position) { SBMasterTuneChange(position); });
    connect(SBMasterTune, &ScrollLever::Scrolled, this, [this](int position, bool end) {
        guarded([&] { SBMasterTuneScroll(position, end); });
    });
    connect(EMasterTune, &ValueBox::DoubleClicked, this,
            [this] { guarded([this] { EMasterTuneDbl(); }); });
    connect(SBTranspose, &QScrollBar::valueChanged, this,
            [this](int position) { SBTransposeChange(position); });
    connect(SBTranspose, &ScrollLever::Scrolled, this,
            [this](int position, bool end) { guarded([&] { SBTransposeScroll(position, end); }); });
    connect(ETranspose, &ValueBox::DoubleClicked, this,
            [this] { guarded([this] { ETransposeDbl(); }); });
    connect(SBVelFix, &QScrollBar::valueChanged, this,
            [this](int position) { SBVelFixChange(position); });
    connect(SBVelFix, &ScrollLever::Scrolled, this,
            [this](int position, bool end) { guarded([&] { SBVelFixScroll(position, end); }); });
    connect(EVelFix, &ValueBox::DoubleClicked, this, [this] { guarded([this] { EVelFixDbl(); }); });
    connect(BLocal, &SpeedButton::Click, this, [this] { guarded([this] { BLocalMouseUp(); }); });

    SBTransposeChange(SBTranspose->value());
    SBVelFixChange(SBVelFix->value());
}

void TUtility::createControllerGroup(QWidget* page) {
    GBController = new QGroupBox("Controller Numbers", page);
    GBController->setObjectName("GBController");
    GBController->setGeometry(246, 4, 436, 314);
    struct Row {
        const char* label;
        const char* list;
        QComboBox** control;
    };
    const Row rows[] = {
        {"Knob 1 (Attack)", "CBKnob1", &CBKnob1},
        {"Knob 2 (Release)", "CBKnob2", &CBKnob2},
        {"Knob 3 (Assign 1)", "CBKnob3", &CBKnob3},
        {"Knob 4 (Cutoff)", "CBKnob4", &CBKnob4},
        {"Knob 5 (Resonance)", "CBKnob5", &CBKnob5},
        {"Knob 6 (Assign 2)", "CBKnob6", &CBKnob6},
        {"Modulation Wheel", "CBMW", &CBMW},
        {"Foot Controller", "CBFC", &CBFC},
        {"Foot Volume", "CBFV", &CBFV},
        {"Foot Switch", "CBFS", &CBFS},
    };
    int y = 22;
    for (const Row& row : rows) {
        makeLabel(row.label, GBController, {10, y, 130, 22});
        *row.control = makeList(row.list, GBController, {142, y, 284, 22});
        y += 29;
    }
}

void TUtility::LoadControllerNames(const std::vector<std::string>& names) {
    // Knob 1's list takes the lines; the other nine copy its list.
    fillList(CBKnob1, names);
    for (QComboBox* list : {CBKnob2, CBKnob3, CBKnob4, CBKnob5, CBKnob6, CBMW, CBFC, CBFV, CBFS})
        fillList(list, names);
}

void TUtility::guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        platform::ui::messageBox(e.what(), platform::ui::Icon::Error, platform::ui::Ok);
    }
}

void TUtility::UpdateControls() {
    for (int tag = 1; tag <= cs1x::UtilityListCount; ++tag) {
        QComboBox* list = List(tag);
        QSignalBlocker quiet(list);
        list->setCurrentIndex(ListIndex(tag, list->count()));
    }
    // A bar moved by the program reports no scroll step, so nothing is sent.
    SBTranspose->setValue(UtilityValue(cs1x::UtilityTranspose));
    SBVelFix->setValue(UtilityValue(cs1x::UtilityVelocityFix));
    BLocal->setDown(LocalOn());
}

void TUtility::ShowMasterTune(int position) {
    SBMasterTune->setValue(std::clamp(position, 0, cs1x::MasterTuneMax));
}

void TUtility::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    UpdateControls();
}

void TUtility::CBListChange(int tag, int index) {
    ListChange(tag, index);
}

void TUtility::CBListKeyUp(int tag, int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    QComboBox* list = List(tag);
    const int shown = ListReset(tag, list->count());
    QSignalBlocker quiet(list);
    list->setCurrentIndex(shown);
}

void TUtility::SBMasterTuneChange(int position) {
    EMasterTune->setText(
        QString::fromStdString(cs1x::MasterTuneText(position, decimalSeparator())));
}

void TUtility::SBMasterTuneScroll(int position, bool endOfScroll) {
    if (endOfScroll || SendWhileScrolling)
        SendMasterTune(position);
}

void TUtility::EMasterTuneDbl() {
    SBMasterTune->setValue(cs1x::MasterTuneCentre);
    SendMasterTune(cs1x::MasterTuneCentre);
}

void TUtility::SBTransposeChange(int position) {
    ETranspose->setText(QString::fromStdString(cs1x::TransposeText(position)));
}

void TUtility::SBTransposeScroll(int position, bool endOfScroll) {
    if (endOfScroll || SendWhileScrolling)
        SetUtilityParam(cs1x::UtilityTranspose, BYTE(position));
}

void TUtility::ETransposeDbl() {
    const BYTE value = cs1x::DefaultUtilityValue(cs1x::UtilityTranspose);
    SetUtilityParam(cs1x::UtilityTranspose, value);
    SBTranspose->setValue(value);
}

void TUtility::SBVelFixChange(int position) {
    EVelFix->setText(QString::fromStdString(cs1x::VelocityFixText(position)));
}

void TUtility::SBVelFixScroll(int position, bool endOfScroll) {
    if (endOfScroll || SendWhileScrolling)
        SetUtilityParam(cs1x::UtilityVelocityFix, BYTE(position));
}

void TUtility::EVelFixDbl() {
    const BYTE value = cs1x::DefaultUtilityValue(cs1x::UtilityVelocityFix);
    SetUtilityParam(cs1x::UtilityVelocityFix, value);
    SBVelFix->setValue(value);
}

void TUtility::BLocalMouseUp() {
    BLocal->setDown(ToggleLocal());
}

namespace {

// The utility alone goes to the synthesizer, without the selection dialog.
void sendUtilityItem() {
    core::Core::current().SendItems({cs1x::ItemUtility});
}

} // namespace

void TUtility::New1Click() {
    if (UtilityImage)
        cs1x::InitUtility(*UtilityImage);
    // This window and the panel show the changed image.
    core::Core::current().UtilityImageChanged();
    const auto answer =
        platform::ui::messageBox("Do you want to update the CS1x ?", platform::ui::Icon::Question,
                                 platform::ui::YesNo | platform::ui::Help, HelpUpdate);
    if (answer == platform::ui::Answer::Yes)
        sendUtilityItem();
}

void TUtility::Open1Click() {
    core::Core::current().OpenItems(cs1x::FileKindUtility);
}

// Save and Save As write the utility settings only, under the utility file's own name.
void TUtility::Save1Click(bool saveAs) {
    core::Core::current().SaveItems({cs1x::ItemUtility}, saveAs, cs1x::FileKindUtility);
}

void TUtility::Send1Click() {
    sendUtilityItem();
}

void TUtility::Receive1Click() {
    core::Core::current().ReceiveUtility();
}

void TUtility::CloseUtility1Click() {
    close();
}
