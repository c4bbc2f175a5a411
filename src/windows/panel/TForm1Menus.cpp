// The control panel's menus: files, transfers, the tool windows, settings and help. F1 over an
// open menu shows the help topic of the highlighted item.

#include "windows/panel/TForm1.h"

#include "controls/TMidiKeyb.h"
#include "core/Core.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"
#include "windows/ProgramObjects.h"
#include "windows/about/TAboutBox.h"
#include "windows/banktools/TBankCompiler.h"
#include "windows/editor/TPEdit.h"
#include "windows/player/TPlayer.h"
#include "windows/utility/TUtility.h"

#include <QMenu>
#include <QMenuBar>

namespace {

struct MenuItem {
    const char* caption;
    QKeySequence shortcut;
    int helpTopic; // 0: none
};

QAction* addItem(QMenu* menu, const MenuItem& item) {
    QAction* action = menu->addAction(item.caption);
    if (!item.shortcut.isEmpty())
        action->setShortcut(item.shortcut);
    if (item.helpTopic != 0)
        platform::ui::setHelpTopic(action, item.helpTopic);
    return action;
}

} // namespace

void TForm1::createMenus() {
    auto menu = [&](const char* title) { return menuBar()->addMenu(title); };

    QMenu* file = menu("&File");
    // The desktop's standard keys for the file commands.
    MIOpen = addItem(file, {"&Open", QKeySequence("Ctrl+O"), 41});
    MISave = addItem(file, {"&Save", QKeySequence("Ctrl+S"), 41});
    MISaveAs = addItem(file, {"Save &As", QKeySequence("Ctrl+Shift+S"), 41});
    // What the last send to the synthesizer or save over a file replaced, put back.
    QAction* undoOverwrite = addItem(file, {"&Undo Last Overwrite", {}, 0});
    undoOverwrite->setObjectName("MIUndoOverwrite");
    connect(undoOverwrite, &QAction::triggered, this, [this] {
        sending([this] {
            if (!Program.undoQuestion || !Program.undoLastOverwrite)
                return;
            const std::string question = Program.undoQuestion();
            if (question.empty()) {
                platform::ui::messageBox(Program.undoLastOverwrite(),
                                         platform::ui::Icon::Information, platform::ui::Ok);
                return;
            }
            if (platform::ui::messageBox(question, platform::ui::Icon::Question,
                                         platform::ui::YesNo) != platform::ui::Answer::Yes)
                return;
            platform::ui::messageBox(Program.undoLastOverwrite(), platform::ui::Icon::Information,
                                     platform::ui::Ok);
        });
    });
    file->addSeparator();
    MIExit = addItem(file, {"E&xit", QKeySequence("Ctrl+Q"), 41});
    // Ctrl+Q ends the program from each of its windows, as on any desktop.
    MIExit->setShortcutContext(Qt::ApplicationShortcut);
    connect(MIExit, &QAction::triggered, this, &QWidget::close);
    // The files of everything: Save keeps the file name, Save As asks for one.
    connect(MIOpen, &QAction::triggered, this,
            [this] { sending([] { core::Core::current().OpenItems(cs1x::FileKindAll); }); });
    connect(MISave, &QAction::triggered, this, [this] {
        sending([] { core::Core::current().SaveChosenItems(false, cs1x::FileKindAll); });
    });
    connect(MISaveAs, &QAction::triggered, this, [this] {
        sending([] { core::Core::current().SaveChosenItems(true, cs1x::FileKindAll); });
    });

    QMenu* cs1x = menu("&CS1x");
    MISend = addItem(cs1x, {"&Send", {}, 43});
    MIReceive = addItem(cs1x, {"&Receive", {}, 43});
    connect(MISend, &QAction::triggered, this, &TForm1::Send1Click);
    connect(MIReceive, &QAction::triggered, this, &TForm1::Receive1Click);
    MIReceivePreset = addItem(cs1x, {"Receive &Preset", {}, 43});
    MIReceivePreset->setVisible(false);
    connect(MIReceivePreset, &QAction::triggered, this,
            [this] { sending([] { core::Core::current().ReceivePresets(); }); });

    QMenu* view = menu("&View");
    MIPFMEditor = addItem(view, {"&PFM-Editor", QKeySequence("Ctrl+P"), 50});
    MIMouseKeyboard = addItem(view, {"&Mouse-Keyboard", QKeySequence("Ctrl+M"), 60});
    MIUtility = addItem(view, {"&Utility", QKeySequence("Ctrl+U"), 70});
    MIBankCompiler = addItem(view, {"&Bank Compiler", QKeySequence("Ctrl+B"), 0});
    MIPlayer = addItem(view, {"P&layer", QKeySequence("Ctrl+L"), 0});
    connect(MIPFMEditor, &QAction::triggered, this, [this] { showToolWindow(PEdit); });
    connect(MIMouseKeyboard, &QAction::triggered, this, [this] { showToolWindow(MidiKeyb); });
    connect(MIUtility, &QAction::triggered, this, [this] { showToolWindow(Utility); });
    connect(MIBankCompiler, &QAction::triggered, this, [this] { showToolWindow(BankCompiler); });
    connect(MIPlayer, &QAction::triggered, this, [this] { showToolWindow(Player); });
    MIMidiMonitor = addItem(view, {"MIDI M&onitor", {}, 0});
    connect(MIMidiMonitor, &QAction::triggered, this, &TForm1::MIMidiMonitorClick);
    // The library of every performance the program received, opened or sent.
    QAction* libraryItem = addItem(view, {"L&ibrary", QKeySequence("Ctrl+I"), 0});
    libraryItem->setObjectName("MILibrary");
    connect(libraryItem, &QAction::triggered, this, [this] {
        if (Program.showLibrary)
            Program.showLibrary();
    });

    QMenu* settings = menu("&Settings");
    MIGeneral = addItem(settings, {"&General", {}, 0});
    MISetPlayer = addItem(settings, {"&Player", {}, 0});
    MIMidiPorts = addItem(settings, {"&Midi Ports", {}, 42});
    MIAdvanced = addItem(settings, {"&Advanced", {}, 42});
    connect(MIGeneral, &QAction::triggered, this, [this] { runSettings("General"); });
    connect(MISetPlayer, &QAction::triggered, this, [this] { runSettings("Player"); });
    connect(MIMidiPorts, &QAction::triggered, this, [this] { runSettings("Midi-Ports"); });
    connect(MIAdvanced, &QAction::triggered, this, [this] { runSettings("Advanced"); });

    QMenu* help = menu("&Help");
    MIContents = addItem(help, {"&Contents", {}, 1});
    MIControlPanel = addItem(help, {"Control &Panel", {}, 40});
    help->addSeparator();
    MIAbout = addItem(help, {"&About...", {}, 110});
    connect(MIContents, &QAction::triggered, this, [] { platform::ui::requestHelp(1); });
    connect(MIControlPanel, &QAction::triggered, this, [] { platform::ui::requestHelp(40); });
    connect(MIAbout, &QAction::triggered, this, &TForm1::Image1Click);
}

// Shows a tool window, or brings it to the front when it is already shown.
void TForm1::showToolWindow(QWidget* window) {
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}
