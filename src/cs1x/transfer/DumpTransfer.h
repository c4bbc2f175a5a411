#pragma once
// The dump-transfer engine without a window: the requested receive (one dump request per block,
// with time-out and retries), the passive receive of a dump started at the synthesizer's panel,
// the send paced by the SendSpeed setting, and the storing of what arrived. Every engine is a
// loop on the GUI thread that lets the message loop run once per round and checks Cancelled.
// Received messages are taken from the input port as they arrive and kept in the transfer's
// own queue; they are stored together at the end, so a cancelled or failed transfer stores
// exactly the items that arrived complete. What a window shows and asks goes through
// TransferView.

#include "cs1x/DumpClassifier.h"
#include "cs1x/SysExConstants.h"
#include "cs1x/TPerformanceImage.h"
#include "cs1x/store/DumpStore.h"

#include "platform/Types.h"

#include <array>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class TMidiInput;
class TMidiOutput;

namespace cs1x {

// What a transfer shows and asks. Every member has a default, so a program without windows
// overrides only what it reports.
class TransferView {
public:
    virtual ~TransferView() = default;
    // Whether the transfer may go on: `online` says whether both ports are open; the program
    // offers to go online when they are not.
    virtual bool IsOnlineOrGoOnline(bool online) { return online; }
    // "You are not online. Do you want to go online now ?"; true for Yes.
    virtual bool AskToGoOnline() { return false; }
    // A sent whole bank was verified and these slots are still wrong (the text names them).
    virtual void ShowStillWrong(const std::string& text) { static_cast<void>(text); }
    // Asks which items to receive or to send (Selected, and for a receive the switches, are
    // set through the engine); false when the user does not go on.
    virtual bool ChooseItemsToReceive() { return false; }
    virtual bool ChooseItemsToSend() { return false; }
    // The transfer is shown (with the other windows held off) until the matching
    // TransferHidden; `progressTimer`: the progress follows the counts twice a second.
    virtual void TransferShown(bool progressTimer) { static_cast<void>(progressTimer); }
    virtual void TransferHidden() {}
    virtual void ShowCaption(const std::string& caption) { static_cast<void>(caption); }
    // The status line, shown at once.
    virtual void ShowStatus(const std::string& text) { static_cast<void>(text); }
    virtual void ShowProgress(int percent) { static_cast<void>(percent); }
    // The receive ended after the last retry, or the passive receive came in incomplete.
    virtual void DownloadError() {}
    // A send ended with an error of the port.
    virtual void SendError(const std::string& message) { static_cast<void>(message); }
    // The mouse keyboard's display of incoming keys is cleared before a transfer.
    virtual void ClearKeyDisplay() {}
};

class DumpTransfer : public DumpStore {
public:
    enum class SelectionDialog { Show, Skip };
    enum class Continuation { No, Yes };
    // What the arrival handler does with a SysEx message while a transfer listens.
    enum class Handler { Requested, Counting, Search };

    explicit DumpTransfer(TransferView& view);
    DumpTransfer(const DumpTransfer&) = delete;
    DumpTransfer& operator=(const DumpTransfer&) = delete;

    // Requested receive of the items in Selected (Skip: Selected and the switches are set by
    // the caller), or of those the view asks for. Yes: continues a passive receive.
    bool ReceiveItems(SelectionDialog dialog, Continuation continuation = Continuation::No);
    bool ReceiveCurrent();
    // User performance p (0..127) into the current performance.
    bool ReceiveUserToCurrent(int p);
    bool ReceiveUtility();
    // Passive receive of a whole dump started at the synthesizer's panel.
    bool ReceiveBulkAll();
    // Send of the items in Selected or of those the view asks for; false when it failed or
    // was cancelled.
    bool SendItems(SelectionDialog dialog);
    // The current performance sent as user performance p (0..127).
    void SendCurrentAsUser(int p);
    // The 128 preset performances into the user bank, through the current performance.
    void ReceivePresets();

