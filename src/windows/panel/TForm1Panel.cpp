// The control panel's controls: where they lie, how they look, and what they are connected to.

#include "windows/panel/TForm1.h"

#include "controls/TWheel.h"
#include "platform/ui/FocusMark.h"
#include "platform/ui/Help.h"
#include "platform/ui/KeyUpFilter.h"
#include "platform/ui/ScrollLever.h"
#include "windows/common/PictureWidget.h"
#include "windows/common/ProgramPictures.h"
#include "windows/panel/PerformancePopup.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

namespace {

// The panel's area below the menu bar.
constexpr int PanelWidth = 660;
constexpr int PanelHeight = 230;

// An instrument panel: dark surface, framed sections, a green display, lit buttons.
const char* const PanelStyle = R"(
QWidget#PanelSurface { background: #262a31; }
QFrame#DisplayPanel, QFrame#MasterPanel, QFrame#KnobPanel, QFrame#ScenePanel,
QFrame#OnlinePanel {
    background: #31363f; border: 1px solid #4a515d; border-radius: 6px;
}
QLabel { color: #dfe4ec; background: transparent; font-size: 12px; }
QLabel#LPerfName {
    background: #0c1914; color: #8dffbf; border: 1px solid #04100a; border-radius: 4px;
    padding-left: 12px; font-family: "Courier"; font-size: 26px; font-weight: bold;
}
QLineEdit {
    background: #12171e; color: #eef2f7; border: 1px solid #566070; border-radius: 3px;
    font-size: 12px; selection-background-color: #f2a332; selection-color: #15181d;
}
QLineEdit#EPerfNumber {
    background: #0c1914; color: #8dffbf; border: 1px solid #04100a; border-radius: 4px;
    font-size: 22px; font-weight: bold;
}
QToolButton {
    color: #eef1f5; font-size: 12px; font-weight: bold; border: 1px solid #15181d;
    border-radius: 4px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5a626f, stop:1 #3b414b);
}
QToolButton:hover { border-color: #f2a332; }
QToolButton:pressed, QToolButton:checked {
    color: #1b1e23;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffc062, stop:1 #e6922a);
}
QToolButton#SBPanic {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #b34545, stop:1 #7d2a2a);
}
QToolButton#SBPanic:pressed { background: #d35a5a; color: white; }
QToolButton:focus { border: 2px solid #7cc8ff; }
QToolButton:focus:hover { border: 2px solid #7cc8ff; }
QLineEdit:focus, QLineEdit#EPerfNumber:focus { border: 2px solid #7cc8ff; }
QScrollBar:focus { border: 2px solid #7cc8ff; }
)";

QFrame* makePanel(const char* name, QWidget* parent, QRect geometry) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setGeometry(geometry);
    return panel;
}

QLabel* makeLabel(const QString& text, QWidget* parent, QRect geometry,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setAlignment(alignment);
    return label;
}

QToolButton* makeButton(const char* name, const QString& caption, QWidget* parent, QRect geometry) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setGeometry(geometry);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QLineEdit* makeValueBox(QWidget* parent, QRect geometry) {
    auto* box = new QLineEdit(parent);
    box->setGeometry(geometry);
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignCenter);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

} // namespace

void TForm1::createPanel() {
    auto* surface = new QWidget(this);
    surface->setObjectName("PanelSurface");
    surface->setAttribute(Qt::WA_StyledBackground);
    surface->setFixedSize(PanelWidth, PanelHeight);
    surface->setStyleSheet(PanelStyle);
    // The panel's style marks the focus itself (a light blue border; the knobs light up).
    platform::ui::FocusMark::drawsOwnMark(surface);
    setCentralWidget(surface);

    createDisplayPanel(surface);
    createMasterPanel(surface);
    createOnlinePanel(surface);
    createKnobPanel(surface);
    createHiddenControls(surface);

    // The logo's place is set at start-up, beside the knobs under the online panel.
    Image1 = new PictureWidget(&shell::paintLogo, surface);
    Image1->setObjectName("Image1");
    Image1->resize(281, 38);
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->setToolTip("About Lorimbel");
    connect(Image1, &PictureWidget::Clicked, this, &TForm1::Image1Click);

    PMPerf = new PerformancePopup(this);
    PMCancel = PMPerf->addItem("Cancel", 300);
    connect(PMCancel, &QAction::triggered, this, [this] { PerfPopUpClick(PMCancel); });
    PMPerf->addSeparator();
    connect(PMPerf, &PerformancePopup::AboutToShow, this, &TForm1::PMPerfPopup);
}

