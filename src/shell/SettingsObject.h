#pragma once
// The settings object for the whole run: created when the control panel's initialisation
// reads the settings file, saved and freed when the program closes.

namespace shell {

// Creates `Settings`, which reads the settings file. Throws on a file that cannot be read.
void createSettings();
// Writes the settings file and frees `Settings`. Throws saying where it could not be written.
void saveAndFreeSettings();

} // namespace shell
