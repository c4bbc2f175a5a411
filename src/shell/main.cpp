// Lorimbel: editor, librarian and remote control for the CS1x synthesizer.

#include "platform/ui/Application.h"
#include "platform/ui/Help.h"
#include "shell/CommandLine.h"
#include "shell/DesktopFiles.h"
#include "shell/FileHandOff.h"
#include "shell/Program.h"
#include "shell/QuitOnSignal.h"
#include "shell/TSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QString>
#include <QStringList>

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

// The signal handlers are in place before main runs (with the program's static objects), so a
// signal in the first moments ends the program as closing its main window does.
const bool g_signalsTaken = (shell::QuitOnSignal::installHandlers(), true);

} // namespace

int main(int argc, char** argv) {
    // --help and --version answer without a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (shell::CommandLine early = shell::parseCommandLine(arguments, true);
        early.action != shell::CommandLine::Action::Run) {
        std::fputs(early.text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (noDisplayNamed()) {
        std::fputs(NoDisplayText, stderr);
        return 1;
    }
    g_qtMessages = qInstallMessageHandler(&startupMessages);
    platform::ui::Application app(argc, argv);
    qInstallMessageHandler(g_qtMessages);
    // The toolkit has taken its own options (-platform, -display, ...); the rest are ours.
    const shell::CommandLine line = shell::parseCommandLine(QCoreApplication::arguments());
    if (line.action == shell::CommandLine::Action::Error) {
        std::fputs(line.text.toLocal8Bit().constData(), stderr);
        return 2;
    }
    // --ini is the spelled-out form of the environment variable the settings file is found by.
    if (!line.iniFile.isEmpty())
        qputenv("LORIMBEL_INI", QFile::encodeName(QFileInfo(line.iniFile).absoluteFilePath()));
    // A file to open: the program already running on these settings takes it, else this one
    // opens it once it has started.
    QString file;
    if (!line.file.isEmpty()) {
        const QFileInfo info(line.file);
        if (!info.isFile()) {
            std::fputs(("lorimbel: '" + line.file + "' is not a file that can be opened.\n")
                           .toLocal8Bit()
                           .constData(),
                       stderr);
            return 2;
        }
        file = info.absoluteFilePath();
    }
    const QString serverName = shell::handOffServerName(settingsFilePath());
    if (!file.isEmpty()) {
        switch (shell::handFileToRunningProgram(serverName, file)) {
        case shell::HandOff::Taken:
            return 0;
        case shell::HandOff::Refused:
            std::fputs(("lorimbel: the running program could not open '" + file + "'.\n")
                           .toLocal8Bit()
                           .constData(),
                       stderr);
            return 1;
        case shell::HandOff::NoProgram:
            break;
        }
    }
    // The icon of every window, and the desktop entry the desktop finds the program by.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QString(":/icons/lorimbel-%1.png").arg(size), QSize(size, size));
    app.setWindowIcon(icon);
    QGuiApplication::setDesktopFileName("lorimbel");
    shell::QuitOnSignal quitOnSignal;
    shell::addProgramMidiDevices();
    int code = 0;
    {
        shell::FileHandOffServer handOff(serverName, [](const QString& path) {
            return shell::openDesktopFile(path.toStdString());
        });
        // The file of this start opens first, the files handed over meanwhile after it.
        if (!file.isEmpty())
            handOff.Queue(file);
        shell::Program program(app);
        program.Started = [&] { handOff.SetReady(); };
        code = program.Run();
    }
    platform::ui::closeHelpViewer();
    return code;
}
