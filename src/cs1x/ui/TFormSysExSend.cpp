// The send engine: block images as bulk dumps, paced by the SendSpeed setting, and the small
// entry points built on the transfers.

#include "cs1x/ui/TFormSysEx.h"

#include "cs1x/ui/TFormSysExSession.h"
#include "cs1x/ui/TSelect.h"

#include "controls/TKeyboard.h"
#include "controls/TMidiKeyb.h"
#include "cs1x/BulkDump.h"
#include "cs1x/Messages.h"
#include "cs1x/PerformanceData.h"
#include "midi/TMidiOutput.h"
#include "platform/Error.h"
#include "platform/ui/Dialogs.h"
#include "shell/ProgramObjects.h"

#include <QProgressBar>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Ends a send that was cancelled, without a message.
class OnlyCancel : public platform::Error {
public:
    OnlyCancel() : platform::Error("OnlyCancel") {}
};

} // namespace

// The wait shrinks exponentially with the speed, less a fixed 4 ms, and is cut off at 0. For 10
// bytes, speed 0 gives 160 - 4 = 156 ms and speed 34 gives 59 - 4 = 55 ms; above 230 there is no
// wait.
int TFormSysEx::PaceMs(int sendSpeed, int length) {
    if (sendSpeed > 230)
        return 0;
    // nearbyint rounds half to even in the default rounding mode.
    const double ms = std::nearbyint(16.0 * length / std::exp(sendSpeed / 34.0)) - 4;
    return ms > 0 ? static_cast<int>(ms) : 0;
}

// BuildBulkDump gets the image writable, and the same memory is then sent, so a caller that needs
// its data unchanged passes a copy. A length of 0 means there is nothing to send.
void TFormSysEx::sendBlock(BYTE kind, int layer, BYTE low, int number, std::span<BYTE> image,
                           bool pace) {
    const WORD length = cs1x::BuildBulkDump(kind, layer, low, number, image);
    if (length == 0 || !MidiOutPort)
        return;
    MidiOutPort->PutDeviceLong(image.data(), length);
    if (pace)
        Wait(static_cast<DWORD>(PaceMs(SendSpeed, length)));
}

// Sends the common, effect and controller blocks and then the layers. k runs on over all
// performances of one send, two steps each: with count 2 the gauge shows 33, 66, 100 and then 133
// cut to 100.
void TFormSysEx::sendPerformance(cs1x::TPerformanceImage& source, BYTE kind, int number, int& k,
                                 int count) {
    auto step = [&] {
        ++k;
        Gauge1->setValue(std::clamp(k * 100 / std::max(2 * count - 1, 1), 0, 100));
    };
    sendBlock(kind, 0, cs1x::LowCommon, number, source.Common, true);
    sendBlock(kind, 0, cs1x::LowEffect, number, source.Effect, true);
    sendBlock(kind, 0, cs1x::LowController, number, source.Controller, true);
    step();
    for (int layer = 1; layer <= cs1x::LayerCount; ++layer)
        sendBlock(kind, layer, cs1x::LowCommon, number, source.layer(layer), true);
    step();
}

// With Skip the caller must have filled Selected. The user performances go out in ascending order,
// then the current one, then the utility. Cancelled is tested between items, so a performance that
// has begun is sent whole.
void TFormSysEx::SendItems(SelectionDialog dialog) {
    if (!IsOnlineOrGoOnline())
        return;
    setWindowTitle("Send");
    auto label = [this](int item) { return cs1x::PerformanceLabel(item, *UserBank, *EditBuffer); };
    if (dialog == SelectionDialog::Show) {
        Select->Clear(TSelect::Selection::Several);
        Select->SetCaptions("Select the Items to send:", "");
        for (int p = 0; p < cs1x::PerformanceCount; ++p) {
            char number[8];
            std::snprintf(number, sizeof number, "%03d", p + 1);
            Select->AddLine(std::string(number) + ": " + label(p), p, true);
        }
        Select->AddLine("Current: " + label(cs1x::ItemCurrent), cs1x::ItemCurrent, false);
        Select->AddLine("Utility (System-Dump)", cs1x::ItemUtility, true);
        if (!Select->Execute())
            return;
        std::vector<int> tags = Select->SelectedTags();
        if (tags.empty())
            return;
        Selected.fill(false);
        for (int tag : tags)
            Selected[static_cast<std::size_t>(tag)] = true;
    }
    const int count = static_cast<int>(std::count(Selected.begin(), Selected.end(), true));
    if (count == 0)
        return;
    clearKeyDisplay();
    Gauge1->setValue(0);
    try {
        // Lives inside the try block, so the window is hidden and the other windows are enabled
        // again before the message box below opens.
        ShownGuard shown(*this, ShownGuard::Timer::Off);
        int k = 0;
        for (int p = 0; p < cs1x::PerformanceCount; ++p) {
            if (!Selected[static_cast<std::size_t>(p)])
                continue;
            showStatus("Send " + std::to_string(p + 1) + " " + label(p));
            // Lets a waiting click on Cancel be handled before the test.
            platform::processMessagesOnce();
            if (Cancelled)
                throw OnlyCancel();
            sendPerformance((*UserBank)[static_cast<std::size_t>(p)], cs1x::AddressUser, p, k,
                            count);
        }
        // The loop tests before each performance; this catches a cancel during the last one.
        if (Cancelled)
            throw OnlyCancel();
        if (Selected[cs1x::ItemCurrent]) {
            showStatus("Send Current " + label(cs1x::ItemCurrent));
            sendPerformance(*EditBuffer, cs1x::AddressCurrent, 0, k, count);
        }
        if (Cancelled)
            throw OnlyCancel();
        if (Selected[cs1x::ItemUtility]) {
            showStatus("Send Utility");
            sendBlock(cs1x::AddressUtility, 0, 0, 0, *UtilityImage, false);
            Gauge1->setValue(100);
            // The block was sent without pacing; when it is the only item, the window stays up for
            // another 400 ms.
            if (count == 1)
                Wait(400);
        }
    } catch (const OnlyCancel&) {
    } catch (const std::exception& e) {
        platform::ui::messageBox(e.what(), platform::ui::Icon::Error,
                                 platform::ui::Ok | platform::ui::Help, 80);
    }
}

