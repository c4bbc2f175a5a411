#pragma once
// The program's engine without widgets: one object that owns the program's state (the two MIDI
// ports, the user bank, the utility image, the edit buffer with its rules and its history, the
// transfer engine with the SysEx files) and offers what the windows ask for: receive or send a
// set of items, send the current performance, select a performance, change a parameter, load
// and save a file's items, go online and offline. Windows call it and follow its signals; what
// a service shows or asks goes through the views a window registers (without one, a service
// asks nothing and shows nothing, as a program without windows would).
//
// Long services run loops on the window thread that let the message loop run (the waits of a
// transfer, a box asked from inside one): each runs as an Operation. While one runs, nothing
// it holds is freed: closing the ports or the program is put off, the operation is cancelled,
// and what was put off happens once the last operation has ended.

#include "core/Connection.h"
#include "core/ItemSet.h"
#include "core/ToolOptions.h"
#include "core/Views.h"

#include "cs1x/TPerformanceImage.h"
#include "cs1x/files/SysExFiles.h"
#include "cs1x/params/EditHistory.h"
#include "cs1x/params/PerformanceEditor.h"
#include "cs1x/transfer/DumpTransfer.h"
#include "platform/mmsystem.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TMidiInput;
class TMidiOutput;
class TSMF;

namespace core {

class LibraryRecording;
class PortWatch;

// The tools that make a whole bank.
enum class BankMaker { BankCompiler, Randomizer };

class Core : public QObject {
    Q_OBJECT
public:
    Core();
    ~Core() override;
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // The core of the running program (one at a time). Throws std::logic_error when none
    // exists.
    static Core& current();
    // The same, or null when none exists.
    static Core* find();

    // The stores -----------------------------------------------------------------------------

    cs1x::TBank& UserBank() { return *m_bank; }
    cs1x::TUtilityImage& UtilityImage() { return m_utility; }
    // Data byte `address` of the utility image.
    BYTE& UtilityData(std::size_t address) { return cs1x::dataByte(m_utility, address); }
    // The edit buffer with its parameter rules and editing state.
    editor::PerformanceEditor& Editor() { return m_editor; }
    cs1x::TPerformanceImage& EditBuffer() { return m_editor.EditBuffer; }
    editor::EditHistory& History() { return *m_history; }
    cs1x::DumpTransfer& Transfer() { return m_transfer; }
    cs1x::SysExFiles& Files() { return m_files; }

    // The ports ------------------------------------------------------------------------------

    // Makes the input port (MidiInPort) and the output port (MidiOutPort), the output with the
    // program's channel (utility data 00) and device number.
    void CreateInputPort();
    void CreateOutputPort();
    // Closes and frees a port. While an operation runs it is cancelled and the port goes when
    // it has ended.
    void FreeInputPort();
    void FreeOutputPort();
    TMidiInput* InPort() const { return m_in.get(); }
    TMidiOutput* OutPort() const { return m_out.get(); }
    // True while both ports are open.
    bool IsOnline() const;

    // Going online and offline -----------------------------------------------------------------

    // Opens both ports, asking (through the online view) for other ports while one fails, then
    // looks for the synthesizer and brings it in step; closes them again when it does not
    // answer. True when the program is online afterwards.
    bool OpenMidiPorts();
    // Closes both ports; the player stops sending first. An operation that runs is cancelled
    // (the port objects stay until it has ended).
    void CloseMidiPorts();
    // True when both ports are open; otherwise offers (through the transfer view) to go online.
    bool IsOnlineOrGoOnline();
    // Looks for the synthesizer with the program's device number, then, when AutoFindDevice
    // allows, with every device number; its utility settings come in with the answer. True
    // when it answered.
    bool FindSynthesizer();
    // The same search without showing or asking anything (a reconnect's): true when the
    // synthesizer answered with the program's device number or, when AutoFindDevice allows,
    // with another, which then becomes the program's.
    bool SynthesizerAnswers();
    // Where the program stands with the ports; a port that goes away while online is waited
    // for and reconnected (PortWatch).
    Connection ConnectionState() const;
    PortWatch& Watch() { return *m_watch; }
    // The edit buffer is sent again after a reconnect only when the user says so (ini key of
    // the same name).
    bool AskBeforeResend = false;

    // Transfers ------------------------------------------------------------------------------

