#pragma once
// The transfer window: shows the dump transfers of the engine (the requested receive, the
// passive receive of a dump started at the synthesizer's panel, and the send), runs the search
// for the synthesizer, and shows their progress, status line, Cancel and boxes. It also asks
// what the SysEx files ask (file dialogs, item selection, the error boxes). The rules of the
// transfers and files are the engines' (cs1x::DumpTransfer, cs1x::SysExFiles); the window keeps
// the names the other windows use and hands them on.

#include "cs1x/SysExConstants.h"
#include "cs1x/TPerformanceImage.h"
#include "cs1x/files/SysExFiles.h"
#include "cs1x/transfer/DumpTransfer.h"

#include "platform/Messages.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class TSMF;
namespace platform::ui {
class HourglassCursor;
}

class TFormSysEx : public QWidget, private cs1x::TransferView, private cs1x::FileView {
    Q_OBJECT
    // The engines come first: the names below refer to their state.
    cs1x::DumpTransfer m_engine;
    cs1x::SysExFiles m_files;

public:
    explicit TFormSysEx(QWidget* parent = nullptr);
    ~TFormSysEx() override;

    // Message posted to this window's NotifyWindow(): the synthesizer announced a dump from its
    // panel; the passive receive runs outside the input handler.
    static constexpr UINT WM_RECEIVE_BULK_ALL = 1025;
    // Message posted to the main window after a passive receive stored something.
    static constexpr UINT WM_RELOAD_CURRENT = 1026;
    HWND NotifyWindow() const { return m_window->handle(); }

    using SelectionDialog = cs1x::DumpTransfer::SelectionDialog;
    using Continuation = cs1x::DumpTransfer::Continuation;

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
    static int PaceMs(int sendSpeed, int length) {
        return cs1x::DumpTransfer::PaceMs(sendSpeed, length);
    }
    // Gauge value for the counts.
    static int ProgressPercent(std::int32_t received, std::int16_t expected) {
        return cs1x::DumpTransfer::ProgressPercent(received, expected);
    }
    // Text of the status line for an item.
    static std::string StatusText(int item) { return cs1x::DumpTransfer::StatusText(item); }

    // Transfer state (the engine's).
    std::array<std::array<bool, 7>, 129>& RecvFlags = m_engine.RecvFlags;
    std::array<bool, cs1x::ItemCount>& Complete = m_engine.Complete;
    std::array<bool, cs1x::ItemCount>& Selected = m_engine.Selected;
    bool& UtilityReceived = m_engine.UtilityReceived;
    std::int16_t& ExpectedCount = m_engine.ExpectedCount;
    std::int32_t& ReceivedCount = m_engine.ReceivedCount;
    bool& AcceptCurrent = m_engine.AcceptCurrent;
    bool& AcceptUser = m_engine.AcceptUser;
    bool& AcceptUtility = m_engine.AcceptUtility;
    bool& UserToCurrent = m_engine.UserToCurrent;
    bool& KeepNumbers = m_engine.KeepNumbers;
    BYTE& TargetSlot = m_engine.TargetSlot;
    bool& UtilityRequestAllowed = m_engine.UtilityRequestAllowed;
    bool& Cancelled = m_engine.Cancelled;
    std::int16_t& ArrivedItem = m_engine.ArrivedItem;
    std::int16_t& ArrivedBlock = m_engine.ArrivedBlock;
    std::int16_t& FoundDevice = m_engine.FoundDevice;
    // Settings (ini keys of the same names).
    std::int16_t& SendSpeed = m_engine.SendSpeed;
    std::int16_t& MidiFileSpeed = m_engine.MidiFileSpeed;
    std::int16_t& SelfReceiveWait = m_engine.SelfReceiveWait;
    // SysEx files of kind 1 (the main window: everything), 2 (the editor: one performance),
    // 3 (the utility window) and 4 (the bank compiler; open only). Save the items in Selected
    // (noDialog) or those the user picks; true when the file was written.
    bool SaveItems(bool saveAs, bool noDialog, int kind);
    // Lets the user choose a file and its items, loads them and offers to send them; true when
    // items were loaded. A `name` given is taken as the file chosen.
    bool OpenItems(int kind, const std::string& name = "");
    // A file read into a new TSMF (an empty name asks for it; nothing when cancelled). Throws
    // ESMF.
    std::unique_ptr<TSMF> OpenSmfFile(int kind, const std::string& name);
    // The items of a file; throws cs1x::ECs1xError "The file contains no ..." when none.
    void ListFileItems(TSMF& smf, int kind, cs1x::FileItemLines& lines);
    // Stores the items in Selected from the file and offers to send them.
    void LoadFileItems(TSMF& smf, int kind);
    // What the file dialogs of kinds 1..3 remember (index kind - 1).
    std::array<int, 3>& FilterIndex = m_files.FilterIndex;
    std::array<std::string, 3>& InitialDir = m_files.InitialDir;
    std::array<std::string, 3>& FileName = m_files.FileName;