// The keyboard is released before the sound data changes, and with an active hold it is struck
// again 300 ms after the send. Without MidiKeyb both steps are skipped.
void TFormSysEx::SendCurrent() {
    TKeyboard* keyboard = MidiKeyb ? &MidiKeyb->Keyboard1() : nullptr;
    if (keyboard)
        keyboard->ReleaseAll();
    selectOnly(cs1x::ItemCurrent);
    SendItems(SelectionDialog::Skip);
    if (keyboard && keyboard->HoldWasActive()) {
        Wait(300);
        keyboard->Restrike();
    }
}

// Sends the edit buffer to the synthesizer's user performance p and leaves UserBank alone. A p
// outside the bank is moved to the nearest end.
void TFormSysEx::SendCurrentAsUser(int p) {
    if (!IsOnlineOrGoOnline())
        return;
    p = std::clamp(p, 0, cs1x::PerformanceCount - 1);
    setWindowTitle("Send");
    Gauge1->setValue(0);
    clearKeyDisplay();
    ShownGuard shown(*this, ShownGuard::Timer::Off);
    showStatus("Send Current " + cs1x::PerformanceLabel(cs1x::ItemCurrent, *UserBank, *EditBuffer));
    // Sent from a copy: the user form of the effect block is shorter than the current one.
    cs1x::TPerformanceImage source = *EditBuffer;
    // The three common blocks fill the gauge to 50, then the layers give 66, 83, 100 and 116 cut
    // to 100.
    const int afterCommon[] = {16, 33, 50};
    sendBlock(cs1x::AddressUser, 0, cs1x::LowCommon, p, source.Common, true);
    Gauge1->setValue(afterCommon[0]);
    sendBlock(cs1x::AddressUser, 0, cs1x::LowEffect, p, source.Effect, true);
    Gauge1->setValue(afterCommon[1]);
    sendBlock(cs1x::AddressUser, 0, cs1x::LowController, p, source.Controller, true);
    Gauge1->setValue(afterCommon[2]);
    for (int layer = 1; layer <= cs1x::LayerCount; ++layer) {
        sendBlock(cs1x::AddressUser, layer, cs1x::LowCommon, p, source.layer(layer), true);
        Gauge1->setValue(std::min((layer * 100 + 300) / 6, 100));
    }
}

// Steps the synthesizer through its preset bank and reads each sound back as the current
// performance, which then overwrites the user slot of the same index in memory.
void TFormSysEx::ReceivePresets() {
    if (!IsOnlineOrGoOnline())
        return;
    // The bank must be selected first, because a program change picks within the selected bank.
    for (const cs1x::ShortMessage& m :
         cs1x::performanceBankSelect(cs1x::PerformanceBank::Preset, 0))
        MidiOutPort->PutChannelShort(m.status, m.data1, m.data2);
    for (int p = 0; p < cs1x::PerformanceCount; ++p) {
        if (ShowPresetSelected)
            ShowPresetSelected(p);
        cs1x::ShortMessage change = cs1x::programChange(static_cast<BYTE>(p));
        MidiOutPort->PutChannelShort(change.status, change.data1, change.data2);
        // A cancel or an incomplete answer ends the round before the copy; the slots filled so far
        // stay.
        if (!ReceiveCurrent())
            break;
        cs1x::TPerformanceImage& slot = (*UserBank)[static_cast<std::size_t>(p)];
        const cs1x::TPerformanceImage& current = *EditBuffer;
        std::copy_n(current.Common.begin(), cs1x::CommonImageSize, slot.Common.begin());
        // The current image holds more effect bytes than a user slot takes.
        std::copy_n(current.Effect.begin(), cs1x::UserEffectImageSize, slot.Effect.begin());
        std::copy_n(current.Controller.begin(), cs1x::ControllerImageSize, slot.Controller.begin());
        for (int layer = 1; layer <= cs1x::LayerCount; ++layer)
            std::copy_n(current.layer(layer).begin(), cs1x::LayerImageSize,
                        slot.layer(layer).begin());
    }
}
