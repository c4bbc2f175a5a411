#include "windows/panel/TForm1.h"

#include "controls/TKeyboard.h"
#include "controls/TMidiKeyb.h"
#include "controls/TWheel.h"
#include "core/Core.h"
#include "core/StartupSeam.h"
#include "cs1x/Messages.h"
#include "midi/TMidiOutput.h"
#include "platform/Messages.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"
#include "platform/ui/ScrollLever.h"
#include "windows/ProgramObjects.h"
#include "windows/panel/PerformancePopup.h"
#include "windows/player/TPlayer.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <filesystem>

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent), UserBank(core::Core::current().UserBank()),
      UtilityImage(core::Core::current().UtilityImage()) {
    setWindowTitle("CS1x Control Panel");
    platform::ui::setHelpTopic(this, 40);
    m_window = std::make_unique<platform::HiddenWindow>(
        [this](UINT message, WPARAM, LPARAM) { handleMessage(message); });
    createMenus();
    createPanel();
    fixWindowSize();
    followCore();
}

TForm1::~TForm1() = default;

void TForm1::followCore() {
    core::Core& c = core::Core::current();
    connect(&c, &core::Core::panelRefreshRequested, this, [this] { RefreshControlPanel(); });
    connect(&c, &core::Core::userPerformanceChosen, this,
            [this](int p) { SelectUserPerformance(p); });
    connect(&c, &core::Core::utilityChanged, this, [this] { ShowScenes(); });
    connect(&c, &core::Core::presetSelectionShown, this,
            [this](int p) { ShowSelectedPerformance(p); });
    // The bank buttons are one group: User goes up.
    connect(&c, &core::Core::presetBankShown, this, [this] { BPreset->setChecked(true); });
    // After the receive has returned, as its message did.
    connect(&c, &core::Core::editBufferReloadWanted, this,
            [this] { PostMessage(NotifyWindow(), WM_RELOAD_CURRENT, 0, 0); });
    connect(&c, &core::Core::editBufferReplaced, this, [this] { ShowPerformanceName(); });
    connect(&c, &core::Core::knobShown, this, [this](int k, int v) {
        Wheel(k)->SetPosition(v);
        WhEdit(k)->setText(QString::number(v - 64));
    });
    connect(&c, &core::Core::onlineChanged, this,
            [this](bool online) { BOnLine->setChecked(online); });
    connect(&c, &core::Core::connectionChanged, this,
            [this](core::Connection state, const std::string& reason) {
                ShowConnection(state, reason);
            });
    connect(&c, &core::Core::synthesizerFound, this, [this] { synthesizerFound(); });
    connect(&c, &core::Core::toolOptionsChanged, this,
            [this](const core::ToolOptions& tools) { ReplaceDevNum = tools.ReplaceDevNum; });
    // The mouse keyboard: incoming keys are cleared before a transfer, its notes released
    // while the edit buffer is sent and those of a hold struck again after.
    connect(&c, &core::Core::transferStarting, this, [] {
        if (MidiKeyb)
            MidiKeyb->Keyboard1().ClearIncoming();
    });
    connect(&c, &core::Core::currentSendStarting, this, [] {
        if (MidiKeyb)
            MidiKeyb->Keyboard1().ReleaseAll();
    });
    connect(&c, &core::Core::currentSendEnded, this, [] {
        if (MidiKeyb && MidiKeyb->Keyboard1().HoldWasActive()) {
            core::Core::current().Transfer().Wait(300);
            MidiKeyb->Keyboard1().Restrike();
        }
    });
}

void TForm1::synthesizerFound() {
    SendBankAndProgram();
    auto volume = cs1x::masterVolume(127 - SBMasterVolume->value());
    MidiOutPort->PutLong(volume.data(), static_cast<WORD>(volume.size()));
    // The answer sets the utility window's master tune bar.
    auto tune = cs1x::xgMasterTuneRequest();
    MidiOutPort->PutDeviceLong(tune.data(), static_cast<WORD>(tune.size()));
    BThru->setChecked(UtilityData(0x0B) == 0);
    RefreshControlPanel();
}

HWND TForm1::NotifyWindow() const {
    return m_window->handle();
}

// Message 1026: the transfer window has replaced data; the edit buffer and the panel follow.
// WM_INPUT_HANDED_BACK: the transfer window has taken a panel dump's events; input is ours again.
void TForm1::handleMessage(UINT message) {
    if (message == WM_INPUT_HANDED_BACK)
        m_inputHandedOver = false;
    if (message != WM_RELOAD_CURRENT)
        return;
    LoadEditBuffer();
    RefreshControlPanel();
}