    // Where received data goes and sent data comes from; set by the main window at start-up
    // (the bank and the utility image) and by the editor (its EditBuffer).
    cs1x::TBank*& UserBank = m_engine.UserBank;
    cs1x::TPerformanceImage*& EditBuffer = m_engine.EditBuffer;
    cs1x::TUtilityImage*& UtilityImage = m_engine.UtilityImage;

    // Hooks the main window attaches. Each may be empty.
    std::function<void()>& RefreshControlPanel = m_engine.RefreshControlPanel;
    std::function<void(int p)>& SelectPerformance = m_engine.SelectPerformance;
    std::function<void()>& UtilityChanged = m_engine.UtilityChanged;
    std::function<void()> GoOnline; // open the ports (and search)
    // Runs the settings dialog on "Advanced" (true) or "Midi-Ports" (false) with the ports
    // applied; true when the program is online afterwards.
    std::function<bool(bool advanced)> RunSettings;
    // Shows user or preset performance p selected on the panel (ReceivePresets).
    std::function<void(int p)>& ShowPresetSelected = m_engine.ShowPresetSelected;
    // Puts the panel's bank buttons on the preset bank (ReceivePresets).
    std::function<void()>& ShowPresetBank = m_engine.ShowPresetBank;
    // Observers of what the transfers and files carry (the library). Each may be empty.
    std::function<void(std::span<const cs1x::CarriedItem>)>& ItemsReceived = m_engine.ItemsReceived;
    std::function<void(std::span<const int>)>& SendStarting = m_engine.SendStarting;
    std::function<void(std::span<const cs1x::CarriedItem>)>& ItemsSent = m_engine.ItemsSent;
    std::function<void(const std::string&, std::span<const cs1x::CarriedItem>)>& ItemsOpened =
        m_files.ItemsOpened;
    // A send of the whole user bank is received back, checked block by block and the slots
    // that arrived wrong are sent again (ini key VerifyBankSends). The settings switch it on
    // (their default) when the program starts; a transfer window on its own sends as before.
    bool VerifyBankSends = false;
    // Before a send the slots about to change are received afresh, so the library keeps what
    // the synthesizer holds now (ini key FreshSnapshots).
    bool FreshSnapshots = false;
    // The window the main window gets WM_RELOAD_CURRENT at; 0: none.
    HWND MainNotifyWindow = 0;

    QLabel* LStatus = nullptr;
    QProgressBar* Gauge1 = nullptr;
    QPushButton* BCancel = nullptr;
    QLabel* LTryConnect = nullptr;
    QTimer DownloadTimer;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The window shown with the other windows disabled, for the guard's lifetime.
    class ShownGuard;

    // What the engine shows and asks.
    bool IsOnlineOrGoOnline(bool online) override;
    bool ChooseItemsToReceive() override;
    bool ChooseItemsToSend() override;
    void TransferShown(bool progressTimer) override;
    void TransferHidden() override;
    void ShowCaption(const std::string& caption) override;
    void ShowStatus(const std::string& text) override;
    void ShowProgress(int percent) override;
    void DownloadError() override;
    void SendError(const std::string& message) override;
    void ClearKeyDisplay() override;

    // What the files show and ask.
    std::optional<std::string> ChooseFileToSave(const FileChoice& choice) override;
    std::optional<std::string> ChooseFileToOpen(const FileChoice& choice) override;
    bool ChooseItemsToSave() override;
    std::optional<std::vector<std::size_t>> ChooseFileItems(const cs1x::FileItemLines& lines,
                                                            bool several) override;
    bool AskUpdate() override;
    void SendSelected() override;
    void ShowError(const std::string& message, int helpTopic) override;
    void ShowBusy(bool busy) override;
    // The selection dialog of a send, with its first caption.
    bool chooseItems(const std::string& caption);

    // The engine uses the program's ports as they are now.
    void usePorts();
    void BCancelClick();
    void DownloadTimerTimer();
    void handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    std::unique_ptr<platform::HiddenWindow> m_window;
    // The current performance until the editor points EditBuffer at its own.
    cs1x::TPerformanceImage m_ownEditBuffer{};
    bool m_running = false;
    // One guard per transfer shown now (a passive receive shows its continuation inside).
    std::vector<std::unique_ptr<ShownGuard>> m_shown;
    // The hourglass while the files read or write.
    std::vector<std::unique_ptr<platform::ui::HourglassCursor>> m_busy;
};
