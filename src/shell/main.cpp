// Lorimbel: editor, librarian and remote control for the CS1x synthesizer.

#include "platform/ui/Application.h"
#include "platform/ui/Help.h"
#include "shell/Program.h"
#include "shell/QuitOnSignal.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const NoDisplayText =
    "Lorimbel: no X display could be opened.\n"
    "The program needs a desktop to show its windows: DISPLAY (or WAYLAND_DISPLAY) must name "
    "a running display, for example DISPLAY=:0.\n";

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Without any display named there is nothing to connect to.
bool noDisplayNamed() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    bool defaultPlatform = !platform || !*platform || std::strncmp(platform, "xcb", 3) == 0 ||
                           std::strncmp(platform, "wayland", 7) == 0;
    return defaultPlatform && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY");
}

QtMessageHandler g_qtMessages = nullptr;

// A display that is named but cannot be reached ends in a fatal message of the toolkit while
// the application object is made: the user reads what is wrong, and the exit code is 1.
void startupMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg &&
        (text.contains("platform plugin") || text.contains("display", Qt::CaseInsensitive))) {
        std::fputs(NoDisplayText, stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (g_qtMessages)
        g_qtMessages(type, context, text);
}

} // namespace

int main(int argc, char** argv) {
    shell::QuitOnSignal::installHandlers();
    if (noDisplayNamed()) {
        std::fputs(NoDisplayText, stderr);
        return 1;
    }
    g_qtMessages = qInstallMessageHandler(&startupMessages);
    platform::ui::Application app(argc, argv);
    qInstallMessageHandler(g_qtMessages);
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
