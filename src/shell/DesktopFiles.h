#pragma once
// A file given on the command line or handed over by a second start, opened as if the user had
// chosen it in a dialog: a MIDI file in the player, a SysEx file (or a MIDI file of dumps) with
// the item selection of File/Open.

#include <string>

namespace shell {

// How a file is opened, by its name and, for a MIDI file, by what it holds.
enum class DesktopFileUse { Player, Items };
DesktopFileUse desktopFileUse(const std::string& path);

// A transfer runs or a modal dialog is open: what would ask for the user's attention (a file
// from the desktop, a report) waits for it to end.
bool programBusy();

// Opens `path` in the running program's windows; a failure shows its message. False, and
// nothing done, while a transfer runs or a modal dialog is open: the caller offers it again
// later.
bool openDesktopFile(const std::string& path);

} // namespace shell
