// The transfer window itself: its controls, what it shows and asks for the engine, and the
// entry points the other windows call. The search is in TFormSysExFind.cpp.

#include "cs1x/ui/TFormSysEx.h"

#include "cs1x/ui/TSelect.h"

#include "controls/TKeyboard.h"
#include "controls/TMidiKeyb.h"
#include "cs1x/PerformanceData.h"
#include "cs1x/transfer/WriteVerify.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Dialogs.h"
#include "shell/ProgramObjects.h"
#include "smf/TSMF.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace {

// Pads with zeros so the list lines align: 5 gives "005" and 128 stays "128". Callers pass a
// zero-based slot plus one.
std::string threeDigits(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", n);
    return text;
}

} // namespace

// Holds the program in the transfer state for as long as it lives: the constructor sets m_running,
// shows the window and disables the others, and the destructor undoes this even when a transfer
// ends by an exception that clears m_shown. The guard refers to the form and must not outlive it.
class TFormSysEx::ShownGuard {
public:
    // The old m_running is saved before it is overwritten, so guards can nest: the outer one saves
    // false, the inner one saves true, and m_running becomes false again only when the outer one
    // goes.
    ShownGuard(TFormSysEx& form, bool timer) : m_form(form), m_wasRunning(form.m_running) {
        form.m_running = true;
        form.show();
        // Only windows that are enabled now are disabled and remembered. One that was already
        // disabled, by an outer guard or for another reason, is therefore not enabled too early by
        // this guard.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &form && w->isEnabled() && w->isWindow()) {
                m_disabled.emplace_back(w);
                w->setEnabled(false);
            }
        form.BCancel->setText("Cancel");
        if (timer)
            form.DownloadTimer.start();
    }
    ~ShownGuard() {
        m_form.hide();
        // A window may be destroyed during the transfer; its QPointer is then null and is skipped.
        for (const QPointer<QWidget>& w : m_disabled)
            if (w)
                w->setEnabled(true);
        m_form.DownloadTimer.stop();
        m_form.m_running = m_wasRunning;
    }
    ShownGuard(const ShownGuard&) = delete;
    ShownGuard& operator=(const ShownGuard&) = delete;

private:
    TFormSysEx& m_form;
    bool m_wasRunning;
    std::vector<QPointer<QWidget>> m_disabled;
};

