// Incoming MIDI on the control panel: what the synthesizer sends while the program is online,
// and what a played MIDI file holds, moves the panel, the utility window, the editor and the
// mouse keyboard, so that the screens show the synthesizer's state. Nothing is sent back but
// the echo of Thru.

#include "windows/panel/TForm1.h"

#include "controls/TKeyboard.h"
#include "controls/TMidiKeyb.h"
#include "core/Core.h"
#include "cs1x/DumpClassifier.h"
#include "cs1x/IncomingMidi.h"
#include "midi/TMidiEvent.h"
#include "midi/TMidiInput.h"
#include "platform/Messages.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ScrollLever.h"
#include "windows/ProgramObjects.h"
#include "windows/player/TPlayer.h"
#include "windows/transfer/TFormSysEx.h"

#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include <vector>

namespace {

// Shown when Thru's echo was found circling through an outside MIDI thru.
constexpr const char* EchoLoopText =
    "Thru has been switched off: what the program sends came back at its MIDI input and was "
    "echoed again and again. A MIDI thru (on the synthesizer or the MIDI interface) leads the "
    "output back to the input; remove that connection before switching Thru on again.";

// The player's recorder while it records, else nullptr.
MidiRecorder* recording() {
    if (!Player)
        return nullptr;
    MidiRecorder& recorder = Player->Control();
    return recorder.IsRecording() ? &recorder : nullptr;
}

} // namespace

void TForm1::OnMidiInput(TMidiInput* sender) {
    if (sender != MidiInPort || !sender)
        return;
    // The dump announced before is the transfer window's: what waits stays for it until its
    // receive has begun (it takes the waiting events first).
    if (m_inputHandedOver)
        return;
    // The synthesizer announced a dump from its panel (the notification being dispatched is
    // the announcement's).
    if (cs1x::isBulkDumpTrigger(sender->LastWParam, sender->LastLParam) && handOverPanelDump())
        return;
    while (sender->EventCount() > 0) {
        std::unique_ptr<TMidiEvent> event;
        try {
            event = sender->ReadEvent();
            if (!event)
                break;
            if (event->Status == cs1x::SysExStart) {
                if (!event->SysExData || event->SysExLength == 0)
                    continue;
                std::span<BYTE> bytes(event->SysExData.get(), event->SysExLength);
                // The announcement read with the events of an earlier notification: its own
                // may find nothing waiting any more.
                if (cs1x::isBulkDumpAnnouncement(bytes) && handOverPanelDump())
                    return;
                handleSysEx(bytes);
                if (MidiRecorder* recorder = recording())
                    recorder->RecordSysEx(bytes.data(), WORD(bytes.size()));
            } else {
                if (BThru->isChecked() &&
                    m_echoGuard.Received(event->Status, event->Data1, event->Data2,
                                         sender->StartTime + event->EventTime))
                    stopEchoLoop();
                handleInputShort(event->Status, event->Data1, event->Data2);
            }
        } catch (const std::exception& e) {
            // One message that failed (an output error of the echo, a port error) is reported;
            // the events behind it are still taken.
            platform::ui::messageBox(e.what(), platform::ui::Icon::Error, platform::ui::Ok);
            if (!event)
                break;
        }
    }
}

// The transfer window takes in the dump the synthesizer is sending from its panel, from its own
// message, with the events still waiting; false while it shows (a transfer runs).
bool TForm1::handOverPanelDump() {
    if (!FormSysEx || core::Core::current().Busy())
        return false;
    m_inputHandedOver = true;
    PostMessage(FormSysEx->NotifyWindow(), TFormSysEx::WM_RECEIVE_BULK_ALL, 0, 0);
    // Delivered after the transfer window's message has run (or while its receive runs).
    PostMessage(NotifyWindow(), WM_INPUT_HANDED_BACK, 0, 0);
    return true;
}

