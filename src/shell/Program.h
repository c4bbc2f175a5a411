#pragma once
// The program's main block: creates the core, then every window once in a fixed order, starts
// the control panel, runs the message loop until the main window closes, and frees everything.

#include <functional>
#include <memory>

class QApplication;

namespace core {
class Core;
}

namespace shell {

class Program {
public:
    explicit Program(QApplication& app);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Creates the windows; on a failure shows the report and returns false.
    bool CreateWindows();
    // Creation, start of the control panel, message loop; the program's exit code.
    int Run();

    // Called once the start windows show, just before the message loop runs.
    std::function<void()> Started;

private:
    struct Windows;
    QApplication& m_app;
    // The core outlives the windows, which follow it and ask it.
    std::unique_ptr<core::Core> m_core;
    std::unique_ptr<Windows> m_windows;
};

// Adds the MIDI devices the program offers: the virtual synthesizer and the system's MIDI.
void addProgramMidiDevices();

} // namespace shell
