#include "cs1x/banks/NewBank.h"

#include "cs1x/BulkDump.h"
#include "cs1x/PerformanceData.h"
#include "cs1x/SysExConstants.h"
#include "smf/TSMF.h"
#include "smf/TTrack.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace banktools {

namespace {

// Address byte positions in a block's header.
constexpr std::size_t addressHigh = 6;
constexpr std::size_t addressMid = 7;

// The text of an entry from its sixth character on (the five-character number prefix cut).
std::string withoutNumber(const std::string& text) {
    return text.size() > 5 ? text.substr(5) : std::string();
}

std::string labelOf(PTrackEvent common) {
    if (!common || common->Length < cs1x::BlockHeaderSize)
        return cs1x::BlockLabel({});
    const std::size_t size =
        std::min<std::size_t>(common->Length - cs1x::BlockHeaderSize, cs1x::CommonDataSize);
    return cs1x::BlockLabel({common->DataPtr + cs1x::BlockHeaderSize, size});
}

bool lessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

std::string EntryNumber(int position) {
    std::string digits = std::to_string(position);
    return std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
}

std::size_t DraggedPerformanceSize() {
    std::size_t size = 0;
    for (int kind = 1; kind <= BlockKinds; ++kind)
        size += cs1x::BlockHeaderSize + BlockDataSize(kind);
    return size;
}

std::vector<BYTE> PerformanceDragBytes(std::span<const cs1x::TPerformanceImage> performances) {
    std::vector<BYTE> bytes;
    bytes.reserve(performances.size() * DraggedPerformanceSize());
    for (const cs1x::TPerformanceImage& performance : performances) {
        // Each block as a user performance's bulk dump (a performance kept without its headers
        // gets them here): the new bank tells the blocks apart by their addresses.
        cs1x::TPerformanceImage image = performance;
        for (int kind = 1; kind <= BlockKinds; ++kind) {
            const int layer = kind >= 4 ? kind - 3 : 0;
            const BYTE low = kind == 2   ? BYTE(cs1x::LowEffect)
                             : kind == 3 ? BYTE(cs1x::LowController)
                                         : BYTE(cs1x::LowCommon);
            const std::span<BYTE> block = BlockImage(image, kind);
            cs1x::BuildBulkDump(BYTE(cs1x::AddressUser), layer, low, 0, block);
            // In the user form's size: the current effect block is longer.
            const std::size_t size = cs1x::BlockHeaderSize + BlockDataSize(kind);
            const std::size_t taken = std::min(size, block.size());
            bytes.insert(bytes.end(), block.begin(), block.begin() + std::ptrdiff_t(taken));
            bytes.insert(bytes.end(), size - taken, BYTE(0));
        }
    }
    return bytes;
}

std::vector<PerformanceBlocks> DraggedPerformances(std::span<const BYTE> bytes) {
    const std::size_t each = DraggedPerformanceSize();
    std::vector<PerformanceBlocks> performances;
    // Bytes from another program or a broken drag: anything but whole performances of 7-bit
    // bytes behind each block's start byte is refused, so nothing sent later breaks a message.
    if (bytes.empty() || bytes.size() % each != 0)
        return performances;
    for (std::size_t at = 0; at < bytes.size(); at += each) {
        PerformanceBlocks blocks;
        std::size_t offset = at;
        for (int kind = 1; kind <= BlockKinds; ++kind) {
            const std::size_t size = cs1x::BlockHeaderSize + BlockDataSize(kind);
            const std::span<const BYTE> block = bytes.subspan(offset, size);
            if (std::any_of(block.begin() + 1, block.end(), [](BYTE b) { return b >= 0x80; }))
                return {};
            blocks[std::size_t(kind - 1)] = block;
            offset += size;
        }
        performances.push_back(blocks);
    }
    return performances;
}

NewBank::NewBank() {
    newStorage();
}

NewBank::~NewBank() = default;

void NewBank::newStorage() {
    auto smf = std::make_unique<TSMF>(0, 120);
    auto track = std::make_unique<TTrack>();
    TTrack* held = track.get();
    if (!smf->AddTrack(std::move(track)))
        throw std::runtime_error("The new bank has no track.");
    m_smf = std::move(smf);
    m_track = held;
}

void NewBank::SelectAll(bool on) {
    for (NewBankEntry& entry : m_entries)
        entry.selected = on;
}

int NewBank::SelectedCount() const {
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [](const NewBankEntry& e) { return e.selected; }));
}

int NewBank::FirstSelected() const {
    for (int i = 0; i < Count(); ++i)
        if (m_entries[std::size_t(i)].selected)
            return i;
    return -1;
}