bool TForm1::IsOnline() const {
    return core::Core::current().IsOnline();
}

// The 128 performance items of the popup, after "Cancel" and its separator; items 24, 50, 76
// and 102 begin a new column, so the list shows in five columns.
void TForm1::createPerformanceItems() {
    PerformanceItems.reserve(128);
    for (int i = 0; i < 128; ++i) {
        QAction* item = PMPerf->addItem(QString::asprintf("%03d", i + 1), i);
        connect(item, &QAction::triggered, this, [this, item] { PerfPopUpClick(item); });
        if (i == 24 || i == 50 || i == 76 || i == 102)
            PMPerf->setColumnBreak(item);
        PerformanceItems.push_back(item);
    }
}

void TForm1::freePerformanceItems() {
    for (QAction* item : PerformanceItems)
        delete item; // the popup drops an item when it is destroyed
    PerformanceItems.clear();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    core::Core& c = core::Core::current();
    if (c.Busy()) {
        // A transfer (or a box asked inside one) runs a loop of its own below this event: it
        // is cancelled and ends first, nothing stored half, and the window closes after.
        event->ignore();
        c.WhenIdle([this] { QTimer::singleShot(0, this, [this] { close(); }); });
        return;
    }
    if (platform::messageWaitDepth() > 0) {
        // Another wait lets the message loop run below this event (a file loading, a
        // refresh): what it holds goes only once it has returned.
        event->ignore();
        QTimer::singleShot(CloseRetryMs, this, [this] { close(); });
        return;
    }
    OnClose();
    event->accept();
    // Closing the main window ends the program, whatever tool windows are still open.
    QCoreApplication::quit();
}

// Shut-down: writes the settings, closes the player and the ports, frees the menu items. A
// failure is reported with the step's number and the program ends all the same.
void TForm1::OnClose() {
    if (m_closed)
        return;
    m_closed = true;
    int CloseErrorCode = 0;
    auto step = [&CloseErrorCode](int code) {
        CloseErrorCode = code;
        if (core::startupSeam().beforeCloseStep)
            core::startupSeam().beforeCloseStep(code);
    };
    try {
        step(0);
        platform::ui::setScreenCursor(platform::ui::ScreenCursor::Hourglass);
        step(20);
        if (Program.saveSettings)
            Program.saveSettings();
        step(25);
        if (Player && Player->isVisible()) {
            platform::ui::setScreenCursor(platform::ui::ScreenCursor::Normal);
            Player->close();
            platform::ui::setScreenCursor(platform::ui::ScreenCursor::Hourglass);
        }
        step(30);
        core::Core::current().FreeInputPort();
        step(40);
        core::Core::current().FreeOutputPort();
        step(50);
        freePerformanceItems();
        platform::ui::setScreenCursor(platform::ui::ScreenCursor::Normal);
    } catch (const std::exception& e) {
        platform::ui::setScreenCursor(platform::ui::ScreenCursor::Normal);
        platform::ui::messageBox(
            "You just found Error nr " + std::to_string(CloseErrorCode) + ":" + "\r\n" + e.what() +
                "\n" + "\r" + "Press help and contact the author.",
            platform::ui::Icon::Error, platform::ui::Ok | platform::ui::Help, 80);
    }
}

void TForm1::showHelp(int topic) {
    const std::string name = std::filesystem::path(HelpFile).filename().string();
    switch (platform::ui::helpFileState(HelpFile)) {
    case platform::ui::HelpFileState::Missing:
        platform::ui::messageBox("The help file \"" + name +
                                     "\" was not found beside the program.\r\nIt should be " +
                                     HelpFile + ".",
                                 platform::ui::Icon::Warning, platform::ui::Ok);
        return;
    case platform::ui::HelpFileState::TooLarge:
        platform::ui::messageBox(
            "The help file \"" + HelpFile + "\" is too large to be a help file (more than " +
                std::to_string(platform::ui::MaxHelpFileSize / 1024) + " KB); it is not shown.",
            platform::ui::Icon::Warning, platform::ui::Ok);
        return;
    case platform::ui::HelpFileState::Ready:
        break;
    }
    if (!platform::ui::WinHelp(HelpFile, platform::ui::HELP_CONTEXT, unsigned(topic)))
        platform::ui::messageBox("Not enough memory to open help.\r\nYou could try to close other "
                                 "applications.\r\nOr go \"offline\" (Control Panel), that may "
                                 "work.",
                                 platform::ui::Icon::Warning, platform::ui::Ok);
}
