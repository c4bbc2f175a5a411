// The receive engines: the requested receive (one dump request per block, with time-out and
// retries) and the passive receive of a dump started at the synthesizer's panel.

#include "cs1x/ui/TFormSysEx.h"

#include "cs1x/ui/TFormSysExSession.h"
#include "cs1x/ui/TSelect.h"

#include "cs1x/Messages.h"
#include "cs1x/PerformanceData.h"
#include "midi/TMidiOutput.h"
#include "platform/Clock.h"
#include "platform/ui/Dialogs.h"
#include "shell/ProgramObjects.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <cstdio>

namespace {

// Failures in a row that are still repeated; the sixth one ends the receive.
constexpr int RetryLimit = 5;
constexpr DWORD AnswerTimeoutMs = 1000;
// 128 performances of seven blocks each plus one utility block make 897.
constexpr std::int16_t WholeDumpBlocks = 128 * 7 + 1;
// ReceiveBulkAll treats an incomplete dump that ends before this time as failed, and requests the
// missing items only after it.
constexpr DWORD PanelDumpTimeMs = 41000;

std::string threeDigits(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", n);
    return text;
}

void downloadErrorBox() {
    platform::ui::messageBox(
        "An error occured while downloading.\r\nTry again or press help for more info.",
        platform::ui::Icon::Error, platform::ui::Ok | platform::ui::Help, 43);
}

// The search starts behind the given index, so -1 finds the first selected item. ItemCount means
// that none is left and ends the caller's loop.
int nextSelected(const std::array<bool, cs1x::ItemCount>& selected, int after) {
    for (int i = after + 1; i < cs1x::ItemCount; ++i)
        if (selected[static_cast<std::size_t>(i)])
            return i;
    return cs1x::ItemCount;
}

} // namespace

// Sends nothing without an output port, or for the utility unless both UtilityRequestAllowed and
// KeepNumbers are set. The caller isn't told; ReceiveItems then sees a time-out and goes through
// its retries.
void TFormSysEx::sendRequest(int item, int block, bool layerPhase) {
    if (!MidiOutPort)
        return;
    if (!layerPhase && item == cs1x::ItemUtility && !(UtilityRequestAllowed && KeepNumbers))
        return;
    auto request = cs1x::dumpRequest(
        item, block, layerPhase ? cs1x::RequestPhase::Layers : cs1x::RequestPhase::CommonBlocks);
    MidiOutPort->PutDeviceLong(request.data(), static_cast<WORD>(request.size()));
}

// Works as a small state machine over item, block and layerPhase: one request, one awaited answer,
// then the next state. With Skip the caller must have set Selected and the switches. With
// Continuation::Yes the title, the expected count and the final selection stay the caller's
// business. False means that nothing was requested; true says only that the loop ran, also after a
// cancel or too many failures.
bool TFormSysEx::ReceiveItems(SelectionDialog dialog, Continuation continuation) {
    clearKeyDisplay();
    for (auto& flags : RecvFlags)
        flags.fill(false);
    UtilityRequestAllowed = true;
    if (!IsOnlineOrGoOnline())
        return false;
    const bool continues = continuation == Continuation::Yes;
    if (!continues) {
        setWindowTitle("Receive");
        LStatus->setText("");
    }
    if (dialog == SelectionDialog::Show) {
        UtilityReceived = false;
        setSwitches(true, true, true, false, true);
        TargetSlot = 0;
        Select->Clear(TSelect::Selection::Several);
        for (int i = 0; i < cs1x::PerformanceCount; ++i)
            Select->AddLine(threeDigits(i + 1) + ": (" +
                                cs1x::PerformanceLabel(i, *UserBank, *EditBuffer) + ")",
                            i);
        Select->AddLine("Current: (" +
                            cs1x::PerformanceLabel(cs1x::ItemCurrent, *UserBank, *EditBuffer) + ")",
                        cs1x::ItemCurrent);
        Select->AddLine("Utility (System-Dump)", cs1x::ItemUtility);
        Select->SetCaptions("Select the Items to receive:", "In brackets the current.");
        if (!Select->Execute())
            return false;
        Selected.fill(false);
        for (int tag : Select->SelectedTags())
            Selected[static_cast<std::size_t>(tag)] = true;
    }
    const int count = static_cast<int>(std::count(Selected.begin(), Selected.end(), true));
    // A performance has seven blocks, the utility one: two performances with the utility give 7 *
    // 3 - 6 = 15.
    const int n = 7 * count - (Selected[cs1x::ItemUtility] ? 6 : 0);
    if (n == 0)
        return false;

    emptyQueue();
    int retries = 0;
    {
        // Encloses the ShownGuard below, so the window is hidden before the error box appears and
        // before the old handler comes back.
        HandlerGuard handler(*this, Handler::Requested);
        platform::processMessagesOnce();
        if (continues) {
            // The count goes on where the bulk dump stopped: of 897 blocks with three performances
            // to fetch again, 897 - 21 = 876 count as received.
            ReceivedCount = ExpectedCount - n;
        } else {
            ExpectedCount = static_cast<std::int16_t>(n);
            Gauge1->setValue(0);
            ReceivedCount = 0;
        }
        {
            ShownGuard shown(*this, ShownGuard::Timer::On);
            int item = nextSelected(Selected, -1);
            int block = 0;
            bool layerPhase = false;
            showStatus(StatusText(item));
            while (item < cs1x::ItemCount) {
                // Cleared before the request, or the previous answer would end the wait at once.
                ArrivedBlock = -1;
                const DWORD start = timeGetTime();
                sendRequest(item, block, layerPhase);
                showStatus((continues || retries > 0 ? "Retry: " : "") + StatusText(item));
                waitUntil(start, AnswerTimeoutMs, [this] { return ArrivedBlock != -1; });
                if (Cancelled)
                    break;
                Wait(static_cast<DWORD>(std::max<int>(SelfReceiveWait, 0)));
                // A time-out leaves ArrivedBlock at -1 and lands here like a wrong block. The
                // state is unchanged, so the same block is requested again; a good answer sets
                // retries back to 0.
                if (ArrivedBlock != block || ArrivedItem != item) {
                    if (++retries > RetryLimit)
                        break;
                    continue;
                }
                ++ReceivedCount;
                retries = 0;
                // The utility has a single block and is treated as the last item, so the loop ends
                // here.
                if (item >= cs1x::ItemUtility) {
                    UtilityReceived = true;
                    break;
                }
                auto& flags = RecvFlags[static_cast<std::size_t>(item)];
                if (layerPhase) {
                    // Layers 1 to 4 use flags 3 to 6, behind the three common blocks in 0 to 2.
                    flags[static_cast<std::size_t>(2 + block)] = true;
                    if (block < 4) {
                        ++block;
                    } else {
                        item = nextSelected(Selected, item);
                        layerPhase = false;
                        block = 0;
                    }
                } else if (block == cs1x::LowCommon) {
                    flags[0] = true;
                    block = cs1x::LowEffect;
                } else if (block == cs1x::LowEffect) {
                    flags[1] = true;
                    block = cs1x::LowController;
                } else {
                    flags[2] = true;
                    layerPhase = true;
                    block = 1;
                }
            }
            // Runs after a cancel or too many failures too, and before Complete is read below.
            storeQueued();
        }
        if (retries > RetryLimit)
            downloadErrorBox();
    }
    if (!continues) {
        int lowest = -1;
        // The lowest complete performance gets selected; if there is none, or the switches rule it
        // out, the control panel is refreshed instead.
        if (AcceptUser && !UserToCurrent)
            for (int p = 0; p < cs1x::PerformanceCount && lowest < 0; ++p)
                if (Complete[static_cast<std::size_t>(p)])
                    lowest = p;
        if (lowest >= 0) {
            if (SelectPerformance)
                SelectPerformance(lowest);
        } else if (RefreshControlPanel) {
            RefreshControlPanel();
        }
    }
    return true;
}

