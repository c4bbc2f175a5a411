#include "shell/DesktopFiles.h"

#include "core/Core.h"
#include "cs1x/files/SysExFiles.h"
#include "platform/ui/Dialogs.h"
#include "smf/TSMF.h"
#include "windows/ProgramObjects.h"
#include "windows/panel/TForm1.h"
#include "windows/player/TPlayer.h"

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
    core::Core* c = core::Core::find();
    return QApplication::activeModalWidget() != nullptr || (c && c->Busy());
}

DesktopFileUse desktopFileUse(const std::string& path) {
    // A name of another kind is decided without opening the file; a MIDI name needs a trial load,
    // since dumps can come in a MIDI file too.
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
        } else {
            core::Core::current().OpenItems(cs1x::FileKindAll, path);
        }
    } catch (const std::exception& e) {
        platform::ui::messageBox(e.what(), platform::ui::Icon::Error, platform::ui::Ok);
    }
    return true;
}

} // namespace shell
