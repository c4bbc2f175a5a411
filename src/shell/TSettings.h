#pragma once
// The settings object: reads the settings file into its record when it is created and gives
// the core and each window its part; when the program ends it takes the settings back and
// writes the file. Between the two, the settings live in the objects that use them.

#include "platform/ProfileFile.h"
#include "shell/SettingsRecord.h"

#include <QMetaObject>

#include <functional>
#include <string>

class TSettings {
public:
    // Reads the file at settingsFilePath(). Throws platform::Error "While loading <file>\r\n
    // <reason>" when reading fails.
    TSettings();
    explicit TSettings(std::string path);
    ~TSettings();
    TSettings(const TSettings&) = delete;
    TSettings& operator=(const TSettings&) = delete;

    // Takes the settings back from the windows and writes the file (at exit). Throws
    // platform::Error saying where the settings could not be written when that fails.
    void Save();

    const std::string& FileName() const { return m_profile.path(); }
    // The whole file as read, for the tool windows that keep sections of their own.
    platform::ProfileFile& Profile() { return m_profile; }

    // The settings as read, and after Save() as written.
    const shell::SettingsRecord& Record() const { return m_record; }

    // The user chose ports in the settings dialog (device numbers, 30000 for none). A port
    // chosen there replaces a stored name whose device was absent this run.
    void PortsChosen(int inDevice, int outDevice);

private:
    void read();
    void apply();
    void collect();
    void matchPorts();

    platform::ProfileFile m_profile;
    shell::SettingsRecord m_record;
    // The stored port names (input, output) whose device was not there this run and that no
    // choice in the dialog replaced: written back at exit as they were.
    bool m_keepStoredIn = false;
    bool m_keepStoredOut = false;
    // The core tells of the ports the user chose.
    QMetaObject::Connection m_portsChosen;
};

// The settings file: $LORIMBEL_INI when set (the command line's --ini sets it); else
// Lorimbel.ini beside the program when that folder already holds one, or holds the table file
// and can be written; else $XDG_CONFIG_HOME/Lorimbel/Lorimbel.ini (~/.config when
// XDG_CONFIG_HOME is not set).
std::string settingsFilePath();
// The same for a program in `programDirectory`.
std::string settingsFilePath(const std::string& programDirectory);