bool TFormSysEx::ReceiveCurrent() {
    // The switches and the selection must be in place before the call, because Skip leaves both
    // untouched.
    setSwitches(true, false, false, true, false);
    TargetSlot = 0;
    selectOnly(cs1x::ItemCurrent);
    // Only a performance that arrived whole counts as received.
    return ReceiveItems(SelectionDialog::Skip) && Complete[cs1x::ItemCurrent];
}

bool TFormSysEx::ReceiveUserToCurrent(int p) {
    setSwitches(false, true, false, true, false);
    selectOnly(std::clamp(p, 0, cs1x::PerformanceCount - 1));
    return ReceiveItems(SelectionDialog::Skip);
}

bool TFormSysEx::ReceiveUtility() {
    setSwitches(false, false, true, false, true);
    selectOnly(cs1x::ItemUtility);
    return ReceiveItems(SelectionDialog::Skip);
}

// Only listens at first: each round waits for a change of ArrivedItem or the time-out, and the
// dump counts as over when a round has added nothing to the queue. Missing items are then
// requested through ReceiveItems.
bool TFormSysEx::ReceiveBulkAll() {
    const DWORD t0 = timeGetTime();
    setWindowTitle("Receive");
    LStatus->setText("");
    clearKeyDisplay();
    for (auto& flags : RecvFlags)
        flags.fill(false);
    ArrivedItem = -1;
    m_queue.clear();
    {
        UtilityReceived = false;
        UtilityRequestAllowed = false;
        ExpectedCount = WholeDumpBlocks;
        setSwitches(false, true, true, false, true);
        TargetSlot = 0;
        Gauge1->setValue(0);
        ReceivedCount = 0;
        HandlerGuard handler(*this, Handler::Counting);
        DWORD timeout = 5000;
        {
            ShownGuard shown(*this, ShownGuard::Timer::On);
            // Differs from every queue size, so the first round waits even while the queue is
            // empty.
            std::ptrdiff_t last = -1;
            while (!Cancelled) {
                const auto queued = static_cast<std::ptrdiff_t>(m_queue.size());
                if (queued == last)
                    break;
                last = queued;
                const DWORD start = timeGetTime();
                const std::int16_t item = ArrivedItem;
                waitUntil(start, timeout, [this, item] { return ArrivedItem != item; });
                // After the time of a full dump a short wait is enough to notice the end.
                if (timeGetTime() - t0 > PanelDumpTimeMs)
                    timeout = 500;
                showStatus(StatusText(ArrivedItem));
            }
            if (!Cancelled && ReceivedCount != ExpectedCount) {
                if (timeGetTime() - t0 > PanelDumpTimeMs) {
                    showStatus("Retry: Receive Bulk Dump All");
                    // Has to come before the loop, since Complete decides what is requested again.
                    // The current performance isn't among the 897 blocks and is left out.
                    storeQueued();
                    for (std::size_t i = 0; i < Selected.size(); ++i)
                        Selected[i] = !Complete[i];
                    Selected[cs1x::ItemCurrent] = false;
                    ReceiveItems(SelectionDialog::Skip, Continuation::Yes);
                } else {
                    downloadErrorBox();
                }
            }
        }
        storeQueued();
        emptyQueue();
        if (MidiOutPort)
            for (const auto& message : cs1x::utilityParameter06Pair())
                MidiOutPort->PutDeviceLong(message.data(), static_cast<WORD>(message.size()));
        if (SelectPerformance)
            SelectPerformance(1);
    }
    return !Cancelled;
}
