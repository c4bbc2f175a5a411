#include "shell/DesktopFiles.h"

#include "cs1x/files/SysExFiles.h"
#include "cs1x/ui/TFormSysEx.h"
#include "platform/ui/Dialogs.h"
#include "player/TPlayer.h"
#include "shell/ProgramObjects.h"
#include "shell/TForm1.h"
#include "smf/TSMF.h"

#include <QApplication>

namespace shell {

namespace {

void bringUp(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

bool programBusy() {
    return QApplication::activeModalWidget() != nullptr || (FormSysEx && FormSysEx->isVisible());
}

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

bool openDesktopFile(const std::string& path) {
    if (!Form1)
        return true;
    if (programBusy())
        return false;
    try {
        bringUp(Form1);
        if (desktopFileUse(path) == DesktopFileUse::Player) {
            if (Player) {
                bringUp(Player);
                Player->Load(path);
            }
        } else if (FormSysEx) {
            FormSysEx->OpenItems(cs1x::FileKindAll, path);
        }
    } catch (const std::exception& e) {
        platform::ui::messageBox(e.what(), platform::ui::Icon::Error, platform::ui::Ok);
    }
    return true;
}

} // namespace shell