    // Receives `items` into the stores by `switches`.
    bool ReceiveItems(const ItemSet& items, const ReceiveSwitches& switches);
    // Receives the items the user picks (the transfer view asks).
    bool ReceiveChosenItems();
    bool ReceiveCurrent();
    // User performance p (0..127) into the current performance.
    bool ReceiveUserToCurrent(int p);
    bool ReceiveUtility();
    // Receives a whole dump started at the synthesizer's panel; once something was stored the
    // edit buffer is loaded again from the panel's selection (editBufferReloadWanted).
    bool ReceiveBulkAll();
    // Sends `items` from the stores; false when it failed or was cancelled. A whole user bank
    // is verified afterwards when VerifyBankSends is on.
    bool SendItems(const ItemSet& items);
    // Sends the items the user picks (the transfer view asks).
    bool SendChosenItems();
    // The edit buffer to the synthesizer's current performance; the mouse keyboard's notes are
    // released before and struck again after (currentSendStarting, currentSendEnded).
    void SendCurrent();
    // `performance` sent as the current performance, the edit buffer left as it is.
    void SendAsCurrent(const cs1x::TPerformanceImage& performance);
    // The edit buffer sent as user performance p (0..127).
    void SendCurrentAsUser(int p);
    // The 128 preset performances into the user bank, through the current performance.
    void ReceivePresets();

    // Files ----------------------------------------------------------------------------------

    // Saves `items` into the kind's file (asking for one when `saveAs` or none is remembered);
    // true when the file was written.
    bool SaveItems(const ItemSet& items, bool saveAs, int kind);
    // Saves the items the user picks.
    bool SaveChosenItems(bool saveAs, int kind);
    // Lets the user choose a file and its items, loads them and offers to send them; `name`
    // given is taken as the file chosen. True when items were loaded.
    bool OpenItems(int kind, const std::string& name = "");
    // A file read into a new TSMF (an empty name asks for it; nothing when cancelled).
    std::unique_ptr<TSMF> OpenSmfFile(int kind, const std::string& name);
    // The items of a file; throws cs1x::ECs1xError "The file contains no ..." when none.
    void ListFileItems(TSMF& smf, int kind, cs1x::FileItemLines& lines);

    // The edit buffer and the panel ----------------------------------------------------------

    // The editor redraws: 0 the whole performance, 1 common, 2 effect, 3 controller, 4..7
    // layer 1..4 replaced (refreshRequested).
    void RequestRefresh(int code);
    // The panel and the editor show the stores again (panelRefreshRequested).
    void RefreshControlPanel();
    // The utility image changed: whoever shows it follows (utilityChanged).
    void UtilityImageChanged();
    // User performance p was stored by a transfer or a tool: the synthesizer selects it and
    // the panel shows it (userPerformanceChosen).
    void ChooseUserPerformance(int p);
    // A bank made by a tool became the user bank (or was saved), its first `count` slots
    // (bankMade; the library keeps it).
    void BankMade(BankMaker maker, const cs1x::TBank& bank, int count);

    // The library the transfers, files and tools are recorded in; null while there is none.
    LibraryRecording* Library() const { return m_library; }
    // Set by the library while it lives.
    void SetLibrary(LibraryRecording* library) { m_library = library; }

    // Views ----------------------------------------------------------------------------------

    // The views of a window; null: none (the defaults ask nothing and show nothing).
    void SetTransferView(cs1x::TransferView* view);
    void SetFileView(cs1x::FileView* view);
    void SetOnlineView(OnlineView* view);

    // Operations -----------------------------------------------------------------------------

    // A long service, or a box shown from inside one, for the object's lifetime.
    class Operation {
    public:
        explicit Operation(Core& core);
        ~Operation();
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

    private:
        Core& m_core;
    };
    // True while an operation runs.
    bool Busy() const { return m_operations > 0; }
    // Cancels what runs (the transfer or the search stops as if Cancel was pressed).
    void CancelOperations();
    // Runs `action` now when no operation runs, else cancels the operations and runs it once
    // the last has ended (idle comes first).
    void WhenIdle(std::function<void()> action);

    // Settings of the transfers (ini keys of the same names): a sent whole bank is verified,
    // the slots about to be overwritten are received first for the library.
    bool VerifyBankSends = false;
    bool FreshSnapshots = false;

