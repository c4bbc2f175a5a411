#pragma once
// The transfer window: runs the three dump-transfer engines (the requested receive, the passive
// receive of a dump started at the synthesizer's panel, and the send), the search for the
// synthesizer, and shows their progress. Every engine is a loop on the GUI thread that lets
// the message loop run once per round and checks Cancelled. Received messages are taken from
// the input port as they arrive and kept in the transfer's own queue; they are stored together
// at the end, so a cancelled or failed transfer stores exactly the items that arrived complete.

#include "cs1x/SysExConstants.h"
#include "cs1x/TPerformanceImage.h"

#include "platform/Messages.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class TMidiEvent;
class TMidiInput;

class TFormSysEx : public QWidget {
    Q_OBJECT
public:
    explicit TFormSysEx(QWidget* parent = nullptr);
    ~TFormSysEx() override;

    // Message posted to this window's NotifyWindow(): the synthesizer announced a dump from its
    // panel; the passive receive runs outside the input handler.
    static constexpr UINT WM_RECEIVE_BULK_ALL = 1025;
    // Message posted to the main window after a passive receive stored something.
    static constexpr UINT WM_RELOAD_CURRENT = 1026;
    HWND NotifyWindow() const { return m_window->handle(); }

    enum class SelectionDialog { Show, Skip };
    enum class Continuation { No, Yes };

    // Requested receive of the items in Selected (Skip: Selected and the switches are set by
    // the caller), or of those the user picks. Yes: continues a passive receive.
    bool ReceiveItems(SelectionDialog dialog, Continuation continuation = Continuation::No);
    bool ReceiveCurrent();
    // User performance p (0..127) into the current performance.
    bool ReceiveUserToCurrent(int p);
    bool ReceiveUtility();
    // Passive receive of a whole dump started at the synthesizer's panel.
    bool ReceiveBulkAll();
    void SendItems(SelectionDialog dialog);
    void SendCurrent();
    // The current performance sent as user performance p (0..127).
    void SendCurrentAsUser(int p);
    // The 128 preset performances into the user bank, through the current performance.
    void ReceivePresets();
    // True when both ports are open; otherwise offers to go online.
    bool IsOnlineOrGoOnline();
    // Looks for the synthesizer and fetches its utility settings; true when it answered.
    bool FindCS1x();

    // Stores one received message (or one of a file) into the utility, the current
    // performance or the bank, as the switches and Complete say.
    void StoreMessage(std::span<const BYTE> message);
    // The pause after sending `length` bytes, in ms, for the SendSpeed setting.
    static int PaceMs(int sendSpeed, int length);
    // Gauge value for the counts.
    static int ProgressPercent(std::int32_t received, std::int16_t expected);

    // Transfer state.
    std::array<std::array<bool, 7>, 129> RecvFlags{};
    std::array<bool, cs1x::ItemCount> Complete{};
    std::array<bool, cs1x::ItemCount> Selected{};
    bool UtilityReceived = false;
    std::int16_t ExpectedCount = 0;
    std::int32_t ReceivedCount = 0;
    bool AcceptCurrent = false, AcceptUser = false, AcceptUtility = false;
    bool UserToCurrent = false;
    bool KeepNumbers = true;
    BYTE TargetSlot = 0;
    bool UtilityRequestAllowed = true;
    bool Cancelled = false;
    std::int16_t ArrivedItem = -1;
    std::int16_t ArrivedBlock = -1;
    std::int16_t FoundDevice = -1;
    // Settings (ini keys of the same names).
    std::int16_t SendSpeed = 100;
    std::int16_t MidiFileSpeed = 100;
    std::int16_t SelfReceiveWait = 2;
    // What the file dialogs of kinds 1..3 remember (index kind - 1).
    std::array<int, 3> FilterIndex{1, 1, 1};
    std::array<std::string, 3> InitialDir;
    std::array<std::string, 3> FileName;

