// Going online and offline, the transfers the user picks, and the settings dialog.

#include "windows/panel/TForm1.h"

#include "controls/TKeyboard.h"
#include "controls/TMidiKeyb.h"
#include "core/Core.h"
#include "platform/ui/Dialogs.h"
#include "windows/ProgramObjects.h"
#include "windows/settings/TSettingForm.h"

#include <QToolButton>

#include <cstring>

// Online: the button was down, so the ports close; offline: they open, which also looks for
// the synthesizer and brings the panel in step with it. While a port that went away is waited
// for, a click stops the waiting: the program goes offline. The button then shows the truth.
void TForm1::BOnLineMouseUp() {
    core::Core& c = core::Core::current();
    const core::Connection state = c.ConnectionState();
    const bool waiting =
        state == core::Connection::Disconnected || state == core::Connection::Reconnecting;
    bool wasOnline = waiting || !BOnLine->isChecked(); // the button has already toggled itself
    if (MidiKeyb)
        MidiKeyb->Keyboard1().ReleaseAll();
    sending([wasOnline] {
        core::Core& c = core::Core::current();
        if (wasOnline)
            c.CloseMidiPorts();
        else
            c.OpenMidiPorts();
    });
    BOnLine->setChecked(IsOnline());
}

void TForm1::ShowConnection(core::Connection state, const std::string& reason) {
    const char* shown = "";
    switch (state) {
    case core::Connection::Disconnected:
        shown = "disconnected";
        break;
    case core::Connection::Reconnecting:
        shown = "reconnecting";
        break;
    case core::Connection::Online:
    case core::Connection::Offline:
        break;
    }
    const bool waiting = *shown != '\0';
    BOnLine->setProperty("connection", shown);
    if (waiting)
        BOnLine->setChecked(false);
    else
        BOnLine->setChecked(IsOnline());
    BOnLine->setToolTip(waiting ? QString::fromStdString(reason) +
                                      QString(". Click to stop waiting and go offline.")
                                : QString("Connect to the CS1x"));
    // Amber while waiting for the port, and the same, lighter, while reconnecting.
    BOnLine->setStyleSheet(state == core::Connection::Disconnected
                               ? "QToolButton { background-color: #f0a030; color: black; "
                                 "font-style: italic; }"
                           : state == core::Connection::Reconnecting
                               ? "QToolButton { background-color: #f8d090; color: black; "
                                 "font-style: italic; }"
                               : "");
}

void TForm1::Send1Click() {
    sending([] { core::Core::current().SendChosenItems(); });
}

void TForm1::Receive1Click() {
    platform::ui::Answer answer = platform::ui::messageBox(
        "To receive All Data, it's quickest to press\n\rCancel and at your synth Utility/Dump "
        "All.\r\nTo select what to receive, press OK (slow way...).",
        platform::ui::Icon::Information,
        platform::ui::Ok | platform::ui::Cancel | platform::ui::Help, 43);
    if (answer != platform::ui::Answer::Ok)
        return;
    sending([] { core::Core::current().ReceiveChosenItems(); });
}

// The settings dialog on the page the menu item names.
void TForm1::runSettings(const char* page) {
    struct Named {
        const char* name;
        TSettingForm::Page page;
    };
    static const Named pages[] = {{"General", TSettingForm::Page::General},
                                  {"Player", TSettingForm::Page::Player},
                                  {"Midi-Ports", TSettingForm::Page::MidiPorts},
                                  {"Advanced", TSettingForm::Page::Advanced}};
    if (!SettingForm)
        return;
    for (const Named& named : pages)
        if (std::strcmp(named.name, page) == 0)
            SettingForm->SelectPage(named.page);
    sending([] { SettingForm->Execute(TSettingForm::Ports::IfChanged); });
    BOnLine->setChecked(IsOnline());
}
