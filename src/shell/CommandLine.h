#pragma once
// The program's command line: --help, --version, --ini FILE (the settings file, as the
// environment variable LORIMBEL_INI names it) and a file to open. No windows here: the command line
// is read before there is a display to show anything on.

#include <QString>
#include <QStringList>

namespace shell {

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    // The settings file --ini names; empty when not given.
    QString iniFile;
    // The file to open (a MIDI file to play, a SysEx file to load); empty when not given.
    QString file;
    // What to print for Help, Version and Error (the error's text with a pointer to --help).
    QString text;
};

// Reads `arguments` (the program's name first). Options the toolkit itself takes (such as
// -platform or -display) must be removed before, as the application object does, except
// when `toolkitOptionsLeft` is set: then only --help and --version are looked for, and
// anything unknown is left for the second reading.
CommandLine parseCommandLine(const QStringList& arguments, bool toolkitOptionsLeft = false);

// The version text: the stamp of the about box and the commit of the build.
QString versionText();

} // namespace shell
