#pragma once
// The main window "CS1x Control Panel". It shows the core's user bank and utility image, holds
// the program-wide window flags, runs the numbered initialisation of the program and its
// shut-down.

#include "core/Connection.h"
#include "cs1x/TPerformanceImage.h"
#include "midi/EchoLoopGuard.h"
#include "platform/Types.h"

#include <QMainWindow>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QToolButton;
class PerformancePopup;
class PictureWidget;
class TMidiMonitor;
class ScrollLever;
class TMidiInput;
class TSMF;
class TWheel;

namespace platform {
class HiddenWindow;
}

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Message posted to NotifyWindow(): a passive receive stored something; the edit buffer is
    // loaded again and the panel redrawn.
    static constexpr UINT WM_RELOAD_CURRENT = 1026;

    // What the program around the windows does at the steps that are not the panel's own:
    // reading the settings (start-up step 2004), writing them (shut-down step 20), and the
    // library's commands. Set by the program before StartControlPanel; each may be empty.
    struct ProgramHooks {
        std::function<void()> createSettings;
        std::function<void()> saveSettings;
        // The question of "Undo Last Overwrite" (empty: nothing to undo), and the undo itself
        // with the text of what happened.
        std::function<std::string()> undoQuestion;
        std::function<std::string()> undoLastOverwrite;
        std::function<void()> showLibrary;
    };
    ProgramHooks Program;

    // Runs InitControlPanel under the hourglass and reports a failure (then AbortStart).
    void StartControlPanel();
    // The numbered initialisation; InitErrorCode tells which step runs.
    void InitControlPanel();
    // Shows the windows that were open at the last exit, then the main window.
    void ShowStartWindows();
    // Closing is always allowed.
    bool FormCloseQuery() const { return true; }
    // Takes the events waiting at the input port: echoes them through the mouse keyboard
    // while Thru is down, hands them to the recorder while it records, and shows what the
    // synthesizer reports; an announced dump from its panel starts the passive receive.
    void OnMidiInput(TMidiInput* sender);
    // A channel message from the synthesizer or a played file, on the transmit channel: bank
    // select is remembered, a program change selects the performance (in the bank of the last
    // bank select), other controllers move the knobs and wheels. Sends nothing.
    void HandleChannelMessage(BYTE status, BYTE data1, BYTE data2);
    // A SysEx message (from F0, `length` bytes) from the synthesizer or a played file: master
    // volume, system parameters, performance parameters and dumps into the edit buffer, each
    // shown on the windows. Sends nothing.
    void HandleSysEx(const BYTE* message, std::size_t length);
    // True while both MIDI ports are open.
    bool IsOnline() const;
    // The Online button shows where the program stands with the ports: down while online; up
    // and marked "disconnected" (its tooltip saying which port is missing) while a port that
    // went away is waited for or reconnected.
    void ShowConnection(core::Connection state, const std::string& reason);

    // After every load of the player: a file without notes or made for GM, GS or XG mode is
    // reported by an exception; otherwise its device numbers are adapted (ReplaceDevNum) and
    // its set-up part is sent to the synthesizer and shown on the windows.
    void PlayerFileLoaded(TSMF& file);
    // Raises for a file whose set-up part is made for GM, GS or XG mode; moves dumps just ahead
    // of a program change behind it.
    void CheckFileMode(TSMF& file, std::int32_t limit);
    // "&Set Init-params": shows the player's file's set-up messages in SetSMFInit and rewrites
    // them on OK, then sends them. Raises "No file opened !" and the errors of PlayerFileLoaded.
    void SetInitParams();

    // Makes performance n (0..127) the selected one, loads it into the edit buffer and
    // refreshes the panel. Sends nothing.
    void SetSelectedPerformance(int n);
    // Bank select and program change of the selected performance in the bank of the buttons.
    void SendBankAndProgram();
    // After a transfer stored user performances: the synthesizer selects user performance p
    // and loads it again; the panel shows it.
    void SelectUserPerformance(int p);
    // Shows performance p as the selected one without sending or loading anything.
    void ShowSelectedPerformance(int p);
    // Redraws the whole panel from the selection and the edit buffer; the editor reloads.
    void RefreshControlPanel();
    // The edit buffer takes over the selected performance of the bank the buttons select.
    void LoadEditBuffer();
    void ShowPerformanceName();
    void ShowKnobValues();
    void ShowScenes();
    // The utility image changed (received, opened or edited): the scene buttons and the
    // utility window show it.
    void UtilityImageChanged();
    // Shows value v of controller c on every knob assigned to it (but the knob `source` 1..6
    // that moved) and on the mouse keyboard's wheel and foot controller (but source 7 and 8).
    void SyncControllerDisplays(int controller, int value, int source);
    // The scene bits to the synthesizer, then shown.
    void SendScenes();
    // Takes the number typed into EPerfNumber.
    void EnterPerformanceNumber();
    // Fills the popup's captions and check mark before it shows.
    void PMPerfPopup();
    // The hidden window of message 1026 (reload the edit buffer and refresh).
    HWND NotifyWindow() const;
    // The knob k = 1..6 and its value box.
    TWheel* Wheel(int k) const { return m_wheels.at(std::size_t(k - 1)); }
    QLineEdit* WhEdit(int k) const { return m_whEdits.at(std::size_t(k - 1)); }

    // Data byte `address` of the utility image (the byte after the 9 header bytes).
    BYTE& UtilityData(std::size_t address) { return cs1x::dataByte(UtilityImage, address); }

    // The core's user bank and utility image.
    cs1x::TBank& UserBank;
    cs1x::TUtilityImage& UtilityImage;
    bool ShowMK = false, ShowPE = false, ShowUT = false, ShowRA = false, ShowBC = false,
         ShowPL = false, ShowHelp = true;
    bool ReplaceDevNum = false;
    bool AbortStart = false;
    // Bank-select memory of received MIDI: 128 means none.
    BYTE BankMSBMemory = 0;
    BYTE BankLSBMemory = 128;
    // The popup of performances: "Cancel" and its 128 items in five columns.
    PerformancePopup* PMPerf = nullptr;
    QAction* PMCancel = nullptr;
    std::vector<QAction*> PerformanceItems;

    // The controls of the panel.
    QFrame* DisplayPanel = nullptr;
    QLabel* LPerfName = nullptr;
    QLineEdit* EPerfNumber = nullptr;
    ScrollLever* SPerfNumber = nullptr;
    QToolButton* BPreset = nullptr;
    QToolButton* BUser = nullptr;
    QFrame* MasterPanel = nullptr;
    ScrollLever* SBMasterVolume = nullptr;
    QLineEdit* EMasterVolume = nullptr;
    QLabel* LMaster = nullptr;
    QLabel* LVolume = nullptr;
    QFrame* KnobPanel = nullptr;
    TWheel *Wheel1 = nullptr, *Wheel2 = nullptr, *Wheel3 = nullptr, *Wheel4 = nullptr,
           *Wheel5 = nullptr, *Wheel6 = nullptr;
    QLineEdit *WhEdit1 = nullptr, *WhEdit2 = nullptr, *WhEdit3 = nullptr, *WhEdit4 = nullptr,
              *WhEdit5 = nullptr, *WhEdit6 = nullptr;
    QToolButton* SBScene1 = nullptr;
    QToolButton* SBScene2 = nullptr;
    QFrame* OnlinePanel = nullptr;
    QToolButton* BOnLine = nullptr;
    QToolButton* BThru = nullptr;
    QToolButton* SBPanic = nullptr;
    PictureWidget* Image1 = nullptr;
    // Below the visible area, out of the user's reach.
    QListWidget* MonList1 = nullptr;
    QPushButton* BClearMonList = nullptr;
    QPushButton* BMakePre123Bank = nullptr;

    // The menu items.
    QAction *MIOpen = nullptr, *MISave = nullptr, *MISaveAs = nullptr, *MIExit = nullptr;
    QAction *MISend = nullptr, *MIReceive = nullptr;
    // Hidden: the 128 preset performances into the user bank.
    QAction* MIReceivePreset = nullptr;
    QAction *MIPFMEditor = nullptr, *MIMouseKeyboard = nullptr, *MIUtility = nullptr,
            *MIBankCompiler = nullptr, *MIPlayer = nullptr;
    // View menu: the MIDI monitor, a window of the panel made the first time it is opened.
    QAction* MIMidiMonitor = nullptr;
    TMidiMonitor* MidiMonitor = nullptr;
    void MIMidiMonitorClick();
    QAction *MIGeneral = nullptr, *MISetPlayer = nullptr, *MIMidiPorts = nullptr,
            *MIAdvanced = nullptr;
    QAction *MIContents = nullptr, *MIControlPanel = nullptr, *MIAbout = nullptr;
    // The help file the help handler opens.
    std::string HelpFile;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnClose();
    void showHelp(int topic);
    void createMenus();
    void createPerformanceItems();
    void freePerformanceItems();

    // The panel's controls and their connections (TForm1Panel.cpp).
    void createPanel();
    void createDisplayPanel(QWidget* parent);
    void createMasterPanel(QWidget* parent);
    void createKnobPanel(QWidget* parent);
    void createOnlinePanel(QWidget* parent);
    void createHiddenControls(QWidget* parent);
    void fixWindowSize();

    // Handlers of the controls.
    void SPerfNumberChange(int position);
    void SPerfNumberScrollEnd();
    void BPresetClick();
    void BUserClick();
    void PerfPopUpClick(QAction* item);
    void KnobTrack(int k);
    void WhEditDblClick(int k);
    void SBMasterVolumeChange(int position);
    void SBMasterVolumeScroll(int position);
    void SBScene1Click();
    void SBScene2Click();
    void BOnLineMouseUp();
    void SBPanicMouseUp();
    void Image1Click();
    void BClearMonListClick();
    void BMakePre123BankClick();
    void MouseKeyboardController(int controller, int value);
    void handleMessage(UINT message);
    // Incoming MIDI (TForm1Input.cpp): one short event, and SysEx in a buffer that the
    // handling may rewrite (the recorder gets it as rewritten).
    void handleInputShort(BYTE status, BYTE data1, BYTE data2);
    // Thru's echo came back at the input and circles: Thru goes off and the user is told.
    void stopEchoLoop();
    void handleSysEx(std::span<BYTE> message);
    bool handOverPanelDump();

    // Menu commands.
    void Receive1Click();
    void Send1Click();
    void showToolWindow(QWidget* window);
    void runSettings(const char* page);

    // Runs the sending part of a handler: an output error shows its text in a box, and the
    // handler goes on so that the control keeps its new value.
    void sending(const std::function<void()>& send);
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::array<TWheel*, 6> m_wheels{};
    std::array<QLineEdit*, 6> m_whEdits{};
    std::unique_ptr<platform::HiddenWindow> m_window;

    // Incoming MIDI waits for the transfer window from the announcement of a panel dump until
    // Form1's own message WM_INPUT_HANDED_BACK comes, posted behind the transfer's message.
    static constexpr UINT WM_INPUT_HANDED_BACK = 1100;
    // How often a close put off by a wait that runs is tried again.
    static constexpr int CloseRetryMs = 10;
    bool m_inputHandedOver = false;
    // What the mouse keyboard (Thru's echo among it) sent, compared with what comes in.
    EchoLoopGuard m_echoGuard;
    bool m_echoLoopBoxPending = false;

    // Follows the core: its requests to redraw, select and show.
    void followCore();
    // The panel's part of going online once the synthesizer answered.
    void synthesizerFound();
    bool m_closed = false;
};