void TForm1::createDisplayPanel(QWidget* parent) {
    DisplayPanel = makePanel("DisplayPanel", parent, {6, 6, 456, 100});
    platform::ui::setHelpTopic(DisplayPanel, 47);
    DisplayPanel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DisplayPanel, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { PMPerf->popup(DisplayPanel->mapToGlobal(at)); });

    EPerfNumber = new QLineEdit(DisplayPanel);
    EPerfNumber->setObjectName("EPerfNumber");
    EPerfNumber->setGeometry(10, 10, 62, 44);
    EPerfNumber->setMaxLength(3);
    EPerfNumber->setAlignment(Qt::AlignCenter);
    EPerfNumber->setToolTip("Type the number directly");
    EPerfNumber->installEventFilter(this);
    // Enter takes the number when it is let go, if it was pressed in the field: the Enter that
    // confirms a dialog is released here once the dialog has gone.
    platform::ui::onKeyUp(EPerfNumber, [this](int key) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            EnterPerformanceNumber();
    });

    LPerfName = new QLabel(DisplayPanel);
    LPerfName->setObjectName("LPerfName");
    LPerfName->setGeometry(80, 10, 366, 44);
    QFont courier("Courier");
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPixelSize(24);
    courier.setBold(true);
    LPerfName->setFont(courier);
    LPerfName->setToolTip("Right Click for pop up all");

    BPreset = makeButton("BPreset", "Preset", DisplayPanel, {10, 62, 74, 28});
    BUser = makeButton("BUser", "User", DisplayPanel, {88, 62, 74, 28});
    BPreset->setCheckable(true);
    BUser->setCheckable(true);
    auto* bank = new QButtonGroup(DisplayPanel);
    bank->setExclusive(true);
    bank->addButton(BPreset);
    bank->addButton(BUser);
    BPreset->setChecked(true);
    connect(BPreset, &QToolButton::clicked, this, &TForm1::BPresetClick);
    connect(BUser, &QToolButton::clicked, this, &TForm1::BUserClick);

    SPerfNumber = new ScrollLever(Qt::Horizontal, DisplayPanel);
    SPerfNumber->setObjectName("SPerfNumber");
    SPerfNumber->setGeometry(172, 67, 274, 18);
    SPerfNumber->setRange(0, 127);
    SPerfNumber->setPageStep(10);
    // The bar is played from the keyboard as well: a click or Tab gives it the focus, and the
    // number grows to the right: Right and Up (and Page Up) raise it, Left and Down lower it.
    SPerfNumber->TakeKeyboard();
    platform::ui::setHelpTopic(SPerfNumber, 47);
    connect(SPerfNumber, &QScrollBar::valueChanged, this, &TForm1::SPerfNumberChange);
    connect(SPerfNumber, &ScrollLever::ScrollEnded, this, &TForm1::SPerfNumberScrollEnd);
}

void TForm1::createMasterPanel(QWidget* parent) {
    MasterPanel = makePanel("MasterPanel", parent, {468, 6, 80, 100});
    platform::ui::setHelpTopic(MasterPanel, 44);
    SBMasterVolume = new ScrollLever(Qt::Vertical, MasterPanel);
    SBMasterVolume->setObjectName("SBMasterVolume");
    SBMasterVolume->setGeometry(10, 8, 18, 84);
    SBMasterVolume->setRange(0, 127);
    SBMasterVolume->setPageStep(10);
    SBMasterVolume->TakeKeyboard();
    platform::ui::setHelpTopic(SBMasterVolume, 44);
    LMaster = makeLabel("Master", MasterPanel, {32, 10, 44, 16});
    LVolume = makeLabel("Vol", MasterPanel, {32, 26, 44, 16});
    EMasterVolume = makeValueBox(MasterPanel, {32, 70, 40, 22});
    EMasterVolume->setText("127");
    connect(SBMasterVolume, &QScrollBar::valueChanged, this, &TForm1::SBMasterVolumeChange);
    connect(SBMasterVolume, &ScrollLever::UserScrolled, this, &TForm1::SBMasterVolumeScroll);
}

void TForm1::createOnlinePanel(QWidget* parent) {
    OnlinePanel = makePanel("OnlinePanel", parent, {554, 6, 100, 100});
    platform::ui::setHelpTopic(OnlinePanel, 48);
    BOnLine = makeButton("BOnLine", "Online", OnlinePanel, {8, 8, 84, 26});
    BOnLine->setCheckable(true);
    BOnLine->setToolTip("Connect to the CS1x");
    BThru = makeButton("BThru", "Thru", OnlinePanel, {8, 38, 84, 26});
    BThru->setCheckable(true);
    BThru->setToolTip("Echo midi-in to midi-out");
    SBPanic = makeButton("SBPanic", "Panic !", OnlinePanel, {8, 68, 84, 26});
    SBPanic->setToolTip("Send all notes off to CS1x");
    connect(BOnLine, &QToolButton::clicked, this, &TForm1::BOnLineMouseUp);
    connect(SBPanic, &QToolButton::clicked, this, &TForm1::SBPanicMouseUp);
}