    // The tools' options; setting them tells the tools (toolOptionsChanged).
    const ToolOptions& Tools() const { return m_tools; }
    void SetTools(const ToolOptions& tools);
    // The user chose ports in the settings dialog (device numbers, 30000 for none).
    void PortsChosen(int inDevice, int outDevice);
    // The edit buffer takes over `source` (a user or preset performance, its effect block in
    // the current form); the editor takes it as another performance (editBufferLoaded).
    // Sends nothing.
    void LoadEditBuffer(const cs1x::TPerformanceImage& source);
    // The edit buffer was replaced whole (received, opened, New): RefreshSerial counts it, the
    // editor redraws and the panel shows the performance again (editBufferReplaced).
    void EditBufferReplaced();
    // The Knobs page shows a knob set: the panel's knob k (1..6) shows `value` (knobShown);
    // nothing is sent or stored.
    void ShowKnob(int knob, int value);
    // The synthesizer (or a played file) changed the parameter at `address` of the common part
    // (layer 0) or of layer 1..4; the edit buffer holds it already (parameterReceived).
    void ParameterReceived(int layer, BYTE address);
    // A received XG master tune, 0..2047 (masterTuneShown).
    void ShowMasterTune(int position);
    // A note played on the mouse keyboard or received on the transmit channel (notePlayed):
    // the editor takes it as a note limit while a note-limit control has the focus.
    void NotePlayed(int note, int velocity);

signals:
    // The panel redraws from the stores; the editor follows.
    void panelRefreshRequested();
    // The editor redraws with this code.
    void refreshRequested(int code);
    // The utility image changed.
    void utilityChanged();
    // User performance p is to be selected on the synthesizer and shown on the panel.
    void userPerformanceChosen(int p);
    // Receiving the presets shows user or preset performance p on the panel, the panel's bank
    // buttons on the preset bank.
    void presetSelectionShown(int p);
    void presetBankShown();
    // A passive receive stored something: the edit buffer is loaded again from the panel's
    // selection and the panel redrawn.
    void editBufferReloadWanted();
    // The ports opened or closed; `online` says whether both are open now.
    void onlineChanged(bool online);
    // The ports are about to close: whoever sends from another thread (the player) stops.
    void portsClosing();
    // The output port is open with this handle (0: closed), for the player.
    void outputHandleChanged(HMIDIOUT handle);
    // The synthesizer answered after the ports opened: the panel's part of going online (bank
    // and program, master volume, Thru, refresh).
    void synthesizerFound();
    // The ports went away, are waited for, are being reconnected or are back: `state`, and
    // `reason`, what the panel tells about it ("" while online or offline).
    void connectionChanged(core::Connection state, const std::string& reason);
    // A line about the ports coming and going, for the MIDI monitor.
    void connectionNoted(const std::string& line);
    // The device lists were read again (a device came or went).
    void devicesChanged();
    // A transfer begins: the mouse keyboard's display of incoming keys is cleared.
    void transferStarting();
    // Around a send of the edit buffer: the mouse keyboard releases its notes, and strikes
    // those of a hold again afterwards.
    void currentSendStarting();
    void currentSendEnded();
    // A bank made by a tool.
    void bankMade(core::BankMaker maker, const cs1x::TBank& bank, int count);
    // The tools' options changed.
    void toolOptionsChanged(const core::ToolOptions& tools);
    // The user chose these ports.
    void portsChosen(int inDevice, int outDevice);
    // The edit buffer was replaced whole.
    void editBufferReplaced();
    // Another performance was loaded into the edit buffer.
    void editBufferLoaded();
    // The panel's knob k shows `value`.
    void knobShown(int knob, int value);
    void parameterReceived(int layer, BYTE address);
    void masterTuneShown(int position);
    void notePlayed(int note, int velocity);
    // Items were received, opened from `path` or sent, as they lie in the stores now (the
    // library records them); before a send, the synthesizer's items about to be overwritten.
    void itemsReceived(const std::vector<cs1x::CarriedItem>& items);
    void itemsOpened(const std::string& path, const std::vector<cs1x::CarriedItem>& items);
    void sendStarting(const std::vector<int>& items);
    void itemsSent(const std::vector<cs1x::CarriedItem>& items);
    // No operation runs any more.
    void idle();

private:
    class Views;
    friend class PortWatch;
    bool firstAnswer();
    bool answerOnAnyDevice(const std::function<void(int device)>& trying);
    void usePorts();
    void closePorts();
    void endOperation();
    bool sendWithChecks(cs1x::DumpTransfer::SelectionDialog dialog);

    std::unique_ptr<cs1x::TBank> m_bank;
    cs1x::TUtilityImage m_utility{};
    editor::PerformanceEditor m_editor;
    std::unique_ptr<editor::EditHistory> m_history;
    std::unique_ptr<Views> m_views;
    cs1x::DumpTransfer m_transfer;
    cs1x::SysExFiles m_files;
    std::unique_ptr<TMidiInput> m_in;
    std::unique_ptr<TMidiOutput> m_out;
    ToolOptions m_tools;
    LibraryRecording* m_library = nullptr;
    int m_operations = 0;
    std::vector<std::function<void()>> m_whenIdle;
    // The engine of a reconnect's look at the synthesizer while it runs (cancelled with the
    // operations).
    cs1x::DumpTransfer* m_probe = nullptr;
    std::unique_ptr<PortWatch> m_watch;
};

} // namespace core
