#pragma once
// The bank compiler's new bank without a window: up to 128 performances held as SysEx events of
// one track of a MIDI-file object, and the rules for inserting, moving, deleting, sorting and
// renaming its entries. Each performance is seven events in the track (common, effect,
// controller, layers 1..4), each holding the block's 9 header bytes and its data bytes in the
// user-performance form; an entry of the list carries its common-block event. The window shows
// the entries, copies the user's selection in before a rule runs and shows the entries, their
// selection and the status text afterwards.

#include "cs1x/PerformanceBlocks.h"
#include "cs1x/TPerformanceImage.h"
#include "smf/TTrackEvent.h"

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TSMF;
class TTrack;

namespace banktools {

// The blocks of a performance by kind, as the bank keeps them.
using cs1x::BlockDataSize;
using cs1x::BlockImage;
using cs1x::BlockKinds;
using cs1x::BlocksOf;
using cs1x::PerformanceBlocks;

// The block image (header and data) of kind 2..7 belonging to the performance whose
// common-block event is given.
using BlockLocator = std::function<std::span<const BYTE>(PTrackEvent common, int kind)>;
// Copies block `kind` of the performance whose common-block event is given into `target`.
using BlockCopier =
    std::function<void(PTrackEvent common, int kind, cs1x::TPerformanceImage& target)>;

struct NewBankEntry {
    std::string text;
    PTrackEvent event = nullptr; // the common-block event
    bool selected = false;
};

class NewBank {
public:
    static constexpr int Capacity = 128;

    // An empty bank: a format-0 object of division 120 with one empty track.
    NewBank();
    ~NewBank();
    NewBank(const NewBank&) = delete;
    NewBank& operator=(const NewBank&) = delete;

    TSMF& NewBankSMF() { return *m_smf; }
    TTrack& NewBankTrack() { return *m_track; }

    int Count() const { return static_cast<int>(m_entries.size()); }
    bool Full() const { return Count() >= Capacity; }
    const std::vector<NewBankEntry>& Entries() const { return m_entries; }
    const NewBankEntry& Entry(int i) const { return m_entries.at(std::size_t(i)); }

    // Selection of the entries (the window copies the list's selection in).
    void SetSelected(int i, bool on) { m_entries.at(std::size_t(i)).selected = on; }
    void SelectAll(bool on);
    int SelectedCount() const;
    // First and last selected entry; -1 when none is selected.
    int FirstSelected() const;
    int LastSelected() const;

    // The status line of the window; rules set it to their messages.
    std::string State;
    // Entries to be selected after the current change.
    std::array<bool, Capacity> Marks{};

    // Status emptied, all marks cleared.
    void BeginChange();
    // Entries first..last get position + 1 in three digits, ": " and their label built anew
    // from the common block (rebuild) or their text from its sixth character on; then exactly
    // the marked entries are selected. first > last or a bound of -1 only reapplies the marks.
    void Renumber(int first, int last, bool rebuild);
    // Renumber of every entry.
    void RenumberAll(bool rebuild) { Renumber(0, Count() - 1, rebuild); }

    // Appends the seven events of the performance to the track, addressed as user performance
    // p, and inserts its entry at p (text: five blanks and its label). Does not check the
    // capacity; the callers do.
    void AddBlocks(const PerformanceBlocks& blocks, int p);

    // Inserts the performances of the given source lines (each line's common-block event,
    // nullptr for a line without one, skipped) at `position`; `locate` gives their other
    // blocks. Wrapped: begins and ends the change itself. Stops at 128 entries with "Could not
    // insert performances: Bank is full".
    void InsertFromList(std::span<const PTrackEvent> lines, int position, bool wrap,
                        const BlockLocator& locate);
    // Inserts whole performances (each its seven blocks) at `position` by the same rules.
    void InsertPerformances(std::span<const PerformanceBlocks> performances, int position,
                            bool wrap);
    // The position the next file dropped at `dropPosition` is inserted at: past the entries
    // marked from there on.
    int PastMarked(int dropPosition) const;

    // Moves the selected entries by delta (limited to the bank); needs a coherent selection,
    // otherwise "You have to select a coherent range of PFMs.".
    void MoveSelection(int delta);
    // Deletes the selected entries; the entry that moves to the first deleted position is
    // selected. An emptied bank gets a new empty object and track.
    void DeleteSelected();
    // Every entry deleted.
    void Clear();
    // Sorted by label (category abbreviation, then name) or by the 8 name characters, without
    // regard to case; nothing selected afterwards. Only with at least two entries.
    void SortCategory();
    void SortName();

    // The 128 slots of a user bank become the new bank ("Take from Control Panel").
    void TakeFromBank(const cs1x::TBank& bank);
    // The current performance appended, selected ("Add Current PFM"); false with "Add Current
    // PFM failed: New Bank is full." when the bank is full.
    bool AddCurrent(const cs1x::TPerformanceImage& current);

    // The 8 name characters of entry i.
    std::string NameOf(int i) const;
    // New name of entry i: bit 7 of each character cleared, padded with blanks, the first 8
    // taken; the entry's text is rebuilt.
    void Rename(int i, std::string_view name);

    // Entries 0..n-1 go into slots 0..n-1 of `bank` (copied by `copy`); with `initRest`, the
    // slots behind become default performances.
    void CopyInto(cs1x::TBank& bank, const BlockCopier& copy, bool initRest) const;

private:
    void newStorage();
    // The insertion of InsertFromList and InsertPerformances: `blocksOf` gives the blocks of
    // source i, false for a source without a performance (skipped).
    void insertEach(std::size_t count, int position, bool wrap,
                    const std::function<bool(std::size_t, PerformanceBlocks&)>& blocksOf);
    void moveEntry(int from, int to);
    void sortBy(const std::function<std::string(const NewBankEntry&)>& key);

    std::unique_ptr<TSMF> m_smf;
    TTrack* m_track = nullptr;
    std::vector<NewBankEntry> m_entries;
};

// MIME type of performances dragged into the new bank from another window (the Library): each
// performance its seven blocks, header and data in the user form, end to end.
inline constexpr const char* PerformanceDragFormat = "application/x-lorimbel-performances";
// The bytes of one dragged performance.
std::size_t DraggedPerformanceSize();
std::vector<BYTE> PerformanceDragBytes(std::span<const cs1x::TPerformanceImage> performances);
// The performances of dragged bytes (views into `bytes`); none unless they are whole
// performances of 7-bit bytes (each block's start byte aside).
std::vector<PerformanceBlocks> DraggedPerformances(std::span<const BYTE> bytes);

// Three-digit position text with leading zeros.
std::string EntryNumber(int position);

} // namespace banktools
