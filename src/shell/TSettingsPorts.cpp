// Opening and closing the MIDI ports: going online, with the offer of other ports while one
// fails, and the search for the synthesizer once both are open.

#include "shell/TSettings.h"

#include "cs1x/Messages.h"
#include "cs1x/ui/TFormSysEx.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Dialogs.h"
#include "player/TPlayer.h"
#include "shell/ProgramObjects.h"
#include "shell/TForm1.h"
#include "shell/TSettingForm.h"

namespace {

// Has to equal the constant of the same name in TSettings.cpp, since matchPorts() puts that value
// into DeviceID and the loop below tests for it.
constexpr int NoDevice = 30000;

using platform::ui::ScreenCursor;

// Asks whether to choose another port after `text` went wrong with the port `product`.
bool offerAnotherPort(const std::string& error, const std::string& product, const char* kind) {
    // The hourglass is taken off while the question is open; the next round of the loop in
    // OpenMidiPorts() puts it back.
    platform::ui::setScreenCursor(ScreenCursor::Normal);
    return platform::ui::messageBox(error + "\r\n" + "(" + product + ")" + "\r" + "\n" +
                                        "Do you want to choose another " + kind + " port ?",
                                    platform::ui::Icon::Warning,
                                    platform::ui::Yes | platform::ui::No | platform::ui::Help,
                                    42) == platform::ui::Answer::Yes;
}

template <typename Message> void sendDevice(const Message& message) {
    MidiOutPort->PutDeviceLong(message.data(), static_cast<WORD>(message.size()));
}

} // namespace

void TSettings::OpenMidiPorts() {
    if (SettingForm)
        SettingForm->SelectPage(TSettingForm::Page::MidiPorts);
    const ScreenCursor remembered = platform::ui::screenCursor();
    // Puts the caller's cursor back on every way out, the early returns and exceptions included.
    struct RestoreCursor {
        ScreenCursor cursor;
        ~RestoreCursor() { platform::ui::setScreenCursor(cursor); }
    } restore{remembered};
    platform::ui::setScreenCursor(ScreenCursor::Hourglass);

    // Each round starts over with the ports chosen by then. The loop ends once both are open or
    // when the user declines; cancelling the settings dialog only leads to another round.
    for (;;) {
        if (MidiInPort->DeviceID == NoDevice || MidiOutPort->DeviceID == NoDevice) {
            platform::ui::setScreenCursor(ScreenCursor::Normal);
            if (platform::ui::messageBox(
                    "You have not selected the Midi ports.\n\rDo you want to select them now ?",
                    platform::ui::Icon::Warning,
                    platform::ui::Yes | platform::ui::No | platform::ui::Help,
                    20) != platform::ui::Answer::Yes) {
                CloseMidiPorts();
                return;
            }
            SettingForm->Execute(TSettingForm::Ports::Apply);
            continue;
        }
        platform::ui::setScreenCursor(ScreenCursor::Hourglass);
        // The input counts as open only when it has also started: an exception from Start() leads
        // to the same offer of another port as a failed Open().
        bool inputOpen = MidiInPort->Open();
        if (inputOpen) {
            try {
                MidiInPort->Start();
            } catch (const std::exception&) {
                inputOpen = false;
            }
        }
        if (inputOpen) {
            if (MidiOutPort->Open())
                break;
            if (!offerAnotherPort(MidiOutPort->ErrorText(MidiOutPort->LastError),
                                  MidiOutPort->ProductName, "midi-out")) {
                CloseMidiPorts();
                // The code after the loop still runs here, and IsOnline() decides there whether to
                // search.
                break;
            }
        } else {
            if (!offerAnotherPort(MidiInPort->ErrorText(MidiInPort->LastError),
                                  MidiInPort->ProductName, "midi-in")) {
                CloseMidiPorts();
                return;
            }
        }
        SettingForm->Execute(TSettingForm::Ports::Apply);
    }

    if (Player && MidiOutPort)
        Player->SetMidiOut(MidiOutPort->Handle);
    if (Form1 && Form1->IsOnline()) {
        // FormSysEx does the searching; without it, or without an answer, the ports are closed
        // again.
        if (FormSysEx && FormSysEx->FindCS1x()) {
            // The search may have gone through the settings dialog and closed the ports again.
            if (Form1->IsOnline()) {
                // These messages go out before AfterOnline, so whatever the control panel sends
                // comes after them.
                for (const auto& message : cs1x::utilityParameter06Pair())
                    sendDevice(message);
                if (AfterOnline)
                    AfterOnline();
            }
        } else {
            CloseMidiPorts();
        }
    }
}

// May be called with the ports already closed or not created, as a zero handle or a null port is
// skipped. Stop() and Close() have separate handlers so that a failing Stop() does not keep the
// input from being closed, and an input error does not keep the output open.
void TSettings::CloseMidiPorts() {
    const ScreenCursor remembered = platform::ui::screenCursor();
    platform::ui::setScreenCursor(ScreenCursor::Hourglass);
    if (MidiInPort && MidiInPort->Handle != 0) {
        try {
            MidiInPort->Stop();
        } catch (const std::exception&) {
        }
        try {
            MidiInPort->Close();
        } catch (const std::exception&) {
        }
    }
    if (Player)
        Player->SetMidiOut(0); // the player's timer stops sending before the port goes
    if (MidiOutPort && MidiOutPort->Handle != 0) {
        try {
            MidiOutPort->Close();
        } catch (const std::exception&) {
        }
    }
    platform::ui::setScreenCursor(remembered);
}