int NewBank::LastSelected() const {
    for (int i = Count() - 1; i >= 0; --i)
        if (m_entries[std::size_t(i)].selected)
            return i;
    return -1;
}

void NewBank::BeginChange() {
    State.clear();
    Marks.fill(false);
}

void NewBank::Renumber(int first, int last, bool rebuild) {
    if (first >= 0 && last >= 0 && first <= last) {
        last = std::min(last, Count() - 1);
        for (int i = first; i <= last; ++i) {
            NewBankEntry& entry = m_entries[std::size_t(i)];
            entry.text = EntryNumber(i + 1) + ": " +
                         (rebuild ? labelOf(entry.event) : withoutNumber(entry.text));
        }
    }
    for (int i = 0; i < Count(); ++i)
        m_entries[std::size_t(i)].selected = i < Capacity && Marks[std::size_t(i)];
}

void NewBank::AddBlocks(const PerformanceBlocks& blocks, int p) {
    p = std::clamp(p, 0, Count());
    PTrackEvent common = nullptr;
    for (int kind = 1; kind <= BlockKinds; ++kind) {
        const std::span<const BYTE> source = blocks[std::size_t(kind - 1)];
        const std::size_t size = cs1x::BlockHeaderSize + BlockDataSize(kind);
        std::vector<BYTE> bytes(size, 0);
        std::copy_n(source.begin(), std::min(size, source.size()), bytes.begin());
        bytes[0] = cs1x::SysExStart;
        // Layers are addressed 7L pp, the common blocks 70 pp; the low byte stays the source's.
        bytes[addressHigh] = BYTE(cs1x::AddressUser | (kind >= 4 ? kind - 3 : 0));
        bytes[addressMid] = BYTE(p);
        PTrackEvent event = m_track->AddSysEx(0, bytes.data(), std::uint32_t(bytes.size()));
        if (!event)
            throw std::runtime_error("The new bank could not take the performance.");
        if (kind == 1)
            common = event;
    }
    m_entries.insert(m_entries.begin() + p, NewBankEntry{"     " + labelOf(common), common, false});
}

void NewBank::InsertFromList(std::span<const PTrackEvent> lines, int position, bool wrap,
                             const BlockLocator& locate) {
    insertEach(lines.size(), position, wrap, [&](std::size_t i, PerformanceBlocks& blocks) {
        const PTrackEvent line = lines[i];
        if (!line)
            return false;
        blocks[0] = {line->DataPtr, line->Length};
        for (int kind = 2; kind <= BlockKinds; ++kind)
            blocks[std::size_t(kind - 1)] = locate(line, kind);
        return true;
    });
}

void NewBank::InsertPerformances(std::span<const PerformanceBlocks> performances, int position,
                                 bool wrap) {
    insertEach(performances.size(), position, wrap, [&](std::size_t i, PerformanceBlocks& blocks) {
        blocks = performances[i];
        return true;
    });
}

void NewBank::insertEach(std::size_t count, int position, bool wrap,
                         const std::function<bool(std::size_t, PerformanceBlocks&)>& blocksOf) {
    if (count == 0)
        return;
    if (Full()) {
        State = "Could not insert performances: Bank is full";
        return;
    }
    position = std::clamp(position, 0, Count());
    const int start = position;
    if (wrap)
        BeginChange();
    SelectAll(false);
    try {
        for (std::size_t i = 0; i < count; ++i) {
            if (Full()) {
                State = "Could not insert performances: Bank is full";
                break;
            }
            PerformanceBlocks blocks;
            if (!blocksOf(i, blocks))
                continue;
            AddBlocks(blocks, position);
            Marks[std::size_t(position)] = true;
            ++position;
        }
    } catch (...) {
        if (wrap)
            Renumber(start, Count() - 1, false);
        throw;
    }
    if (wrap)
        Renumber(start, Count() - 1, false);
}

int NewBank::PastMarked(int dropPosition) const {
    int j = std::clamp(dropPosition, 0, Count());
    while (j < Count() && j < Capacity && Marks[std::size_t(j)])
        ++j;
    return j;
}

void NewBank::moveEntry(int from, int to) {
    NewBankEntry entry = std::move(m_entries[std::size_t(from)]);
    m_entries.erase(m_entries.begin() + from);
    m_entries.insert(m_entries.begin() + to, std::move(entry));
}

