// The control panel's remote controls: knobs, master volume, scenes, panic, the logo and the
// hidden monitor list. Every change goes to the synthesizer at once; while offline nothing is
// sent but the controls still move and show.

#include "windows/panel/TForm1.h"

#include "core/Core.h"

#include "controls/TKeyboard.h"
#include "controls/TMidiKeyb.h"
#include "controls/TWheel.h"
#include "cs1x/LoadConstantTables.h"
#include "cs1x/MakePre123Bank.h"
#include "cs1x/Messages.h"
#include "midi/TMidiOutput.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ScrollLever.h"
#include "windows/ProgramObjects.h"
#include "windows/about/TAboutBox.h"

#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

void TForm1::sending(const std::function<void()>& send) {
    try {
        send();
    } catch (const std::exception& e) {
        platform::ui::messageBox(e.what(), platform::ui::Icon::Error, platform::ui::Ok);
    }
}

// ---- knobs ----

void TForm1::KnobTrack(int k) {
    int controller = UtilityData(std::size_t(0x0E + k));
    int position = Wheel(k)->Position();
    sending([&] {
        if (MidiOutPort)
            MidiOutPort->PutChannelShort(0xB0, BYTE(controller), BYTE(position));
    });
    SyncControllerDisplays(controller, position, k);
}

void TForm1::WhEditDblClick(int k) {
    int controller = UtilityData(std::size_t(0x0E + k));
    sending([&] {
        if (MidiOutPort)
            MidiOutPort->PutChannelShort(0xB0, BYTE(controller), 64);
    });
    SyncControllerDisplays(controller, 64, 0);
}

void TForm1::SyncControllerDisplays(int controller, int value, int source) {
    for (int k = 1; k <= 6; ++k) {
        if (UtilityData(std::size_t(0x0E + k)) != controller)
            continue;
        if (source != k)
            Wheel(k)->SetPosition(value);
        WhEdit(k)->setText(QString::number(value - 64));
        sending([&] { core::Core::current().Editor().StoreKnob(k, value); });
    }
    if (!MidiKeyb)
        return;
    if ((controller == 1 || controller == UtilityData(0x0C)) && source != 7)
        MidiKeyb->SMW().setValue(127 - value);
    if (controller == UtilityData(0x0D) && source != 8)
        MidiKeyb->SBFC().setValue(127 - value);
}

// The mouse keyboard moved its modulation wheel (controller 1) or its foot controller; it
// sends the controller itself, the panel only shows it.
void TForm1::MouseKeyboardController(int controller, int value) {
    if (controller == 1)
        SyncControllerDisplays(UtilityData(0x0C), value, 7);
    else if (MidiKeyb && controller == MidiKeyb->FootController())
        SyncControllerDisplays(controller, value, 8);
}

// ---- master volume ----

void TForm1::SBMasterVolumeChange(int position) {
    EMasterVolume->setText(QString::number(127 - position));
}

// Every scroll step, also while dragging, sends the volume the bar shows.
void TForm1::SBMasterVolumeScroll(int position) {
    sending([position] {
        if (!MidiOutPort)
            return;
        auto message = cs1x::masterVolume(127 - position);
        MidiOutPort->PutLiveLong(message.data(), WORD(message.size()));
    });
}

// ---- scenes ----

void TForm1::SBScene1Click() {
    UtilityData(cs1x::UtilityScenes) ^= 1;
    SendScenes();
}

void TForm1::SBScene2Click() {
    UtilityData(cs1x::UtilityScenes) ^= 2;
    SendScenes();
}

void TForm1::SendScenes() {
    sending([this] {
        if (!MidiOutPort)
            return;
        auto message = cs1x::sceneSwitches(UtilityData(cs1x::UtilityScenes));
        MidiOutPort->PutDeviceLong(message.data(), WORD(message.size()));
    });
    ShowScenes();
}

// ---- panic ----

// All sound off, then all notes off, on each of the 16 channels in turn.
void TForm1::SBPanicMouseUp() {
    platform::ui::HourglassCursor hourglass;
    if (MidiKeyb)
        MidiKeyb->Keyboard1().ReleaseAll();
    sending([] {
        if (!MidiOutPort)
            return;
        for (BYTE channel = 0; channel < 16; ++channel) {
            MidiOutPort->PutShort(BYTE(0xB0 + channel), 120, 0);
            MidiOutPort->PutShort(BYTE(0xB0 + channel), 123, 0);
        }
    });
}

// ---- logo and hidden controls ----

void TForm1::Image1Click() {
    if (AboutBox)
        platform::ui::runModal(*AboutBox);
}

void TForm1::BClearMonListClick() {
    MonList1->clear();
}

// A user bank of the voices of the extra banks 123..126 marked in voice list 13, then the user
// bank selected on the synthesizer.
void TForm1::BMakePre123BankClick() {
    for (const std::string& line :
         cs1x::MakePre123Bank(cs1x::ConstantTables.VoiceLists[13], UserBank))
        MonList1->addItem(QString::fromStdString(line));
    BUser->setChecked(true);
    sending([this] { SendBankAndProgram(); });
    SetSelectedPerformance(SelectedPerformance);
}
