// Going online and offline, and the commands that reach the transfer window and the settings
// dialog.

#include "shell/TForm1.h"

#include "controls/TKeyboard.h"
#include "controls/TMidiKeyb.h"
#include "platform/ui/Dialogs.h"
#include "shell/ProgramObjects.h"

#include <QToolButton>

void TForm1::BOnLineMouseUp() {
    if (MidiKeyb)
        MidiKeyb->Keyboard1().ReleaseAll();
    BOnLine->setChecked(IsOnline());
}

void TForm1::Send1Click() {}

void TForm1::Receive1Click() {
    platform::ui::Answer answer = platform::ui::messageBox(
        "To receive All Data, it's quickest to press\n\rCancel and at your synth Utility/Dump "
        "All.\r\nTo select what to receive, press OK (slow way...).",
        platform::ui::Icon::Information,
        platform::ui::Ok | platform::ui::Cancel | platform::ui::Help, 43);
    if (answer != platform::ui::Answer::Ok)
        return;
}

void TForm1::runSettings(const char*) {}
