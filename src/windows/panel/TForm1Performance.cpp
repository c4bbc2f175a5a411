// Selecting, loading and showing the current performance on the control panel.

#include "windows/panel/TForm1.h"

#include "controls/TKeyboard.h"
#include "controls/TMidiKeyb.h"
#include "controls/TWheel.h"
#include "core/Core.h"
#include "cs1x/LoadConstantTables.h"
#include "cs1x/Messages.h"
#include "cs1x/PerformanceData.h"
#include "cs1x/SelectPerformance.h"
#include "midi/TMidiOutput.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/ScrollLever.h"
#include "windows/ProgramObjects.h"
#include "windows/panel/PerformancePopup.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <span>

namespace {

const cs1x::TPerformanceImage& presetPerformance(int n) {
    return cs1x::ConstantTables.PresetBank.at(std::size_t(n));
}

// Program change of `program` on the synthesizer's receive channel.
void sendProgramChange(int program) {
    if (!MidiOutPort)
        return;
    cs1x::ShortMessage change = cs1x::programChange(BYTE(program));
    MidiOutPort->PutChannelShort(change.status, change.data1, change.data2);
}

} // namespace

void TForm1::SetSelectedPerformance(int n) {
    SelectedPerformance = std::int16_t(std::clamp(n, 0, 127));
    TKeyboard* keys = MidiKeyb ? &MidiKeyb->Keyboard1() : nullptr;
    if (keys)
        keys->Reset();
    LoadEditBuffer();
    RefreshControlPanel();
    if (keys)
        keys->Restrike();
}

void TForm1::LoadEditBuffer() {
    const cs1x::TPerformanceImage& source = BUser->isChecked()
                                                ? UserBank.at(std::size_t(SelectedPerformance))
                                                : presetPerformance(SelectedPerformance);
    core::Core::current().LoadEditBuffer(source);
}

void TForm1::RefreshControlPanel() {
    {
        QSignalBlocker quiet(SPerfNumber); // the bar follows; its change handler is not needed
        SPerfNumber->setValue(SelectedPerformance);
    }
    ShowPerformanceName();
    ShowKnobValues();
    ShowScenes();
    core::Core& c = core::Core::current();
    c.UtilityImageChanged();
    ++RefreshSerial;
    c.RequestRefresh(0);
}

// The label of performance n of the bank the buttons select.
static std::string bankLabel(const TForm1& form, int n) {
    if (form.BUser->isChecked())
        return cs1x::PerformanceLabel(n, form.UserBank, core::Core::current().EditBuffer());
    std::span<const BYTE> common(presetPerformance(n).Common);
    return cs1x::BlockLabel(common.subspan(cs1x::BlockHeaderSize, cs1x::CommonDataSize));
}

void TForm1::ShowPerformanceName() {
    LPerfName->setText(QString::fromStdString(bankLabel(*this, SelectedPerformance)));
    EPerfNumber->setText(QString::number(SelectedPerformance + 1));
}

void TForm1::ShowKnobValues() {
    const cs1x::TPerformanceImage& current = core::Core::current().EditBuffer();
    for (int k = 1; k <= 6; ++k)
        SyncControllerDisplays(UtilityData(0x0E + k),
                               cs1x::dataByte(current.Common, std::size_t(0x15 + k)), 0);
}

void TForm1::UtilityImageChanged() {
    // The scene buttons and the utility window follow the core's signal.
    core::Core::current().UtilityImageChanged();
}

void TForm1::ShowScenes() {
    BYTE bits = UtilityData(cs1x::UtilityScenes);
    SBScene1->setChecked(bits == 1 || bits == 3);
    SBScene2->setChecked(bits == 2 || bits == 3);
}

void TForm1::SendBankAndProgram() {
    if (!MidiOutPort)
        return;
    auto bank = BUser->isChecked() ? cs1x::PerformanceBank::User : cs1x::PerformanceBank::Preset;
    for (const cs1x::ShortMessage& m : cs1x::performanceBankSelect(bank, BYTE(SelectedPerformance)))
        MidiOutPort->PutChannelShort(m.status, m.data1, m.data2);
}

void TForm1::SelectUserPerformance(int p) {
    cs1x::PanelSelection selection{SelectedPerformance, BUser->isChecked()};
    cs1x::SelectionMessages select = cs1x::SelectPerformance(selection, p);
    sending([&select] {
        if (MidiOutPort)
            for (const cs1x::ShortMessage& m : select.messages)
                MidiOutPort->PutChannelShort(m.status, m.data1, m.data2);
    });
    if (select.switchedToUserBank)
        BUser->setChecked(true); // the bank buttons are one group: Preset comes up
    SetSelectedPerformance(selection.lastSelected);
}

void TForm1::ShowSelectedPerformance(int p) {
    SelectedPerformance = std::int16_t(std::clamp(p, 0, 127));
    RefreshControlPanel();
}

// The bar moves: the name follows, nothing is sent.
void TForm1::SPerfNumberChange(int position) {
    SelectedPerformance = std::int16_t(position);
    ShowPerformanceName();
}

// The user let go of the bar: the synthesizer and the panel take the performance.
void TForm1::SPerfNumberScrollEnd() {
    sending([this] { sendProgramChange(SelectedPerformance); });
    SetSelectedPerformance(SPerfNumber->value());
}

void TForm1::EnterPerformanceNumber() {
    bool number = false;
    int n = EPerfNumber->text().trimmed().toInt(&number) - 1;
    if (!number || n < 0 || n > 127) {
        EPerfNumber->setText(QString::number(SelectedPerformance + 1));
        return;
    }
    SetSelectedPerformance(n);
    sending([n] { sendProgramChange(n); });
}

void TForm1::BPresetClick() {
    sending([this] { SendBankAndProgram(); });
    SetSelectedPerformance(SelectedPerformance);
}

void TForm1::BUserClick() {
    sending([this] { SendBankAndProgram(); });
    SetSelectedPerformance(SelectedPerformance);
}

void TForm1::PMPerfPopup() {
    platform::ui::HourglassCursor hourglass;
    for (std::size_t n = 0; n < PerformanceItems.size(); ++n) {
        QAction* item = PerformanceItems[n];
        item->setText(QString::asprintf("%03d ", int(n) + 1) +
                      QString::fromStdString(bankLabel(*this, int(n))));
        item->setChecked(false);
    }
    if (PMCancel)
        PMCancel->setChecked(false);
    if (std::size_t(SelectedPerformance) < PerformanceItems.size())
        PerformanceItems[std::size_t(SelectedPerformance)]->setChecked(true);
}

void TForm1::PerfPopUpClick(QAction* item) {
    int tag = item->data().toInt();
    if (tag < 0 || tag > 127)
        return; // "Cancel"
    SetSelectedPerformance(tag);
    sending([] { sendProgramChange(SelectedPerformance); });
}
