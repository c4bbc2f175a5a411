/*
 * Receives chosen user performances into a bank other than the engine's own, compares them with
 * what was sent and sends the differing ones again. Each receive borrows the one DumpTransfer: its
 * bank pointer, selection, switches and panel hooks are swapped for the call and put back by a
 * guard's destructor. The verify loop relies on this, because its resends must read from the
 * original bank again. Slots are zero-based throughout and become one-based only in the text for
 * the user.
 */
#include "cs1x/transfer/WriteVerify.h"

#include "cs1x/PerformanceData.h"
#include "cs1x/transfer/DumpTransfer.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

namespace cs1x {
namespace {

// Compares `size` data bytes after the header, so the checksum behind them stays out. Both spans
// must hold at least header plus `size` bytes.
bool sameData(std::span<const BYTE> a, std::span<const BYTE> b, std::size_t size) {
    return std::equal(a.begin() + BlockHeaderSize, a.begin() + BlockHeaderSize + size,
                      b.begin() + BlockHeaderSize);
}

// Puts back what a receive aside changes in the engine, however it ends. The panel is not
// told of it: the program's own stores do not change.
class ReceiveState {
public:
    explicit ReceiveState(DumpTransfer& e)
        : m_e(e), m_bank(e.UserBank), m_selected(e.Selected), m_acceptCurrent(e.AcceptCurrent),
          m_acceptUser(e.AcceptUser), m_acceptUtility(e.AcceptUtility),
          m_userToCurrent(e.UserToCurrent), m_keepNumbers(e.KeepNumbers),
          m_targetSlot(e.TargetSlot), m_selectPerformance(std::move(e.SelectPerformance)),
          m_refresh(std::move(e.RefreshControlPanel)) {
        // A moved-from std::function has no specified state, so the hooks are emptied explicitly.
        e.SelectPerformance = nullptr;
        e.RefreshControlPanel = nullptr;
    }
    ~ReceiveState() {
        m_e.UserBank = m_bank;
        m_e.Selected = m_selected;
        m_e.AcceptCurrent = m_acceptCurrent;
        m_e.AcceptUser = m_acceptUser;
        m_e.AcceptUtility = m_acceptUtility;
        m_e.UserToCurrent = m_userToCurrent;
        m_e.KeepNumbers = m_keepNumbers;
        m_e.TargetSlot = m_targetSlot;
        m_e.SelectPerformance = std::move(m_selectPerformance);
        m_e.RefreshControlPanel = std::move(m_refresh);
    }
    // A copy would put the hooks back a second time, so copying is ruled out.
    ReceiveState(const ReceiveState&) = delete;
    ReceiveState& operator=(const ReceiveState&) = delete;

private:
    DumpTransfer& m_e;
    TBank* m_bank;
    std::array<bool, ItemCount> m_selected;
    bool m_acceptCurrent, m_acceptUser, m_acceptUtility, m_userToCurrent, m_keepNumbers;
    BYTE m_targetSlot;
    std::function<void(int)> m_selectPerformance;
    std::function<void()> m_refresh;
};

// The resends of a verify keep no overwrite of their own: the hook is off meanwhile.
class NoSendHook {
public:
    // With the hook left on, a resend would trigger whatever it does, such as the extra receive of
    // ReceiveFirst.
    explicit NoSendHook(DumpTransfer& e) : m_e(e), m_hook(std::move(e.SendStarting)) {
        e.SendStarting = nullptr;
    }
    ~NoSendHook() { m_e.SendStarting = std::move(m_hook); }
    NoSendHook(const NoSendHook&) = delete;
    NoSendHook& operator=(const NoSendHook&) = delete;

private:
    DumpTransfer& m_e;
    std::function<void(std::span<const int>)> m_hook;
};

// Clears the other items too, the current performance and utility included. The slots are used as
// indices unchecked, so callers filter them first.
void select(DumpTransfer& e, const std::vector<int>& slots) {
    e.Selected.fill(false);
    for (int p : slots)
        e.Selected[static_cast<std::size_t>(p)] = true;
}

} // namespace

std::vector<int> DifferingBlocks(const TPerformanceImage& a, const TPerformanceImage& b) {
    std::vector<int> blocks;
    if (!sameData(a.Common, b.Common, CommonDataSize))
        blocks.push_back(0);
    if (!sameData(a.Effect, b.Effect, UserEffectDataSize))
        blocks.push_back(1);
    if (!sameData(a.Controller, b.Controller, ControllerDataSize))
        blocks.push_back(2);
    // Layers 1..4 become 3..6: a difference in the effect and in layer 2 gives {1, 4}.
    for (int layer = 1; layer <= LayerCount; ++layer)
        if (!sameData(a.layer(layer), b.layer(layer), LayerDataSize))
            blocks.push_back(2 + layer);
    return blocks;
}

bool ReceiveSlotsAside(DumpTransfer& engine, std::span<const int> slots, TBank& into,
                       std::array<bool, ItemCount>& complete) {
    complete.fill(false);
    std::vector<int> wanted;
    for (int p : slots)
        if (p >= 0 && p < PerformanceCount)
            wanted.push_back(p);
    // Returns before the engine is touched, with `complete` all false.
    if (wanted.empty())
        return false;
    ReceiveState state(engine);
    engine.UserBank = &into;
    select(engine, wanted);
    engine.AcceptUser = engine.KeepNumbers = true;
    engine.AcceptCurrent = engine.AcceptUtility = engine.UserToCurrent = false;
    engine.TargetSlot = 0;
    const bool received = engine.ReceiveItems(DumpTransfer::SelectionDialog::Skip);
    // After a failed receive `complete` stays all false, so the verify counts every slot as wrong.
    if (received)
        for (int p : wanted)
            complete[static_cast<std::size_t>(p)] = engine.Complete[static_cast<std::size_t>(p)];
    return received;
}

std::function<void(std::span<const int>)>
ReceiveFirst(DumpTransfer& engine, std::function<void(std::span<const int>)> then) {
    // The hook holds the engine by reference, so the engine must outlive it. The scratch bank is
    // dropped on return, and `then` runs even when the receive failed.
    return [&engine, then = std::move(then)](std::span<const int> items) {
        auto scratch = std::make_unique<TBank>(*engine.UserBank);
        std::array<bool, ItemCount> complete{};
        ReceiveSlotsAside(engine, items, *scratch, complete);
        if (then)
            then(items);
    };
}

VerifyOutcome VerifySentPerformances(DumpTransfer& engine, std::span<const int> slots,
                                     int attempts) {
    VerifyOutcome outcome;
    if (!engine.UserBank)
        return outcome;
    NoSendHook noHook(engine);
    const auto selectedBefore = engine.Selected;
    // Stays bound to the original bank while a receive points UserBank at the scratch one.
    const TBank& sent = *engine.UserBank;
    std::vector<int> pending;
    for (int p : slots)
        if (p >= 0 && p < PerformanceCount)
            pending.push_back(p);
    for (int round = 0; !pending.empty(); ++round) {
        // The scratch bank starts as a copy of what was sent, but only whole arrivals count.
        auto back = std::make_unique<TBank>(sent);
        std::array<bool, ItemCount> complete{};
        ReceiveSlotsAside(engine, pending, *back, complete);
        std::vector<int> wrong;
        for (int p : pending) {
            // A slot that never arrived still equals `sent` in the scratch copy, so `complete` has
            // to be checked as well.
            const auto i = static_cast<std::size_t>(p);
            if (!complete[i] || !DifferingBlocks((*back)[i], sent[i]).empty())
                wrong.push_back(p);
        }
        // The last round only checks: with attempts = 3, rounds 0..3 make up to four receives and
        // three resends.
        if (wrong.empty() || engine.Cancelled || round == attempts) {
            outcome.stillWrong = std::move(wrong);
            break;
        }
        select(engine, wrong);
        engine.SendItems(DumpTransfer::SelectionDialog::Skip);
        // Must come before the move below empties `wrong`. A slot that fails twice is listed
        // twice.
        outcome.resent.insert(outcome.resent.end(), wrong.begin(), wrong.end());
        pending = std::move(wrong);
    }
    // The resends changed the selection outside the receive's guard, so it is put back here.
    engine.Selected = selectedBefore;
    return outcome;
}

// Slot 0 is shown as 1. Each slot must be a valid index into `bank`.
std::string StillWrongText(std::span<const int> slots, const TBank& bank) {
    std::string text = "These performances did not arrive correctly at the CS1x, even after "
                       "sending them again:";
    for (int p : slots)
        text += "\n" + std::to_string(p + 1) + " " +
                PerformanceLabel(p, bank, bank[static_cast<std::size_t>(p)]);
    return text;
}

} // namespace cs1x
