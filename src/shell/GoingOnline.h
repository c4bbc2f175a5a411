#pragma once
// The main window's part in settings and ports: creating the settings object (which reads the
// file), opening the ports at start-up, writing the file at exit, and connecting the transfer
// window to the main window's data and hooks.

namespace shell {

// Points the transfer window at the user bank, the utility image and the edit buffer, and
// attaches the hooks by which the transfers reach the main window and the settings dialog.
void connectTransfers();
// Creates `Settings`, which reads the settings file. Throws on a file that cannot be read.
void createSettings();
// Opens the MIDI ports and looks for the synthesizer (start-up).
void openPortsAtStart();
// Writes the settings file and frees `Settings` (shut-down). Throws when the file cannot be
// written; `Settings` is freed all the same.
void saveAndFreeSettings();

} // namespace shell
