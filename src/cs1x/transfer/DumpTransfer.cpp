// The transfer engine: listening and noting arrivals, waiting, storing, and the receive and send
// engines.

#include "cs1x/transfer/DumpTransfer.h"

#include "cs1x/BulkDump.h"
#include "cs1x/DeviceNumber.h"
#include "cs1x/DumpCheck.h"
#include "cs1x/Messages.h"
#include "cs1x/PerformanceData.h"
#include "midi/TMidiEvent.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Messages.h"

#include <algorithm>
#include <cmath>

namespace cs1x {
namespace {

// Moves performances and utility settings between the synthesizer and the in-memory stores as bulk
// dump messages. While a Listening object lives, the input port's callback queues each SysEx
// message and one of three handlers notes what came; the receive loops pump messages in WaitUntil
// and Wait until those notes change. StoreQueued then works out which items arrived whole and
// copies them into the bank, edit buffer and utility image. Sending builds each block in place in
// its image and paces the output. Selected, the accept switches, RecvFlags and Complete are shared
// by all of this, so they must be set before a transfer starts.
constexpr int RetryLimit = 5;
// Measured from just before the request is sent, so the time for handing it to the port counts
// too.
constexpr DWORD AnswerTimeoutMs = 1000;
// 897 blocks: seven for each of the 128 user performances (common, effect, controller, four
// layers) and one for the utility settings. The current performance is not part of it.
constexpr std::int16_t WholeDumpBlocks = 128 * 7 + 1;
// ReceiveBulkAll compares its running time with this. Past it, the allowed silence shrinks from
// 5000 to 500 ms, and a dump with gaps is completed by requests instead of being reported as
// failed.
constexpr DWORD PanelDumpTimeMs = 41000;
// A receive right after a send waits at most this long for the port to play what it holds
// (a whole bank at wire speed takes about 30 s).
constexpr DWORD PlayOutLimitMs = 60000;

// Pass -1 to start from the first item. ItemCount means that nothing further is selected, which
// ends the receive loop.
int nextSelected(const std::array<bool, ItemCount>& selected, int after) {
    for (int i = after + 1; i < ItemCount; ++i)
        if (selected[static_cast<std::size_t>(i)])
            return i;
    return ItemCount;
}

// Ends a send that was cancelled, without a message.
class OnlyCancel : public platform::Error {
public:
    // SendItems catches this ahead of std::exception, so a cancel returns false without reaching
    // SendError.
    OnlyCancel() : platform::Error("OnlyCancel") {}
};

} // namespace

// The view shows the transfer; a new transfer is not cancelled yet.
class DumpTransfer::Shown {
public:
    // Cancelled is cleared before the view appears, so a cancel left from an earlier transfer
    // cannot end this one, while one made from now on counts.
    Shown(DumpTransfer& engine, bool progressTimer) : m_engine(engine) {
        engine.Cancelled = false;
        engine.m_view.TransferShown(progressTimer);
    }
    // Runs on every way out of the scope, exceptions included, so the view is not left showing.
    ~Shown() { m_engine.m_view.TransferHidden(); }
    Shown(const Shown&) = delete;
    Shown& operator=(const Shown&) = delete;

private:
    DumpTransfer& m_engine;
};

DumpTransfer::DumpTransfer(TransferView& view) : m_view(view) {}

// Both directions are needed even for a receive, because the requests go out through OutPort.
bool DumpTransfer::PortsOpen() const {
    return InPort && OutPort && !InPort->PortClosed && !OutPort->PortClosed;
}

// Items count from 0 but are shown from 1: item 4 reads "Receiving PFM Nr.5". A number of no item,
// such as the -1 before the first arrival, gives the plain text.
std::string DumpTransfer::StatusText(int item) {
    if (item >= 0 && item < PerformanceCount)
        return "Receiving PFM Nr." + std::to_string(item + 1);
    if (item == ItemCurrent)
        return "Receiving Current";
    if (item == ItemUtility)
        return "Receiving Utility";
    return "Receiving...";
}

// Divides by one less than expected, so the bar is full one block before the end: 3 of 7 gives 300
// / 6 = 50, and 6 of 7 gives 100. An expected count of 1 is handled apart because the divisor
// would be 0. The clamp covers the seventh block, which would give 116.
int DumpTransfer::ProgressPercent(std::int32_t received, std::int16_t expected) {
    long value = expected == 1 ? long(received) * 100 : long(received) * 100 / (long(expected) - 1);
    return static_cast<int>(std::clamp(value, 0L, 100L));
}

// The pause in milliseconds after a block, growing with its length and falling exponentially with
// the speed setting. For 50 bytes, speed 0 gives 800 - 4 = 796, speed 34 gives 294 - 4 = 290 and
// speed 100 gives 42 - 4 = 38. Results below zero become no pause.
int DumpTransfer::PaceMs(int sendSpeed, int length) {
    if (sendSpeed > 230)
        return 0;
    // nearbyint rounds half to even in the default rounding mode.
    const double ms = std::nearbyint(16.0 * length / std::exp(sendSpeed / 34.0)) - 4;
    return ms > 0 ? static_cast<int>(ms) : 0;
}

// Listening -------------------------------------------------------------------------------------

DumpTransfer::Listening::Listening(DumpTransfer& engine, Handler handler)
    : m_engine(engine), m_kind(engine.m_handler), m_port(engine.InPort) {
    // The handler must be in place before the callback and the first takeArrivals, since both sort
    // messages by it.
    engine.m_handler = handler;
    if (m_port) {
        m_previous = m_port->OnMidiInput;
        m_port->OnMidiInput = [&engine](TMidiInput* port) { engine.takeArrivals(port); };
        // Whatever waits already is taken now.
        engine.takeArrivals(m_port);
    }
}

// Puts back the handler and callback found at construction, so listenings can nest: when
// ReceiveBulkAll requests missing items, the inner one answers to Requested and the outer one then
// goes on with Counting. Nested objects must end in reverse order. The port is the one remembered,
// even if InPort has changed meanwhile.
DumpTransfer::Listening::~Listening() {
    m_engine.m_handler = m_kind;
    if (m_port)
        m_port->OnMidiInput = m_previous;
}

void DumpTransfer::takeArrivals(TMidiInput* port) {
    // Runs from the message loop: a failure is kept and raised by the engine's next wait.
    try {
        while (auto event = port->ReadEvent()) {
            // Short messages such as notes, and empty SysEx events, are dropped here and never
            // reach the queue.
            if (event->Status != SysExStart || event->SysExLength == 0)
                continue;
            // The span only borrows the event's memory, which goes at the end of this pass;
            // Arrived therefore copies the bytes.
            std::span<const BYTE> message(event->SysExData.get(), event->SysExLength);
            if (m_handler == Handler::Search)
                noteSearch(message);
            else
                Arrived(message);
        }
    } catch (...) {
        m_inputError = std::current_exception();
    }
}

// Queues the message whatever it holds; StoreQueued sorts out the damaged ones later. Queueing
// comes before noting, so once a waiting loop sees the note the message is there to be stored.
void DumpTransfer::Arrived(std::span<const BYTE> message) {
    m_queue.emplace_back(message.begin(), message.end());
    if (m_handler == Handler::Requested)
        noteRequested(message);
    else if (m_handler == Handler::Counting)
        noteCounting(message);
}

void DumpTransfer::noteRequested(std::span<const BYTE> message) {
    // A damaged or foreign message is not an answer: the request is repeated.
    if (auto block = intactBulkDump(message)) {
        // These two fields are what ReceiveItems waits on. The block number is in the request's
        // terms (low address or layer), not the 0..6 index of RecvFlags. A damaged message leaves
        // them alone, so the wait runs out and the request is repeated.
        ArrivedItem = static_cast<std::int16_t>(block->item);
        ArrivedBlock = static_cast<std::int16_t>(block->block());
    } else if (message.size() >= BlockFrameSize && message[1] == YamahaId &&
               message[3] == Cs1xModelId && (message[2] & 0xF0) == 0) {
        ++DamagedDumps;
    }
}

void DumpTransfer::noteCounting(std::span<const BYTE> message) {
    CountArrival(message);
}

void DumpTransfer::AllCounted() {
    m_view.ShowProgress(100);
}

void DumpTransfer::noteSearch(std::span<const BYTE> message) {
    const bool utilityDump = message.size() == UtilityImageSize && message[1] == YamahaId &&
                             message[3] == Cs1xModelId && message[2] < 0x10 && message[4] == 0x00 &&
                             message[5] == 0x18 && message[6] == 0x50 && message[7] == 0x00 &&
                             message[8] == 0x00;
    if (!utilityDump || FoundDevice != -1 || !intactBulkDump(message))
        return;
    FoundDevice = message[2] & 0x0F;
    if (UtilityImage)
        CopyIntoImage(*UtilityImage, message, UtilityImageSize);
}

// Drops what waits in the port as well as what was already queued, so old messages cannot pass for
// answers to a new request.
void DumpTransfer::emptyQueue() {
    if (InPort)
        while (InPort->ReadEvent()) {
        }
    m_queue.clear();
}

// Sets FoundDevice back to -1 first, as noteSearch ignores answers while a device is noted. The
// time returned is read after the request is handed over, so the caller can time the answer from
// it.
DWORD DumpTransfer::RequestUtility() {
    FoundDevice = -1;
    auto message = dumpRequest(ItemUtility, 0, RequestPhase::CommonBlocks);
    if (OutPort)
        OutPort->PutDeviceLong(message.data(), static_cast<WORD>(message.size()));
    return GetTickCount();
}

// Waiting ---------------------------------------------------------------------------------------

void DumpTransfer::WaitUntil(DWORD start, DWORD ms, const std::function<bool()>& done) {
    // Returns when `done` holds, on a cancel or when the time is up, without telling which, so the
    // caller must look at the state itself. `done` is tested before the clock, so an answer that
    // is already there counts even if the time has passed. Waiting pumps messages, and that is
    // what lets arrivals in.
    for (;;) {
        if (m_inputError)
            std::rethrow_exception(std::exchange(m_inputError, nullptr));
        if ((done && done()) || Cancelled)
            return;
        // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x00000010 is
        // 32 ms.
        DWORD elapsed = timeGetTime() - start;
        if (elapsed >= ms)
            return;
        platform::waitForMessages(ms - elapsed);
    }
}

// Waits the full time, since neither a cancel nor an arrival cuts it short. Even with 0 ms it
// raises an input error that was kept.
void DumpTransfer::Wait(DWORD ms) {
    const DWORD start = timeGetTime();
    for (;;) {
        if (m_inputError)
            std::rethrow_exception(std::exchange(m_inputError, nullptr));
        DWORD elapsed = timeGetTime() - start;
        if (elapsed >= ms)
            return;
        platform::waitForMessages(ms - elapsed);
    }
}

// Polls in 1 ms steps, pumping messages so a cancel can get through. A limit reached is not an
// error; the caller simply goes on.
void DumpTransfer::WaitUntilPlayed(DWORD ms) {
    const DWORD start = timeGetTime();
    while (OutPort && !OutPort->AllPlayed() && !Cancelled && timeGetTime() - start < ms)
        platform::waitForMessages(1);
}

// Storing ---------------------------------------------------------------------------------------

void DumpTransfer::StoreQueued() {
    DecideComplete();
    if (!UserBank || !EditBuffer || !UtilityImage) {
        m_queue.clear();
        return;
    }
    // Everything goes into copies first, so no window ever sees an item half stored.
    StoreTargets targets{*UserBank, *EditBuffer, *UtilityImage};
    bool utilityStored = false;
    // The items of this store's messages, for the observer.
    std::array<bool, ItemCount> arrived{};
    while (!m_queue.empty()) {
        std::vector<BYTE> message = std::move(m_queue.front());
        m_queue.pop_front();
        if (auto block = intactBulkDump(message)) {
            utilityStored |= storeInto(message, targets);
            if (block->item >= 0 && block->item < ItemCount)
                arrived[static_cast<std::size_t>(block->item)] = true;
        }
        platform::processMessagesOnce();
    }
    *UserBank = targets.bank;
    *EditBuffer = targets.current;
    *UtilityImage = targets.utility;
    if (utilityStored && UtilityChanged)
        UtilityChanged();
    if (ItemsReceived) {
        std::array<bool, ItemCount> stored{};
        for (std::size_t i = 0; i < stored.size(); ++i) {
            const bool accepted = i < PerformanceCount ? AcceptUser
                                  : i == ItemCurrent   ? AcceptCurrent
                                                       : AcceptUtility;
            stored[i] = arrived[i] && Complete[i] && accepted;
        }
        const auto items = CarriedItems(stored, true);
        if (!items.empty())
            ItemsReceived(items);
    }
}

// Receiving -------------------------------------------------------------------------------------

void DumpTransfer::sendRequest(int item, int block, bool layerPhase) {
    if (!OutPort)
        return;
    // The utility request goes out only when both switches allow it, which is why ReceiveUtility
    // sets KeepNumbers although it stores no performance.
    if (!layerPhase && item == ItemUtility && !(UtilityRequestAllowed && KeepNumbers))
        return;
    auto request =
        dumpRequest(item, block, layerPhase ? RequestPhase::Layers : RequestPhase::CommonBlocks);
    OutPort->PutDeviceLong(request.data(), static_cast<WORD>(request.size()));
}

bool DumpTransfer::ReceiveItems(SelectionDialog dialog, Continuation continuation) {
    m_view.ClearKeyDisplay();
    for (auto& flags : RecvFlags)
        flags.fill(false);
    UtilityRequestAllowed = true;
    if (!m_view.IsOnlineOrGoOnline(PortsOpen()))
        return false;
    const bool continues = continuation == Continuation::Yes;
    if (!continues) {
        m_view.ShowCaption("Receive");
        m_view.ShowStatus("");
    }
    if (dialog == SelectionDialog::Show) {
        UtilityReceived = false;
        SetSwitches(true, true, true, false, true);
        TargetSlot = 0;
        if (!m_view.ChooseItemsToReceive())
            return false;
    }
    const int count = static_cast<int>(std::count(Selected.begin(), Selected.end(), true));
    const int n = 7 * count - (Selected[ItemUtility] ? 6 : 0);
    if (n == 0)
        return false;

    emptyQueue();
    int retries = 0;
    {
        Listening listening(*this, Handler::Requested);
        platform::processMessagesOnce();
        if (continues) {
            ReceivedCount = ExpectedCount - n;
        } else {
            ExpectedCount = static_cast<std::int16_t>(n);
            m_view.ShowProgress(0);
            ReceivedCount = 0;
        }
        {
            Shown shown(*this, true);
            int item = nextSelected(Selected, -1);
            int block = 0;
            bool layerPhase = false;
            m_view.ShowStatus(StatusText(item));
            // The requests must not queue behind dumps still leaving from a send just before:
            // their time-outs would run out before they reach the synthesizer. The window is
            // shown meanwhile, so the wait can be seen and cancelled.
            WaitUntilPlayed(PlayOutLimitMs);
            while (item < ItemCount && !Cancelled) {
                ArrivedBlock = -1;
                const DWORD start = timeGetTime();
                sendRequest(item, block, layerPhase);
                m_view.ShowStatus((continues || retries > 0 ? "Retry: " : "") + StatusText(item));
                WaitUntil(start, AnswerTimeoutMs, [this] { return ArrivedBlock != -1; });
                if (Cancelled)
                    break;
                Wait(static_cast<DWORD>(std::max<int>(SelfReceiveWait, 0)));
                if (ArrivedBlock != block || ArrivedItem != item) {
                    if (++retries > RetryLimit)
                        break;
                    continue;
                }
                ++ReceivedCount;
                retries = 0;
                if (item >= ItemUtility) {
                    UtilityReceived = true;
                    break;
                }
                auto& flags = RecvFlags[static_cast<std::size_t>(item)];
                if (layerPhase) {
                    flags[static_cast<std::size_t>(2 + block)] = true;
                    if (block < 4) {
                        ++block;
                    } else {
                        item = nextSelected(Selected, item);
                        layerPhase = false;
                        block = 0;
                    }
                } else if (block == LowCommon) {
                    flags[0] = true;
                    block = LowEffect;
                } else if (block == LowEffect) {
                    flags[1] = true;
                    block = LowController;
                } else {
                    flags[2] = true;
                    layerPhase = true;
                    block = 1;
                }
            }
            StoreQueued();
        }
        if (retries > RetryLimit)
            m_view.DownloadError();
    }
    if (!continues) {
        int lowest = -1;
        if (AcceptUser && !UserToCurrent)
            for (int p = 0; p < PerformanceCount && lowest < 0; ++p)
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

bool DumpTransfer::ReceiveCurrent() {
    SetSwitches(true, false, false, true, false);
    TargetSlot = 0;
    SelectOnly(ItemCurrent);
    // Only a performance that arrived whole counts as received.
    return ReceiveItems(SelectionDialog::Skip) && Complete[ItemCurrent];
}

bool DumpTransfer::ReceiveUserToCurrent(int p) {
    SetSwitches(false, true, false, true, false);
    SelectOnly(std::clamp(p, 0, PerformanceCount - 1));
    return ReceiveItems(SelectionDialog::Skip);
}

bool DumpTransfer::ReceiveUtility() {
    SetSwitches(false, false, true, false, true);
    SelectOnly(ItemUtility);
    return ReceiveItems(SelectionDialog::Skip);
}

bool DumpTransfer::ReceiveBulkAll() {
    const DWORD t0 = timeGetTime();
    m_view.ShowCaption("Receive");
    m_view.ShowStatus("");
    m_view.ClearKeyDisplay();
    for (auto& flags : RecvFlags)
        flags.fill(false);
    ArrivedItem = -1;
    m_queue.clear();
    {
        UtilityReceived = false;
        UtilityRequestAllowed = false;
        ExpectedCount = WholeDumpBlocks;
        SetSwitches(false, true, true, false, true);
        TargetSlot = 0;
        m_view.ShowProgress(0);
        ReceivedCount = 0;
        Listening listening(*this, Handler::Counting);
        DWORD timeout = 5000;
        {
            Shown shown(*this, true);
            std::ptrdiff_t last = -1;
            while (!Cancelled) {
                const auto queued = static_cast<std::ptrdiff_t>(m_queue.size());
                if (queued == last)
                    break;
                last = queued;
                const DWORD start = timeGetTime();
                const std::int16_t item = ArrivedItem;
                WaitUntil(start, timeout, [this, item] { return ArrivedItem != item; });
                if (timeGetTime() - t0 > PanelDumpTimeMs)
                    timeout = 500;
                m_view.ShowStatus(StatusText(ArrivedItem));
            }
            if (!Cancelled && ReceivedCount != ExpectedCount) {
                if (timeGetTime() - t0 > PanelDumpTimeMs) {
                    m_view.ShowStatus("Retry: Receive Bulk Dump All");
                    StoreQueued();
                    for (std::size_t i = 0; i < Selected.size(); ++i)
                        Selected[i] = !Complete[i];
                    Selected[ItemCurrent] = false;
                    ReceiveItems(SelectionDialog::Skip, Continuation::Yes);
                } else {
                    m_view.DownloadError();
                }
            }
        }
        StoreQueued();
        emptyQueue();
        if (OutPort)
            for (const auto& message : utilityParameter06Pair())
                OutPort->PutDeviceLong(message.data(), static_cast<WORD>(message.size()));
        if (SelectPerformance)
            SelectPerformance(1);
    }
    return !Cancelled;
}

// Steps through the presets by program change, reads each through the edit buffer and copies it
// into the bank slot of the same number. The bank, the edit buffer and Selected are overwritten on
// the way. The first preset that does not arrive whole ends the loop; earlier slots keep their new
// contents and later ones their old.
void DumpTransfer::ReceivePresets() {
    if (!m_view.IsOnlineOrGoOnline(PortsOpen()))
        return;
    // The panel shows the preset bank, so the next selection of a user performance sends the
    // user bank select again.
    if (ShowPresetBank)
        ShowPresetBank();
    for (const ShortMessage& m : performanceBankSelect(PerformanceBank::Preset, 0))
        OutPort->PutChannelShort(m.status, m.data1, m.data2);
    for (int p = 0; p < PerformanceCount; ++p) {
        if (ShowPresetSelected)
            ShowPresetSelected(p);
        ShortMessage change = programChange(static_cast<BYTE>(p));
        OutPort->PutChannelShort(change.status, change.data1, change.data2);
        if (!ReceiveCurrent())
            break;
        TPerformanceImage& slot = (*UserBank)[static_cast<std::size_t>(p)];
        const TPerformanceImage& current = *EditBuffer;
        std::copy_n(current.Common.begin(), CommonImageSize, slot.Common.begin());
        std::copy_n(current.Effect.begin(), UserEffectImageSize, slot.Effect.begin());
        std::copy_n(current.Controller.begin(), ControllerImageSize, slot.Controller.begin());
        for (int layer = 1; layer <= LayerCount; ++layer)
            std::copy_n(current.layer(layer).begin(), LayerImageSize, slot.layer(layer).begin());
    }
}

// Sending ---------------------------------------------------------------------------------------

void DumpTransfer::sendBlock(BYTE kind, int layer, BYTE low, int number, std::span<BYTE> image,
                             bool pace) {
    const WORD length = BuildBulkDump(kind, layer, low, number, image);
    if (length == 0 || !OutPort)
        return;
    OutPort->PutDeviceLong(image.data(), length);
    if (pace)
        Wait(static_cast<DWORD>(PaceMs(SendSpeed, length)));
}

void DumpTransfer::sendPerformance(TPerformanceImage& source, BYTE kind, int number, int& k,
                                   int count) {
    auto step = [&] {
        ++k;
        // Each performance makes two steps. With two selected, k runs from 1 to 4 and shows 33,
        // 66, 100 and, clamped, 100 again.
        m_view.ShowProgress(std::clamp(k * 100 / std::max(2 * count - 1, 1), 0, 100));
    };
    sendBlock(kind, 0, LowCommon, number, source.Common, true);
    sendBlock(kind, 0, LowEffect, number, source.Effect, true);
    sendBlock(kind, 0, LowController, number, source.Controller, true);
    step();
    for (int layer = 1; layer <= LayerCount; ++layer)
        sendBlock(kind, layer, LowCommon, number, source.layer(layer), true);
    step();
}

// Sends user performances in ascending order, then the current one, then the utility. Cancel is
// looked at between items, so a performance once begun goes out with all seven blocks. False means
// nothing was selected, the user stopped or an error occurred; some items may have gone out by
// then.
bool DumpTransfer::SendItems(SelectionDialog dialog) {
    if (!m_view.IsOnlineOrGoOnline(PortsOpen()))
        return false;
    m_view.ShowCaption("Send");
    auto label = [this](int item) { return PerformanceLabel(item, *UserBank, *EditBuffer); };
    if (dialog == SelectionDialog::Show && !m_view.ChooseItemsToSend())
        return false;
    const int count = static_cast<int>(std::count(Selected.begin(), Selected.end(), true));
    if (count == 0)
        return false;
    m_view.ClearKeyDisplay();
    m_view.ShowProgress(0);
    if (SendStarting) {
        std::vector<int> overwritten;
        // Stops at ItemCurrent: the observer hears of the performances about to be overwritten,
        // not of the utility settings.
        for (int i = 0; i <= ItemCurrent; ++i)
            if (Selected[static_cast<std::size_t>(i)])
                overwritten.push_back(i);
        if (!overwritten.empty())
            SendStarting(overwritten);
    }
    // The items that went out whole, for the observer, however the send ends.
    std::array<bool, ItemCount> sent{};
    auto reportSent = [&] {
        if (!ItemsSent)
            return;
        const auto items = CarriedItems(sent, false);
        if (!items.empty())
            ItemsSent(items);
    };
    try {
        Shown shown(*this, false);
        int k = 0;
        for (int p = 0; p < PerformanceCount; ++p) {
            if (!Selected[static_cast<std::size_t>(p)])
                continue;
            m_view.ShowStatus("Send " + std::to_string(p + 1) + " " + label(p));
            platform::processMessagesOnce();
            if (Cancelled)
                throw OnlyCancel();
            sendPerformance((*UserBank)[static_cast<std::size_t>(p)], AddressUser, p, k, count);
            // Set after the last block, so an error halfway through a performance keeps it out of
            // the report.
            sent[static_cast<std::size_t>(p)] = true;
        }
        if (Cancelled)
            throw OnlyCancel();
        if (Selected[ItemCurrent]) {
            m_view.ShowStatus("Send Current " + label(ItemCurrent));
            sendPerformance(*EditBuffer, AddressCurrent, 0, k, count);
            sent[ItemCurrent] = true;
        }
        if (Cancelled)
            throw OnlyCancel();
        if (Selected[ItemUtility]) {
            m_view.ShowStatus("Send Utility");
            sendBlock(AddressUtility, 0, 0, 0, *UtilityImage, false);
            sent[ItemUtility] = true;
            m_view.ShowProgress(100);
            // The utility block goes out unpaced; when it is the sole item, this keeps the
            // transfer view up for another 400 ms.
            if (count == 1)
                Wait(400);
        }
    } catch (const OnlyCancel&) {
        reportSent();
        return false;
    } catch (const std::exception& e) {
        reportSent();
        m_view.SendError(e.what());
        return false;
    }
    reportSent();
    return true;
}

// Writes the edit buffer to user performance p on the synthesizer; the bank in memory is not
// changed. An out-of-range p is clamped.
void DumpTransfer::SendCurrentAsUser(int p) {
    if (!m_view.IsOnlineOrGoOnline(PortsOpen()))
        return;
    p = std::clamp(p, 0, PerformanceCount - 1);
    if (SendStarting) {
        const int overwritten[] = {p};
        SendStarting(overwritten);
    }
    m_view.ShowCaption("Send");
    m_view.ShowProgress(0);
    m_view.ClearKeyDisplay();
    Shown shown(*this, false);
    m_view.ShowStatus("Send Current " + PerformanceLabel(ItemCurrent, *UserBank, *EditBuffer));
    // Sent from a copy: the user form of the effect block is shorter than the current one.
    TPerformanceImage source = *EditBuffer;
    const int afterCommon[] = {16, 33, 50};
    sendBlock(AddressUser, 0, LowCommon, p, source.Common, true);
    m_view.ShowProgress(afterCommon[0]);
    sendBlock(AddressUser, 0, LowEffect, p, source.Effect, true);
    m_view.ShowProgress(afterCommon[1]);
    sendBlock(AddressUser, 0, LowController, p, source.Controller, true);
    m_view.ShowProgress(afterCommon[2]);
    for (int layer = 1; layer <= LayerCount; ++layer) {
        sendBlock(AddressUser, layer, LowCommon, p, source.layer(layer), true);
        // Carries on from 50 after the common blocks: 400 / 6 = 66, then 83, 100, and 116 cut to
        // 100.
        m_view.ShowProgress(std::min((layer * 100 + 300) / 6, 100));
    }
    if (ItemsSent) {
        // Points at the local copy, so the observer must take what it needs before it returns.
        const CarriedItem item{p, &source, nullptr};
        ItemsSent(std::span(&item, 1));
    }
}

} // namespace cs1x
