#pragma once
// The settings object: reads the settings file when it is created and writes it when the
// program ends; between the two, the settings live in the objects that use them. It also opens
// and closes the MIDI ports, which brings the program online or offline.

#include "platform/ProfileFile.h"

#include <functional>
#include <string>

// Options of the bank compiler and the player that the settings dialog edits. They are kept
// here, read from and written back to their sections in place, until those windows take them.
struct ToolOptions {
    bool ShowMouseKeybWhenListen = true;
    bool LoadPFMfromCP = true;
    bool SendMTC = true;
    int TimerAccuracy = 3;
};

class TSettings {
public:
    // Reads the file at settingsFilePath(). Throws platform::Error "While loading <file>\r\n
    // <reason>" when reading fails.
    TSettings();
    explicit TSettings(std::string path);
    ~TSettings();
    TSettings(const TSettings&) = delete;
    TSettings& operator=(const TSettings&) = delete;

    // Writes the file (at exit). Throws platform::Error when it cannot be written; the file
    // as it was is then left untouched.
    void Save();

    // Opens both ports, asking for other ports while one fails, then looks for the
    // synthesizer; closes them again when it does not answer.
    void OpenMidiPorts();
    void CloseMidiPorts();

    const std::string& FileName() const { return m_profile.path(); }
    // The whole file as read, for the tool windows that keep sections of their own.
    platform::ProfileFile& Profile() { return m_profile; }

    ToolOptions Tools;
    // The control panel's part of going online after the synthesizer answered: bank and
    // program, master volume, Thru button, refresh. Attached by the control panel.
    std::function<void()> AfterOnline;

private:
    void read();
    void write();
    void matchPorts();

    platform::ProfileFile m_profile;
};

// The settings file: $LORIMBEL_INI when set; else Lorimbel.ini beside the program when that
// folder already holds one or can be written; else $XDG_CONFIG_HOME/Lorimbel/Lorimbel.ini
// (~/.config when XDG_CONFIG_HOME is not set).
std::string settingsFilePath();
