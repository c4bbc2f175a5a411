#include "shell/CommandLine.h"

#include "core/VersionStamp.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace shell {

QString versionText() {
    return QString("Lorimbel %1 (build date %2)\ncommit %3\n")
        .arg(core::StampVersion, core::StampDate, QString::fromStdString(core::buildCommit()));
}

CommandLine parseCommandLine(const QStringList& arguments, bool toolkitOptionsLeft) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Editor, librarian and remote control for the Yamaha CS1x synthesizer,\n"
        "with a MIDI file player and an on-screen keyboard.");
    const QCommandLineOption help({"h", "help"}, "Shows this text and ends.");
    const QCommandLineOption version({"v", "version"}, "Shows the version and ends.");
    const QCommandLineOption ini(
        "ini", "Reads and writes the settings in FILE (as LORIMBEL_INI does).", "FILE");
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(ini);
    parser.addPositionalArgument(
        "FILE", "A MIDI file (.mid) to play, or a SysEx file (.syx, or a .mid of dumps) to open.",
        "[FILE]");

    // parse only reports a failure, where process would print and exit. The result is kept for
    // later, so --help together with an unknown option still shows the help.
    const bool parsed = parser.parse(arguments);
    CommandLine line;
    if (parser.isSet(help)) {
        // Without an application object the parser does not know the program's name.
        QString name = arguments.isEmpty() ? "lorimbel" : QFileInfo(arguments.first()).fileName();
        line.action = CommandLine::Action::Help;
        line.text = parser.helpText().replace("<executable_name>", name) +
                    "\nThe settings file is Lorimbel.ini beside the program when that folder "
                    "holds the\nprogram's table file and can be written (a portable copy), "
                    "else\n$XDG_CONFIG_HOME/Lorimbel/Lorimbel.ini (~/.config/Lorimbel when "
                    "XDG_CONFIG_HOME is\nnot set); --ini FILE or the environment variable "
                    "LORIMBEL_INI names another.\n";
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::Action::Version;
        line.text = versionText();
        return line;
    }
    // The early reading ends here with the default Run and with both file and iniFile empty, even
    // when those were given.
    if (toolkitOptionsLeft)
        return line;
    // One file is the limit: for "a.mid b.mid" the message names b.mid, the argument at index 1.
    if (!parsed || parser.positionalArguments().size() > 1) {
        line.action = CommandLine::Action::Error;
        const QString reason =
            !parsed ? parser.errorText()
                    : "Unexpected argument '" + parser.positionalArguments().at(1) + "'.";
        line.text = "lorimbel: " + reason + "\nTry 'lorimbel --help' for the options.\n";
        return line;
    }
    if (!parser.positionalArguments().isEmpty())
        line.file = parser.positionalArguments().first();
    if (parser.isSet(ini)) {
        line.iniFile = parser.value(ini);
        // An --ini with nothing after it has already failed in parse; this catches a value that is
        // present but empty, as in "--ini=".
        if (line.iniFile.isEmpty()) {
            line.action = CommandLine::Action::Error;
            line.text = "lorimbel: --ini needs the name of a settings file.\n"
                        "Try 'lorimbel --help' for the options.\n";
        }
    }
    return line;
}

} // namespace shell