void TForm1::stopEchoLoop() {
    // Off at once, so that the messages still circling are no longer echoed; the box waits for
    // the input handling to end (one box however long the loop ran).
    BThru->setChecked(false);
    m_echoGuard.Reset();
    if (m_echoLoopBoxPending)
        return;
    m_echoLoopBoxPending = true;
    QTimer::singleShot(0, this, [this] {
        m_echoLoopBoxPending = false;
        platform::ui::messageBox(EchoLoopText, platform::ui::Icon::Warning, platform::ui::Ok);
    });
}

void TForm1::handleInputShort(BYTE status, BYTE data1, BYTE data2) {
    const BYTE transmit = UtilityData(cs1x::UtilityTransmitChannel) & 0x0F;
    const BYTE kind = status & 0xF0;
    const bool onTransmit = (status & 0x0F) == transmit;
    const bool thru = BThru->isChecked();
    TKeyboard* keys = MidiKeyb ? &MidiKeyb->Keyboard1() : nullptr;

    // A controller on the keyboard's own channel would go back to the synthesizer as if it
    // had been turned there: only notes are echoed then.
    if (thru && MidiKeyb && (MidiKeyb->Channel() != transmit || kind == 0x90))
        keys->ShowMidiEvent(status, data1, data2);
    else if (MidiRecorder* recorder = recording())
        recorder->RecordShort(status, data1, data2);

    if (kind == 0xE0) {
        if (onTransmit && MidiKeyb)
            MidiKeyb->SPitch().setValue(-(data1 + data2 * 128 - 8192));
    } else if (kind == 0x90 && data2 == 0) {
        if (!thru && onTransmit && keys) {
            keys->MarkIncoming(data1, 0);
            keys->ShowNote(TNoteSource::Synth, data1, false);
        }
    } else if (kind == 0x90) {
        if (!thru && keys) {
            keys->MarkIncoming(data1, data2);
            keys->ShowNote(TNoteSource::Synth, data1, true);
            MidiKeyb->LNote().setText(keys->NoteName(data1));
        }
        core::Core::current().NotePlayed(data1, data2);
    } else {
        HandleChannelMessage(status, data1, data2);
    }
}

void TForm1::HandleChannelMessage(BYTE status, BYTE data1, BYTE data2) {
    if (status < 0x80 || status >= 0xF0)
        return;
    if ((status & 0x0F) != (UtilityData(cs1x::UtilityTransmitChannel) & 0x0F))
        return;
    switch (status & 0xF0) {
    case 0xB0:
        if (!cs1x::rememberBankSelect(BankMSBMemory, BankLSBMemory, data1, data2))
            SyncControllerDisplays(data1, data2 & 0x7F, 0);
        break;
    case 0xC0:
        // The synthesizer selected it itself: the buttons follow without sending.
        switch (cs1x::bankOfProgramChange(BankMSBMemory, BankLSBMemory)) {
        case cs1x::ReceivedBank::Preset:
            BPreset->setChecked(true);
            break;
        case cs1x::ReceivedBank::User:
            BUser->setChecked(true);
            break;
        case cs1x::ReceivedBank::Unchanged:
            break;
        }
        SetSelectedPerformance(data1 & 0x7F);
        break;
    default:
        break;
    }
}

void TForm1::HandleSysEx(const BYTE* message, std::size_t length) {
    if (!message || length == 0)
        return;
    // The handling may rewrite the message; the caller's bytes stay as they are.
    std::vector<BYTE> copy(message, message + length);
    handleSysEx(copy);
}

void TForm1::handleSysEx(std::span<BYTE> message) {
    core::Core& c = core::Core::current();
    const cs1x::IncomingSysEx shown =
        cs1x::receiveSysEx(message, {UtilityImage, c.EditBuffer(), DeviceNumber});
    // The bar's change handler shows the volume; nothing is sent.
    if (shown.masterVolume)
        SBMasterVolume->setValue(127 - *shown.masterVolume);
    if (shown.masterTune)
        c.ShowMasterTune(*shown.masterTune);
    if (shown.utilityAddress)
        c.UtilityImageChanged();
    if (shown.parameter)
        c.ParameterReceived(shown.parameter->layer, shown.parameter->address);
    if (shown.refreshCode != 0) {
        ++RefreshSerial;
        c.RequestRefresh(shown.refreshCode);
    }
}
