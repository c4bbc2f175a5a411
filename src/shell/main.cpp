// Lorimbel: editor, librarian and remote control for the CS1x synthesizer.

#include "platform/ui/Help.h"
#include "shell/Program.h"
#include "shell/QuitOnSignal.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::ui::installHelpKey(app);
    shell::QuitOnSignal quitOnSignal;
    shell::addProgramMidiDevices();
    int code = 0;
    {
        shell::Program program(app);
        code = program.Run();
    }
    platform::ui::closeHelpViewer();
    return code;
}