void NewBank::MoveSelection(int delta) {
    const int first = FirstSelected();
    if (first < 0)
        return;
    const int last = LastSelected();
    const int n = last - first + 1;
    delta = std::clamp(delta, -first, Count() - first - n);
    if (delta == 0)
        return;
    for (int i = first; i <= last; ++i)
        if (!m_entries[std::size_t(i)].selected) {
            State = "You have to select a coherent range of PFMs.";
            return;
        }
    BeginChange();
    SelectAll(false);
    try {
        if (delta < 0) {
            for (int k = 0; k < n; ++k) {
                moveEntry(first + n - 1, first + delta);
                Marks[std::size_t(first + delta + k)] = true;
            }
        } else {
            for (int i = last; i >= first; --i) {
                moveEntry(i, i + delta);
                Marks[std::size_t(i + delta)] = true;
            }
        }
    } catch (...) {
        Renumber(std::min(first + delta, first), std::max(first + delta + n - 1, first + n - 1),
                 false);
        throw;
    }
    Renumber(std::min(first + delta, first), std::max(first + delta + n - 1, first + n - 1), false);
}

void NewBank::DeleteSelected() {
    const int first = FirstSelected();
    if (first < 0)
        return;
    BeginChange();
    Marks[std::size_t(first)] = true;
    // The events of deleted entries stay in the track until the bank is emptied.
    std::erase_if(m_entries, [](const NewBankEntry& e) { return e.selected; });
    Renumber(first, Count() - 1, false);
    if (m_entries.empty())
        newStorage();
}

void NewBank::Clear() {
    SelectAll(true);
    DeleteSelected();
}

void NewBank::sortBy(const std::function<std::string(const NewBankEntry&)>& key) {
    for (NewBankEntry& entry : m_entries)
        entry.text = key(entry);
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const NewBankEntry& a, const NewBankEntry& b) {
                         return lessIgnoringCase(a.text, b.text);
                     });
}

void NewBank::SortCategory() {
    if (Count() < 2)
        return;
    BeginChange();
    sortBy([](const NewBankEntry& e) { return "     " + labelOf(e.event); });
    RenumberAll(false);
}

void NewBank::SortName() {
    if (Count() < 2)
        return;
    BeginChange();
    sortBy([](const NewBankEntry& e) { return e.text.size() > 8 ? e.text.substr(8) : ""; });
    RenumberAll(true);
}

void NewBank::TakeFromBank(const cs1x::TBank& bank) {
    Clear();
    BeginChange();
    for (int p = 0; p < cs1x::PerformanceCount; ++p)
        AddBlocks(BlocksOf(bank[std::size_t(p)]), p);
    RenumberAll(false);
}

bool NewBank::AddCurrent(const cs1x::TPerformanceImage& current) {
    if (Full()) {
        State = "Add Current PFM failed: New Bank is full.";
        return false;
    }
    BeginChange();
    // The effect block keeps its first 21 data bytes (AddBlocks copies the user form's size).
    const int p = Count();
    AddBlocks(BlocksOf(current), p);
    Marks[std::size_t(p)] = true;
    Renumber(p, p, false);
    return true;
}

std::string NewBank::NameOf(int i) const {
    const PTrackEvent common = Entry(i).event;
    std::string name(cs1x::NameLength, ' ');
    if (common && common->Length >= cs1x::BlockHeaderSize + cs1x::NameLength)
        for (std::size_t k = 0; k < cs1x::NameLength; ++k)
            name[k] = char(common->DataPtr[cs1x::BlockHeaderSize + k]);
    return name;
}

void NewBank::Rename(int i, std::string_view name) {
    NewBankEntry& entry = m_entries.at(std::size_t(i));
    if (!entry.event || entry.event->Length < cs1x::BlockHeaderSize + cs1x::NameLength)
        return;
    for (std::size_t k = 0; k < cs1x::NameLength; ++k) {
        const char c = k < name.size() ? name[k] : ' ';
        entry.event->DataPtr[cs1x::BlockHeaderSize + k] = BYTE(static_cast<BYTE>(c) & 0x7F);
    }
    entry.text = EntryNumber(i + 1) + ": " + labelOf(entry.event);
}

void NewBank::CopyInto(cs1x::TBank& bank, const BlockCopier& copy, bool initRest) const {
    const int n = std::min(Count(), cs1x::PerformanceCount);
    for (int p = 0; p < n; ++p)
        for (int kind = 1; kind <= BlockKinds; ++kind)
            copy(Entry(p).event, kind, bank[std::size_t(p)]);
    if (initRest)
        for (int p = n; p < cs1x::PerformanceCount; ++p)
            cs1x::InitBankSlot(bank, p);
}

} // namespace banktools
