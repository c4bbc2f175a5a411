#include "shell/DesktopFiles.h"

#include "core/Core.h"
#include "cs1x/files/SysExFiles.h"
#include "platform/ui/Dialogs.h"
#include "smf/TSMF.h"
#include "windows/ProgramObjects.h"
#include "windows/panel/TForm1.h"
#include "windows/player/TPlayer.h"

#include <QApplication>
#include <QTimer>

namespace shell {

namespace {

constexpr int BusyRetryMs = 500;

void bringUp(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

// A transfer or a modal dialog has the user's attention: the file waits for it to end.
bool busy() {
    return QApplication::activeModalWidget() != nullptr || core::Core::current().Busy();
}

} // namespace

DesktopFileUse desktopFileUse(const std::string& path) {
    if (cs1x::FilterIndexOfName(path) != cs1x::FilterMidi)
        return DesktopFileUse::Items;
    try {
        TSMF smf;
        smf.LoadFromFile(path);
        return cs1x::IsDumpFile(smf) ? DesktopFileUse::Items : DesktopFileUse::Player;
    } catch (const std::exception&) {
        // The player says what is wrong with the file.
        return DesktopFileUse::Player;
    }
}

void openDesktopFile(const std::string& path) {
    if (!Form1)
        return;
    if (busy()) {
        QTimer::singleShot(BusyRetryMs, Form1, [path] { openDesktopFile(path); });
        return;
    }
    try {
        bringUp(Form1);
        if (desktopFileUse(path) == DesktopFileUse::Player) {
            if (Player) {
                bringUp(Player);
                Player->Load(path);
            }
        } else {
            core::Core::current().OpenItems(cs1x::FileKindAll, path);
        }
    } catch (const std::exception& e) {
        platform::ui::messageBox(e.what(), platform::ui::Icon::Error, platform::ui::Ok);
    }
}

} // namespace shell
