/*
 * Ties the main window, the transfer window and the settings object together through pointers and
 * callbacks. connectTransfers needs Form1, FormSysEx and PEdit to exist already. The settings
 * object is created before the ports are opened, and going online then runs its AfterOnline hook;
 * at exit it is saved and freed.
 */
#include "shell/GoingOnline.h"

#include "cs1x/Messages.h"
#include "cs1x/ui/TFormSysEx.h"
#include "editor/TPEdit.h"
#include "midi/TMidiOutput.h"
#include "platform/ui/ScrollLever.h"
#include "shell/ProgramObjects.h"
#include "shell/TForm1.h"
#include "shell/TSettingForm.h"
#include "shell/TSettings.h"

#include <QToolButton>

#include <memory>

namespace shell {
namespace {

// Owns the object; the global Settings is a plain pointer to it and has to be cleared when this
// gives it up.
std::unique_ptr<TSettings> g_settings;

} // namespace

void connectTransfers() {
    // These are addresses inside Form1 and PEdit, so both must outlive any use the transfer window
    // makes of them.
    FormSysEx->UserBank = &Form1->UserBank;
    FormSysEx->UtilityImage = &Form1->UtilityImage;
    FormSysEx->EditBuffer = &PEdit->EditBuffer;
    FormSysEx->RefreshControlPanel = [] { Form1->RefreshControlPanel(); };
    FormSysEx->UtilityChanged = [] { Form1->UtilityImageChanged(); };
    FormSysEx->SelectPerformance = [](int p) { Form1->SelectUserPerformance(p); };
    FormSysEx->ShowPresetSelected = [](int p) { Form1->ShowSelectedPerformance(p); };
    // The bank buttons are one group: User goes up.
    FormSysEx->ShowPresetBank = [] { Form1->BPreset->setChecked(true); };
    FormSysEx->MainNotifyWindow = Form1->NotifyWindow();
    FormSysEx->GoOnline = [] {
        if (Settings)
            Settings->OpenMidiPorts();
        // The button follows the state actually reached, so it goes up again when opening the
        // ports did not bring the program online.
        Form1->BOnLine->setChecked(Form1->IsOnline());
    };
    FormSysEx->RunSettings = [](bool advanced) {
        SettingForm->SelectPage(advanced ? TSettingForm::Page::Advanced
                                         : TSettingForm::Page::MidiPorts);
        // True needs both a successful Execute and a live connection; closing the dialog with
        // success while still offline counts as false.
        return SettingForm->Execute(TSettingForm::Ports::Apply) && Form1->IsOnline();
    };
}

void createSettings() {
    g_settings = std::make_unique<TSettings>();
    Settings = g_settings.get();
    Settings->AfterOnline = [] {
        Form1->SendBankAndProgram();
        // The bar runs opposite to the volume: position 0 sends 127 and position 27 sends 100.
        auto volume = cs1x::masterVolume(127 - Form1->SBMasterVolume->value());
        MidiOutPort->PutLong(volume.data(), static_cast<WORD>(volume.size()));
        // The answer sets the utility window's master tune bar.
        auto tune = cs1x::xgMasterTuneRequest();
        MidiOutPort->PutDeviceLong(tune.data(), static_cast<WORD>(tune.size()));
        Form1->BThru->setChecked(Form1->UtilityData(0x0B) == 0);
        Form1->RefreshControlPanel();
    };
}

void openPortsAtStart() {
    if (Settings)
        Settings->OpenMidiPorts();
}

void saveAndFreeSettings() {
    // Ownership moves to a local and the global is cleared before Save, so the object is freed
    // even if Save throws. Code run by Save finds Settings null, and a second call does nothing.
    std::unique_ptr<TSettings> settings = std::move(g_settings);
    Settings = nullptr;
    if (settings)
        settings->Save();
}

} // namespace shell