void TForm1::createKnobPanel(QWidget* parent) {
    KnobPanel = makePanel("KnobPanel", parent, {6, 112, 361, 112});
    platform::ui::setHelpTopic(KnobPanel, 45);
    static const char* const captions[6] = {"Attack",  "Release", "Assign1",
                                            "Cut Off", "Reson.",  "Assign2"};
    constexpr int column = 58;
    for (int k = 1; k <= 6; ++k) {
        int left = 6 + column * (k - 1);
        makeLabel(captions[k - 1], KnobPanel, {left, 8, column, 16}, Qt::AlignCenter);
        auto* wheel = new TWheel(KnobPanel);
        wheel->setObjectName(QString("Wheel%1").arg(k));
        wheel->SetPositionMin(0);
        wheel->SetPositionMax(127);
        wheel->SetPosition(64);
        wheel->SetScaleColor(QColor(0xc8, 0xd0, 0xdc));
        wheel->SetWheelColor(QColor(0x5d, 0x65, 0x72));
        wheel->SetFocusColor(QColor(0xf2, 0xa3, 0x32));
        wheel->SetFocusAction(2);
        wheel->setProperty("tag", k);
        wheel->SetBounds(left + (column - 47) / 2, 28, 47, 47);
        m_wheels[std::size_t(k - 1)] = wheel;
        connect(wheel, &TWheel::OnTrack, this, [this, k] { KnobTrack(k); });
        QLineEdit* box = makeValueBox(KnobPanel, {left + (column - 42) / 2, 82, 42, 20});
        box->setObjectName(QString("WhEdit%1").arg(k));
        box->setProperty("tag", k);
        box->setText("0");
        box->installEventFilter(this);
        m_whEdits[std::size_t(k - 1)] = box;
    }
    Wheel1 = m_wheels[0], Wheel2 = m_wheels[1], Wheel3 = m_wheels[2];
    Wheel4 = m_wheels[3], Wheel5 = m_wheels[4], Wheel6 = m_wheels[5];
    WhEdit1 = m_whEdits[0], WhEdit2 = m_whEdits[1], WhEdit3 = m_whEdits[2];
    WhEdit4 = m_whEdits[3], WhEdit5 = m_whEdits[4], WhEdit6 = m_whEdits[5];

    QFrame* scenes = makePanel("ScenePanel", parent, {373, 112, 281, 66});
    platform::ui::setHelpTopic(scenes, 45);
    SBScene1 = makeButton("SBScene1", "Scene 1", scenes, {12, 16, 122, 34});
    SBScene2 = makeButton("SBScene2", "Scene 2", scenes, {147, 16, 122, 34});
    SBScene1->setCheckable(true);
    SBScene2->setCheckable(true);
    connect(SBScene1, &QToolButton::clicked, this, &TForm1::SBScene1Click);
    connect(SBScene2, &QToolButton::clicked, this, &TForm1::SBScene2Click);
}

// The monitor list and its two buttons lie below the window's fixed size, out of reach.
void TForm1::createHiddenControls(QWidget* parent) {
    MonList1 = new QListWidget(parent);
    MonList1->setGeometry(6, PanelHeight + 20, 200, 80);
    MonList1->setFocusPolicy(Qt::NoFocus);
    BClearMonList = new QPushButton("Clear MonList", parent);
    BClearMonList->setGeometry(212, PanelHeight + 20, 120, 26);
    BClearMonList->setFocusPolicy(Qt::NoFocus);
    BMakePre123Bank = new QPushButton("Make pre123-Bank", parent);
    BMakePre123Bank->setGeometry(212, PanelHeight + 52, 120, 26);
    BMakePre123Bank->setFocusPolicy(Qt::NoFocus);
    connect(BClearMonList, &QPushButton::clicked, this, &TForm1::BClearMonListClick);
    connect(BMakePre123Bank, &QPushButton::clicked, this, &TForm1::BMakePre123BankClick);
}

// The window cannot be resized: its size at creation is both its smallest and its largest.
void TForm1::fixWindowSize() {
    adjustSize();
    QSize created = sizeHint();
    int screenWidth = QGuiApplication::primaryScreen()
                          ? QGuiApplication::primaryScreen()->geometry().width()
                          : 1 << 15;
    if (created.width() > 50 && created.width() < screenWidth)
        setFixedSize(created);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EPerfNumber) {
        // Leaving the field enters only what was typed: entering the unchanged number again
        // would send its program change, and the synthesizer would drop the edits made since.
        if (event->type() == QEvent::FocusOut && EPerfNumber->isModified())
            EnterPerformanceNumber();
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        for (int k = 1; k <= 6; ++k)
            if (watched == WhEdit(k)) {
                WhEditDblClick(k);
                return true;
            }
    }
    return QMainWindow::eventFilter(watched, event);
}