    // Puts a message that arrived into the transfer's queue and notes it as the installed
    // handler does.
    void Arrived(std::span<const BYTE> message);
    // Stores every queued message (Complete decided first) and empties the queue.
    void StoreQueued();

    // Sends the utility dump request with the program's device number; returns the time.
    DWORD RequestUtility();
    // Waits until `ms` have passed since `start`, or `done` holds, or Cancelled.
    void WaitUntil(DWORD start, DWORD ms, const std::function<bool()>& done);
    // Waits `ms` from now; a cancel does not shorten it (a pause belongs to what was sent).
    void Wait(DWORD ms);
    // Waits until the output port has played everything it was given (at most `ms`, or until
    // Cancelled).
    void WaitUntilPlayed(DWORD ms);
    // True when both ports are open.
    bool PortsOpen() const;

    // The pause after sending `length` bytes, in ms, for the SendSpeed setting.
    static int PaceMs(int sendSpeed, int length);
    // Gauge value for the counts.
    static int ProgressPercent(std::int32_t received, std::int16_t expected);
    // Text of the status line for an item.
    static std::string StatusText(int item);

    // The input port's handler replaced by the transfer's for the object's lifetime.
    class Listening {
    public:
        Listening(DumpTransfer& engine, Handler handler);
        ~Listening();
        Listening(const Listening&) = delete;
        Listening& operator=(const Listening&) = delete;

    private:
        DumpTransfer& m_engine;
        Handler m_kind;
        TMidiInput* m_port;
        std::function<void(TMidiInput*)> m_previous;
    };

    bool UtilityRequestAllowed = true;
    bool Cancelled = false;
    std::int16_t ArrivedBlock = -1;
    std::int16_t FoundDevice = -1;
    // CS1x bulk dumps that arrived as answers to requests but damaged (count, address or
    // checksum wrong); only counted, never reset by the engine.
    std::int32_t DamagedDumps = 0;
    // Settings (ini keys of the same names).
    std::int16_t SendSpeed = 100;
    std::int16_t SelfReceiveWait = 2;

    // The ports the transfer uses; not owned. Either may be missing.
    TMidiInput* InPort = nullptr;
    TMidiOutput* OutPort = nullptr;
    // Hooks of the program around the transfers. Each may be empty.
    std::function<void()> RefreshControlPanel;    // redraw the panel, editor pages too
    std::function<void(int p)> SelectPerformance; // select user performance p on the synth
    // Shows user or preset performance p selected on the panel (ReceivePresets).
    std::function<void(int p)> ShowPresetSelected;
    // The panel's bank buttons go to the preset bank (ReceivePresets).
    std::function<void()> ShowPresetBank;
    // Observers of what the transfers carry (the library keeps it). Each may be empty and
    // changes nothing that is sent or stored. After a receive stored whole items:
    std::function<void(std::span<const CarriedItem> items)> ItemsReceived;
    // Before a send overwrites the synthesizer's items (user slots, 128 the current one):
    std::function<void(std::span<const int> items)> SendStarting;
    // After a send, the items that went out whole (a cancelled send too):
    std::function<void(std::span<const CarriedItem> items)> ItemsSent;

private:
    // The view shows the transfer for the object's lifetime.
    class Shown;

    void AllCounted() override;
    void takeArrivals(TMidiInput* port);
    void noteRequested(std::span<const BYTE> message);
    void noteCounting(std::span<const BYTE> message);
    void noteSearch(std::span<const BYTE> message);
    void emptyQueue();
    void sendBlock(BYTE kind, int layer, BYTE low, int number, std::span<BYTE> image, bool pace);
    void sendPerformance(TPerformanceImage& source, BYTE kind, int number, int& k, int count);
    void sendRequest(int item, int block, bool layerPhase);

    TransferView& m_view;
    Handler m_handler = Handler::Requested;
    std::deque<std::vector<BYTE>> m_queue;
    // A failure of the input port met inside the message loop, raised by the next wait.
    std::exception_ptr m_inputError;
};

} // namespace cs1x
