// The control panel's MIDI monitor: made the first time the user opens it, so a program that
// never uses it spends nothing on it and its MIDI goes nowhere else.

#include "platform/ui/Dialogs.h"
#include "windows/monitor/TMidiMonitor.h"
#include "windows/panel/TForm1.h"

#include <exception>

void TForm1::MIMidiMonitorClick() {
    try {
        if (!MidiMonitor)
            MidiMonitor = new TMidiMonitor(this); // a window of the panel, owned by it
        showToolWindow(MidiMonitor);
    } catch (const std::exception& e) {
        platform::ui::messageBox(e.what(), platform::ui::Icon::Error, platform::ui::Ok);
    }
}