    // Where received data goes and sent data comes from; set by the main window at start-up
    // (the bank and the utility image) and by the editor (its EditBuffer).
    cs1x::TBank* UserBank = nullptr;
    cs1x::TPerformanceImage* EditBuffer = nullptr;
    cs1x::TUtilityImage* UtilityImage = nullptr;

    // Hooks the main window attaches. Each may be empty.
    std::function<void()> RefreshControlPanel;    // redraw the panel, editor pages too
    std::function<void(int p)> SelectPerformance; // select user performance p on the synth
    std::function<void()> UtilityChanged;         // scene buttons and utility window
    std::function<void()> GoOnline;               // open the ports (and search)
    // Runs the settings dialog on "Advanced" (true) or "Midi-Ports" (false) with the ports
    // applied; true when the program is online afterwards.
    std::function<bool(bool advanced)> RunSettings;
    // Shows user or preset performance p selected on the panel (ReceivePresets).
    std::function<void(int p)> ShowPresetSelected;
    // The window the main window gets WM_RELOAD_CURRENT at; 0: none.
    HWND MainNotifyWindow = 0;

    QLabel* LStatus = nullptr;
    QProgressBar* Gauge1 = nullptr;
    QPushButton* BCancel = nullptr;
    QLabel* LTryConnect = nullptr;
    QTimer DownloadTimer;

    // Text of the status line for an item.
    static std::string StatusText(int item);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Handler { Requested, Counting, Search };
    // The input port's handler replaced by the transfer's for the guard's lifetime.
    class HandlerGuard;
    // The window shown with the other windows disabled, for the guard's lifetime.
    class ShownGuard;
    friend class HandlerGuard;
    friend class ShownGuard;
    // Copies of the stores that a transfer fills before they replace the real ones.
    struct StoreTargets {
        cs1x::TBank bank;
        cs1x::TPerformanceImage current;
        cs1x::TUtilityImage utility;
    };
    // Stores one message into `to`; true when it was the utility.
    bool storeInto(std::span<const BYTE> message, StoreTargets& to) const;

    void BCancelClick();
    void DownloadTimerTimer();
    void handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // Takes every waiting event from the input port into the queue and notes each SysEx.
    void takeArrivals(TMidiInput* port);
    void noteArrival(std::span<const BYTE> message);
    void noteRequested(std::span<const BYTE> message);
    void noteCounting(std::span<const BYTE> message);
    void noteSearch(std::span<const BYTE> message);
    // Empties the port and the queue.
    void emptyQueue();
    // Stores every queued message (Complete decided first) and empties the queue.
    void storeQueued();
    void showStatus(const std::string& text);
    // Waits until `ms` have passed since `start`, or `done` holds, or Cancelled.
    void waitUntil(DWORD start, DWORD ms, const std::function<bool()>& done);
    void Wait(DWORD ms);
    void sendBlock(BYTE kind, int layer, BYTE low, int number, std::span<BYTE> image, bool pace);
    // Sends the seven blocks of `source` as user performance `number` (kind 70h) or as the
    // current performance (60h), each paced, with the gauge stepping after the common blocks
    // and after the layers.
    void sendPerformance(cs1x::TPerformanceImage& source, BYTE kind, int number, int& k, int count);
    void sendRequest(int item, int block, bool layerPhase);
    void clearKeyDisplay();
    void selectOnly(int item);
    void setSwitches(bool acceptCurrent, bool acceptUser, bool acceptUtility, bool userToCurrent,
                     bool keepNumbers);

    Handler m_handler = Handler::Requested;
    std::deque<std::unique_ptr<TMidiEvent>> m_queue;
    std::unique_ptr<platform::HiddenWindow> m_window;
    // The current performance until the editor points EditBuffer at its own.
    cs1x::TPerformanceImage m_ownEditBuffer{};
    bool m_running = false;
    // A failure of the input port met inside the message loop, raised by the next wait.
    std::exception_ptr m_inputError;
};
