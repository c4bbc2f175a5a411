// The core's transfers and files: every one runs as an operation on the program's ports as
// they are now.

#include "core/Core.h"

#include "core/CoreViews.h"

#include "cs1x/transfer/WriteVerify.h"
#include "midi/TMidiOutput.h"
#include "smf/TSMF.h"

#include <algorithm>
#include <numeric>

namespace core {

using SelectionDialog = cs1x::DumpTransfer::SelectionDialog;

bool Core::IsOnlineOrGoOnline() {
    usePorts();
    return m_views->IsOnlineOrGoOnline(m_transfer.PortsOpen());
}

bool Core::ReceiveItems(const ItemSet& items, const ReceiveSwitches& switches) {
    Operation op(*this);
    usePorts();
    m_transfer.Selected = items.Flags();
    m_transfer.SetSwitches(switches.acceptCurrent, switches.acceptUser, switches.acceptUtility,
                           switches.userToCurrent, switches.keepNumbers);
    m_transfer.TargetSlot = switches.targetSlot;
    return m_transfer.ReceiveItems(SelectionDialog::Skip);
}

bool Core::ReceiveChosenItems() {
    Operation op(*this);
    usePorts();
    return m_transfer.ReceiveItems(SelectionDialog::Show);
}

bool Core::ReceiveCurrent() {
    Operation op(*this);
    usePorts();
    return m_transfer.ReceiveCurrent();
}

bool Core::ReceiveUserToCurrent(int p) {
    Operation op(*this);
    usePorts();
    return m_transfer.ReceiveUserToCurrent(p);
}

bool Core::ReceiveUtility() {
    Operation op(*this);
    usePorts();
    return m_transfer.ReceiveUtility();
}

bool Core::ReceiveBulkAll() {
    Operation op(*this);
    usePorts();
    const bool stored = m_transfer.ReceiveBulkAll();
    if (stored)
        emit editBufferReloadWanted();
    return stored;
}

bool Core::sendWithChecks(SelectionDialog dialog) {
    usePorts();
    bool sent = false;
    if (FreshSnapshots && m_transfer.SendStarting) {
        // The hook as it was comes back however the send ends.
        std::function<void(std::span<const int>)> hook = m_transfer.SendStarting;
        m_transfer.SendStarting = cs1x::ReceiveFirst(m_transfer, hook);
        struct Back {
            std::function<void(std::span<const int>)>& slot;
            std::function<void(std::span<const int>)>& hook;
            ~Back() { slot = hook; }
        } back{m_transfer.SendStarting, hook};
        sent = m_transfer.SendItems(dialog);
    } else {
        sent = m_transfer.SendItems(dialog);
    }
    const bool wholeBank =
        std::all_of(m_transfer.Selected.begin(),
                    m_transfer.Selected.begin() + cs1x::PerformanceCount, [](bool s) { return s; });
    if (!sent || !wholeBank || !VerifyBankSends)
        return sent;
    std::vector<int> everySlot(cs1x::PerformanceCount);
    std::iota(everySlot.begin(), everySlot.end(), 0);
    const cs1x::VerifyOutcome outcome = cs1x::VerifySentPerformances(m_transfer, everySlot);
    if (!outcome.stillWrong.empty())
        m_views->ShowStillWrong(cs1x::StillWrongText(outcome.stillWrong, UserBank()));
    return sent;
}

bool Core::SendItems(const ItemSet& items) {
    Operation op(*this);
    m_transfer.Selected = items.Flags();
    return sendWithChecks(SelectionDialog::Skip);
}

bool Core::SendChosenItems() {
    Operation op(*this);
    return sendWithChecks(SelectionDialog::Show);
}

void Core::SendCurrent() {
    Operation op(*this);
    emit currentSendStarting();
    usePorts();
    m_transfer.SelectOnly(cs1x::ItemCurrent);
    m_transfer.SendItems(SelectionDialog::Skip);
    emit currentSendEnded();
}

void Core::SendAsCurrent(const cs1x::TPerformanceImage& performance) {
    // The send takes the edit buffer from the stores: a copy stands in for it meanwhile.
    cs1x::TPerformanceImage copy = performance;
    struct Restore {
        cs1x::TPerformanceImage*& slot;
        cs1x::TPerformanceImage* before;
        ~Restore() { slot = before; }
    } restore{m_transfer.EditBuffer, m_transfer.EditBuffer};
    m_transfer.EditBuffer = &copy;
    SendCurrent();
}

void Core::SendCurrentAsUser(int p) {
    Operation op(*this);
    usePorts();
    m_transfer.SendCurrentAsUser(p);
}

void Core::ReceivePresets() {
    Operation op(*this);
    usePorts();
    m_transfer.ReceivePresets();
}

bool Core::SaveItems(const ItemSet& items, bool saveAs, int kind) {
    Operation op(*this);
    m_transfer.Selected = items.Flags();
    return m_files.SaveItems(saveAs, true, kind);
}

bool Core::SaveChosenItems(bool saveAs, int kind) {
    Operation op(*this);
    return m_files.SaveItems(saveAs, false, kind);
}

bool Core::OpenItems(int kind, const std::string& name) {
    Operation op(*this);
    usePorts();
    return m_files.OpenItems(kind, name);
}

std::unique_ptr<TSMF> Core::OpenSmfFile(int kind, const std::string& name) {
    Operation op(*this);
    return m_files.OpenSmfFile(kind, name);
}

void Core::ListFileItems(TSMF& smf, int kind, cs1x::FileItemLines& lines) {
    m_files.ListFileItems(smf, kind, lines);
}

} // namespace core
