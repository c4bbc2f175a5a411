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
// the synthesizer and brings the panel in step with it. The button then shows the truth.
void TForm1::BOnLineMouseUp() {
    bool wasOnline = !BOnLine->isChecked(); // the button has already toggled itself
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
