#include "shell/TForm1.h"

#include "cs1x/ui/TFormSysEx.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"
#include "player/TPlayer.h"
#include "shell/GoingOnline.h"
#include "shell/PerformancePopup.h"
#include "shell/ProgramObjects.h"
#include "shell/StartupSeam.h"

#include <QCloseEvent>
#include <QCoreApplication>

#include <filesystem>

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle("CS1x Control Panel");
    platform::ui::setHelpTopic(this, 40);
    m_window = std::make_unique<platform::HiddenWindow>(
        [this](UINT message, WPARAM, LPARAM) { handleMessage(message); });
    createMenus();
    createPanel();
    fixWindowSize();
}

// The program-wide port pointers never outlive the ports this window owns (a start that failed
// frees the windows without the close steps).
TForm1::~TForm1() {
    if (MidiInPort == m_midiIn.get())
        MidiInPort = nullptr;
    if (MidiOutPort == m_midiOut.get())
        MidiOutPort = nullptr;
}

HWND TForm1::NotifyWindow() const {
    return m_window->handle();
}

// Message 1026: the transfer window has replaced data; the edit buffer and the panel follow.
// WM_INPUT_HANDED_BACK: the transfer window has taken a panel dump's events; input is ours again.
void TForm1::handleMessage(UINT message) {
    if (message == WM_INPUT_HANDED_BACK)
        m_inputHandedOver = false;
    if (message != TFormSysEx::WM_RELOAD_CURRENT)
        return;
    LoadEditBuffer();
    RefreshControlPanel();
}

bool TForm1::IsOnline() const {
    return MidiOutPort && MidiInPort && !MidiOutPort->PortClosed && !MidiInPort->PortClosed;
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
        if (shell::startupSeam().beforeCloseStep)
            shell::startupSeam().beforeCloseStep(code);
    };
    try {
        step(0);
        platform::ui::setScreenCursor(platform::ui::ScreenCursor::Hourglass);
        step(20);
        shell::saveAndFreeSettings();
        step(25);
        if (Player && Player->isVisible()) {
            platform::ui::setScreenCursor(platform::ui::ScreenCursor::Normal);
            Player->close();
            platform::ui::setScreenCursor(platform::ui::ScreenCursor::Hourglass);
        }
        step(30);
        m_midiIn.reset();
        MidiInPort = nullptr;
        step(40);
        m_midiOut.reset();
        MidiOutPort = nullptr;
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