TFormSysEx::TFormSysEx(QWidget* parent)
    : QWidget(parent), m_engine(*this), m_files(m_engine, *this) {
    // A kind-1 open ends as a receive does: the lowest user performance loaded is selected,
    // or the panel is redrawn.
    m_files.SelectPerformance = [this](int p) {
        // The hook is looked up when the call comes, not now, because it is attached after this
        // constructor has run. Calling an empty std::function would throw, hence the test.
        if (SelectPerformance)
            SelectPerformance(p);
    };
    m_files.RefreshControlPanel = [this] {
        if (RefreshControlPanel)
            RefreshControlPanel();
    };
    setWindowTitle("FormSysEx");
    setWindowFlags(Qt::Dialog | Qt::WindowMinimizeButtonHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    LStatus = new QLabel(this);
    Gauge1 = new QProgressBar(this);
    Gauge1->setRange(0, 100);
    BCancel = new QPushButton("Cancel", this);
    LTryConnect = new QLabel(this);
    QFont font = LTryConnect->font();
    font.setPointSize(15);
    LTryConnect->setFont(font);
    LTryConnect->setAlignment(Qt::AlignCenter);
    LTryConnect->hide();
    layout->addWidget(LStatus);
    layout->addWidget(Gauge1);
    layout->addWidget(BCancel, 0, Qt::AlignHCenter);
    layout->addWidget(LTryConnect);
    connect(BCancel, &QPushButton::clicked, this, &TFormSysEx::BCancelClick);
    // The timer samples the engine's counts twice a second, so receiving a message need not touch
    // the gauge.
    DownloadTimer.setInterval(500);
    connect(&DownloadTimer, &QTimer::timeout, this, &TFormSysEx::DownloadTimerTimer);
    m_window = std::make_unique<platform::HiddenWindow>(
        [this](UINT message, WPARAM wParam, LPARAM lParam) {
            handleMessage(message, wParam, lParam);
        });
    // EditBuffer is a reference to the engine's pointer, so this sets the engine's buffer too. The
    // item lists dereference it, so it must point at an image before the editor supplies its own.
    // UserBank gets no such default and has to be set before a list is shown.
    EditBuffer = &m_ownEditBuffer;
    // The size has to be set before the move, which subtracts half of it: for 202 by 80,
    // rect().center() is (100, 39), so a screen centre of (959, 539) puts the window at (859,
    // 500).
    resize(202, 80);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

TFormSysEx::~TFormSysEx() = default;

void TFormSysEx::DownloadTimerTimer() {
    Gauge1->setValue(ProgressPercent(ReceivedCount, ExpectedCount));
}

// Only raises the engine's flag, which Cancelled refers to. The window is not hidden here; that
// happens when the engine calls TransferHidden.
void TFormSysEx::BCancelClick() {
    Cancelled = true;
    LStatus->setText("Canceling...");
    LStatus->repaint();
}

void TFormSysEx::closeEvent(QCloseEvent* event) {
    // Closing cancels the transfer; the window stays until the transfer ends.
    BCancelClick();
    event->ignore();
}

// An announcement that comes while the window is visible or a transfer is running is dropped, not
// queued, so a passive receive does not start inside another transfer.
void TFormSysEx::handleMessage(UINT message, WPARAM, LPARAM) {
    if (message != WM_RECEIVE_BULK_ALL || isVisible() || m_running)
        return;
    try {
        // The reload is posted only when the receive reports success and a main window is set.
        // PostMessage returns without waiting for the reload to be handled.
        if (ReceiveBulkAll() && MainNotifyWindow)
            PostMessage(MainNotifyWindow, WM_RELOAD_CURRENT, 0, 0);
    } catch (const std::exception& e) {
        platform::ui::messageBox(e.what(), platform::ui::Icon::Error,
                                 platform::ui::Ok | platform::ui::Help, 80);
    }
}

// Hands the engine the program's current ports. Methods that may talk to the synthesizer call this
// first, since the engine otherwise keeps the ports of the previous call, which may have been
// replaced since.
void TFormSysEx::usePorts() {
    m_engine.InPort = MidiInPort;
    m_engine.OutPort = MidiOutPort;
}

// What the engine shows and asks ------------------------------------------------------------

bool TFormSysEx::IsOnlineOrGoOnline(bool online) {
    if (online)
        return true;
    if (platform::ui::messageBox("You are not online.\r\nDo you want to go online now ?",
                                 platform::ui::Icon::Warning,
                                 platform::ui::Yes | platform::ui::No | platform::ui::Help,
                                 48) != platform::ui::Answer::Yes)
        return false;
    // GoOnline may have opened other ports than the engine holds, so they are taken over again
    // before PortsOpen is asked. With no hook attached the answer is simply whether the ports are
    // open now.
    if (GoOnline)
        GoOnline();
    usePorts();
    return m_engine.PortsOpen();
}

bool TFormSysEx::ChooseItemsToReceive() {
    Select->Clear(TSelect::Selection::Several);
    // The tag is the zero-based item number, which indexes Selected directly; only the text counts
    // from one, so tag 0 is shown as "001".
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
    // Selected is rewritten only after the dialog was confirmed, so dismissing it keeps the
    // earlier selection. Unlike in chooseItems, confirming with nothing picked still returns true.
    Selected.fill(false);
    for (int tag : Select->SelectedTags())
        Selected[static_cast<std::size_t>(tag)] = true;
    return true;
}

bool TFormSysEx::ChooseItemsToSend() {
    return chooseItems("Select the Items to send:");
}

// Shared by sending and saving, which differ only in the caption. It needs UserBank and EditBuffer
// set, as each label is built from them.
bool TFormSysEx::chooseItems(const std::string& caption) {
    auto label = [this](int item) { return cs1x::PerformanceLabel(item, *UserBank, *EditBuffer); };
    Select->Clear(TSelect::Selection::Several);
    Select->SetCaptions(caption, "");
    for (int p = 0; p < cs1x::PerformanceCount; ++p)
        Select->AddLine(threeDigits(p + 1) + ": " + label(p), p, true);
    Select->AddLine("Current: " + label(cs1x::ItemCurrent), cs1x::ItemCurrent, false);
    Select->AddLine("Utility (System-Dump)", cs1x::ItemUtility, true);
    if (!Select->Execute())
        return false;
    std::vector<int> tags = Select->SelectedTags();
    // Confirming an empty choice counts as dismissing the dialog, and Selected keeps its earlier
    // contents.
    if (tags.empty())
        return false;
    Selected.fill(false);
    for (int tag : tags)
        Selected[static_cast<std::size_t>(tag)] = true;
    return true;
}

// Each call needs a matching TransferHidden, because it is the guard's destructor that enables the
// other windows again.
void TFormSysEx::TransferShown(bool progressTimer) {
    m_shown.push_back(std::make_unique<ShownGuard>(*this, progressTimer));
}

// Ends the guard added last, so nested transfers unwind in reverse order. A call without a shown
// transfer does nothing.
void TFormSysEx::TransferHidden() {
    if (!m_shown.empty())
        m_shown.pop_back();
}

void TFormSysEx::ShowCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

void TFormSysEx::ShowStatus(const std::string& text) {
    LStatus->setText(QString::fromStdString(text));
    LStatus->repaint();
}

void TFormSysEx::ShowProgress(int percent) {
    Gauge1->setValue(percent);
}

void TFormSysEx::DownloadError() {
    platform::ui::messageBox(
        "An error occured while downloading.\r\nTry again or press help for more info.",
        platform::ui::Icon::Error, platform::ui::Ok | platform::ui::Help, 43);
}

void TFormSysEx::SendError(const std::string& message) {
    platform::ui::messageBox(message, platform::ui::Icon::Error,
                             platform::ui::Ok | platform::ui::Help, 80);
}

void TFormSysEx::ClearKeyDisplay() {
    if (MidiKeyb)
        MidiKeyb->Keyboard1().ClearIncoming();
}

// What the files show and ask --------------------------------------------------------------------

namespace {

// Save and open differ only in kind and filter. Just the chosen name is returned; `choice` is
// const, so a directory or filter picked in the dialog is not written back here.
std::optional<std::string> runFileDialog(platform::ui::FileDialogKind kind, const char* filter,
                                         const cs1x::FileView::FileChoice& choice) {
    platform::ui::FileDialogRequest request;
    request.kind = kind;
    request.title = choice.title;
    request.directory = choice.directory;
    request.fileName = choice.fileName;
    request.filter = filter;
    request.filterIndex = choice.filterIndex;
    return platform::ui::fileDialog(request);
}

} // namespace

std::optional<std::string> TFormSysEx::ChooseFileToSave(const FileChoice& choice) {
    return runFileDialog(platform::ui::FileDialogKind::Save, cs1x::SaveFilter, choice);
}

std::optional<std::string> TFormSysEx::ChooseFileToOpen(const FileChoice& choice) {
    return runFileDialog(platform::ui::FileDialogKind::Open, cs1x::OpenFilter, choice);
}

bool TFormSysEx::ChooseItemsToSave() {
    return chooseItems("Select the Items to save:");
}

// The tags are positions in `lines`, not item numbers, so the caller must index the same list with
// the result. No value means the dialog was dismissed, while an empty vector means it was
// confirmed with nothing picked.
std::optional<std::vector<std::size_t>>
TFormSysEx::ChooseFileItems(const cs1x::FileItemLines& lines, bool several) {
    Select->Clear(several ? TSelect::Selection::Several : TSelect::Selection::One);
    for (std::size_t i = 0; i < lines.size(); ++i)
        Select->AddLine(lines[i].text, static_cast<int>(i), several);
    Select->SetCaptions("The following items were found.", "Select which you want to load.");
    if (!Select->Execute())
        return std::nullopt;
    std::vector<std::size_t> chosen;
    for (int tag : Select->SelectedTags())
        chosen.push_back(static_cast<std::size_t>(tag));
    return chosen;
}

bool TFormSysEx::AskUpdate() {
    return platform::ui::messageBox("Do you want to update the CS1x ?",
                                    platform::ui::Icon::Question,
                                    platform::ui::Yes | platform::ui::No | platform::ui::Help,
                                    43) == platform::ui::Answer::Yes;
}

// Goes through the public SendItems, so a send offered after loading a file also gets the fresh
// snapshots and the bank check. Skip, because Selected is already set.
void TFormSysEx::SendSelected() {
    SendItems(SelectionDialog::Skip);
}

void TFormSysEx::ShowError(const std::string& message, int helpTopic) {
    platform::ui::messageBox(message, platform::ui::Icon::Error,
                             platform::ui::Ok | platform::ui::Help, helpTopic);
}

// Kept as a stack so that busy sections can nest: each true adds a cursor object and each false
// removes the latest. A surplus false is ignored.
void TFormSysEx::ShowBusy(bool busy) {
    if (busy)
        m_busy.push_back(std::make_unique<platform::ui::HourglassCursor>());
    else if (!m_busy.empty())
        m_busy.pop_back();
}

// Entry points ----------------------------------------------------------------------------------

bool TFormSysEx::IsOnlineOrGoOnline() {
    usePorts();
    return IsOnlineOrGoOnline(m_engine.PortsOpen());
}

bool TFormSysEx::ReceiveItems(SelectionDialog dialog, Continuation continuation) {
    usePorts();
    return m_engine.ReceiveItems(dialog, continuation);
}

bool TFormSysEx::ReceiveCurrent() {
    usePorts();
    return m_engine.ReceiveCurrent();
}

bool TFormSysEx::ReceiveUserToCurrent(int p) {
    usePorts();
    return m_engine.ReceiveUserToCurrent(p);
}

bool TFormSysEx::ReceiveUtility() {
    usePorts();
    return m_engine.ReceiveUtility();
}

bool TFormSysEx::ReceiveBulkAll() {
    usePorts();
    return m_engine.ReceiveBulkAll();
}

// Works in three stages: it wraps the SendStarting hook if fresh snapshots are wanted, sends, and
// then verifies when the whole user bank went out. An exception from the send skips the
// verification and passes to the caller.
void TFormSysEx::SendItems(SelectionDialog dialog) {
    usePorts();
    bool sent = false;
    // With no observer attached nobody would keep the snapshots, so the extra receive is left out.
    if (FreshSnapshots && m_engine.SendStarting) {
        // The hook as it was comes back however the send ends.
        std::function<void(std::span<const int>)> hook = m_engine.SendStarting;
        m_engine.SendStarting = cs1x::ReceiveFirst(m_engine, hook);
        // Restores the hook on return and on an exception alike. Otherwise the wrapper would stay
        // installed and the next send would wrap it once more. `hook` is declared earlier and so
        // is still alive when `back` is destroyed.
        struct Back {
            std::function<void(std::span<const int>)>& slot;
            std::function<void(std::span<const int>)>& hook;
            ~Back() { slot = hook; }
        } back{m_engine.SendStarting, hook};
        sent = m_engine.SendItems(dialog);
    } else {
        sent = m_engine.SendItems(dialog);
    }
    // Read after the send, because the selection dialog may have changed Selected. Only the 128
    // user slots count: the current performance and the utility do not matter, and 127 chosen
    // slots do not make a whole bank.
    const bool wholeBank =
        std::all_of(m_engine.Selected.begin(), m_engine.Selected.begin() + cs1x::PerformanceCount,
                    [](bool s) { return s; });
    // `sent` is tested as well, since a dismissed dialog can leave an earlier full selection in
    // place. UserBank is dereferenced for the text below.
    if (!sent || !wholeBank || !VerifyBankSends || !m_engine.UserBank)
        return;
    std::vector<int> everySlot(cs1x::PerformanceCount);
    std::iota(everySlot.begin(), everySlot.end(), 0);
    const cs1x::VerifyOutcome outcome = cs1x::VerifySentPerformances(m_engine, everySlot);
    // Slots put right during the verification are not reported, only those still wrong at its end.
    if (!outcome.stillWrong.empty())
        platform::ui::messageBox(cs1x::StillWrongText(outcome.stillWrong, *m_engine.UserBank),
                                 platform::ui::Icon::Warning, platform::ui::Ok);
}

// Releases the on-screen keys before the current performance is replaced and strikes them again
// afterwards if Hold was active. Without a keyboard window both steps are skipped.
void TFormSysEx::SendCurrent() {
    TKeyboard* keyboard = MidiKeyb ? &MidiKeyb->Keyboard1() : nullptr;
    if (keyboard)
        keyboard->ReleaseAll();
    usePorts();
    // Overwrites Selected, so a selection made earlier is lost. The engine is called directly,
    // without the snapshot wrapper and bank check of SendItems above.
    m_engine.SelectOnly(cs1x::ItemCurrent);
    m_engine.SendItems(SelectionDialog::Skip);
    if (keyboard && keyboard->HoldWasActive()) {
        m_engine.Wait(300);
        keyboard->Restrike();
    }
}

// Also calls the engine directly, so the FreshSnapshots and VerifyBankSends handling in SendItems
// does not apply.
void TFormSysEx::SendCurrentAsUser(int p) {
    usePorts();
    m_engine.SendCurrentAsUser(p);
}

void TFormSysEx::ReceivePresets() {
    usePorts();
    m_engine.ReceivePresets();
}

// Needs no ports, as the bytes are already at hand.
void TFormSysEx::StoreMessage(std::span<const BYTE> message) {
    m_engine.StoreMessage(message);
}

bool TFormSysEx::SaveItems(bool saveAs, bool noDialog, int kind) {
    return m_files.SaveItems(saveAs, noDialog, kind);
}

// Takes the ports although it reads a file, because loading can end in an offer to send the items.
bool TFormSysEx::OpenItems(int kind, const std::string& name) {
    usePorts();
    return m_files.OpenItems(kind, name);
}

// The caller owns the returned file and must keep it alive through ListFileItems and
// LoadFileItems, which only borrow it.
std::unique_ptr<TSMF> TFormSysEx::OpenSmfFile(int kind, const std::string& name) {
    return m_files.OpenSmfFile(kind, name);
}

void TFormSysEx::ListFileItems(TSMF& smf, int kind, cs1x::FileItemLines& lines) {
    m_files.ListFileItems(smf, kind, lines);
}

// Selected must be filled before this call, as it decides which items are taken from the file; the
// ports are for the send offered afterwards.
void TFormSysEx::LoadFileItems(TSMF& smf, int kind) {
    usePorts();
    m_files.LoadFileItems(smf, kind);
}
