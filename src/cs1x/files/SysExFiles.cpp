// Saving, listing, loading and reading blocks out of SysEx files and MIDI files of CS1x dumps.

#include "cs1x/files/SysExFiles.h"

#include "cs1x/BulkDump.h"
#include "cs1x/DefaultImages.h"
#include "cs1x/DumpCheck.h"
#include "cs1x/ECs1xError.h"
#include "cs1x/PerformanceData.h"
#include "cs1x/files/ReplacingFile.h"
#include "cs1x/store/DumpStore.h"
#include "smf/ESMF.h"
#include "smf/EventMask.h"
#include "smf/StatusText.h"
#include "smf/TSMF.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace cs1x {

// Both lists name their kinds in the same order, because one remembered FilterIndex is handed to
// the save and the open dialog alike.
const char* const SaveFilter = "Sys Ex (*.syx);;Midi (*.mid);;All Files (*.*)";
const char* const OpenFilter = "SysEx (*.syx);;Midi (*.mid);;All Files (*.*)";

namespace {

// The file dialog only takes this much of a remembered name.
constexpr std::size_t DialogNameLength = 79;
// Second argument of ShowError: this one goes with a file that has nothing to list, the next one
// with the other failures of saving and opening.
constexpr int HelpFileItems = 41;
constexpr int HelpFileError = 80;
// With 120 ticks to a quarter and 120 quarters a minute, a quarter lasts 500 ms and a tick about
// 4.17 ms, which is the finest spacing a saved file can express.
constexpr std::uint16_t TicksPerQuarter = 120;
constexpr double FileTempoBpm = 120.0;
// Above this MidiFileSpeed the dumps of a saved MIDI file are not spaced.
constexpr int UnspacedSpeed = 250;

// Data sizes CopyBlockFromSMF takes for block kinds 1..8.
constexpr std::array<std::size_t, 9> KindDataSize = {0,
                                                     CommonDataSize,
                                                     UserEffectDataSize,
                                                     ControllerDataSize,
                                                     LayerDataSize,
                                                     LayerDataSize,
                                                     LayerDataSize,
                                                     LayerDataSize,
                                                     UtilityDataSize};

std::string threeDigits(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", n);
    return text;
}

// Index of the remembered file of a kind; the bank compiler shares the main window's.
std::size_t memoryOf(int kind) {
    // Files with everything and bank compiler files share entry 0, so choosing one changes the
    // name, folder and filter the other starts from.
    return kind == FileKindPerformance ? 1 : kind == FileKindUtility ? 2 : 0;
}

// Gives an empty span for channel events, meta events (FF) and events without data, so callers
// need no more than a size check. The span views the event's data and must not outlive it.
std::span<const BYTE> eventBytes(const TTrackEvent* event) {
    if (!event || !event->DataPtr || event->Status < 0xF0 || event->Status == 0xFF)
        return {};
    return {event->DataPtr, event->Length};
}

// A message that begins as a bulk dump of the CS1x (F0 43 0n 4B and its header) and that the
// check does not take whole: a damaged dump (its checksum, byte count or end is wrong).
bool damagedBulkDump(std::span<const BYTE> m) {
    return m.size() >= BlockHeaderSize && m[0] == SysExStart && m[1] == YamahaId && m[2] < 0x10 &&
           m[3] == Cs1xModelId && !intactBulkDump(m);
}

// The text for a file whose items of the kind are missing, with how many dumps were skipped.
std::string nothingToList(const std::string& message, int damaged) {
    if (damaged == 0)
        return message;
    return message + "\n" + std::to_string(damaged) + (damaged == 1 ? " dump was" : " dumps were") +
           " skipped as damaged (wrong checksum or length).";
}

// `common` must hold at least the header bytes, or the subtraction wraps around; ListFileItems
// drops shorter events before it calls this.
std::string label(std::span<const BYTE> common) {
    return BlockLabel(
        common.subspan(BlockHeaderSize, std::min(CommonDataSize, common.size() - BlockHeaderSize)));
}

// The hourglass for the object's lifetime.
class Busy {
public:
    // Clearing the hourglass in the destructor covers a write or load that throws as well as a
    // normal return.
    explicit Busy(FileView& view) : m_view(view) { view.ShowBusy(true); }
    ~Busy() { m_view.ShowBusy(false); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    FileView& m_view;
};

// Calls `write` for every block of the selected items in file order: the utility, the user
// performances 0..127, the current performance. Each image is completed as a bulk dump first;
// `marker` comes before the first block of each item.
template <typename Marker, typename Write>
void forEachSelectedBlock(DumpStore& t, Marker&& marker, Write&& write) {
    auto block = [&](BYTE kind, int layer, BYTE low, int number, std::span<BYTE> image) {
        const WORD length = BuildBulkDump(kind, layer, low, number, image);
        if (length > 0)
            write(image.first(length));
    };
    auto performance = [&](TPerformanceImage& source, BYTE kind, int number) {
        block(kind, 0, LowCommon, number, source.Common);
        block(kind, 0, LowEffect, number, source.Effect);
        block(kind, 0, LowController, number, source.Controller);
        for (int layer = 1; layer <= LayerCount; ++layer)
            block(kind, layer, LowCommon, number, source.layer(layer));
    };
    if (t.Selected[ItemUtility]) {
        marker(std::string("Utility Data"));
        block(AddressUtility, 0, 0, 0, *t.UtilityImage);
    }
    for (int p = 0; p < PerformanceCount; ++p)
        if (t.Selected[static_cast<std::size_t>(p)]) {
            marker(std::to_string(p + 1) + ": " + PerformanceLabel(p, *t.UserBank, *t.EditBuffer));
            performance((*t.UserBank)[static_cast<std::size_t>(p)], AddressUser, p);
        }
    if (t.Selected[ItemCurrent]) {
        marker("Current: " + PerformanceLabel(ItemCurrent, *t.UserBank, *t.EditBuffer));
        performance(*t.EditBuffer, AddressCurrent, 0);
    }
}

} // namespace

int FilterIndexOfName(const std::string& name) {
    // Four characters with the dot are compared, so ".midi" counts as ".mid"; the case does not
    // matter.
    std::string extension = std::filesystem::path(name).extension().string().substr(0, 4);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".mid")
        return FilterMidi;
    if (extension == ".syx")
        return FilterSysEx;
    return FilterOther;
}

std::string SaveTitle(int kind) {
    switch (kind) {
    case FileKindAll:
        return "Save All";
    case FileKindPerformance:
        return "Save Current";
    case FileKindUtility:
        return "Save Utility";
    default:
        return {};
    }
}

std::string OpenTitle(int kind) {
    switch (kind) {
    case FileKindAll:
        return "Open All";
    case FileKindUtility:
        return "Open Utility";
    default:
        return "Open Performance";
    }
}

// Reading blocks out of files ------------------------------------------------------------------

bool IsDumpFile(TSMF& smf) {
    // A single note-on makes the file a piece of music, even when it also carries dumps.
    if (smf.FindFirst(emNoteOn, kAllChannels))
        return false;
    for (PTrackEvent e = smf.FindFirst(emSysEx, kAllChannels); e;
         e = smf.FindNext(emSysEx, kAllChannels))
        if (ItemOfEvent(e) >= 0)
            return true;
    return false;
}

int ItemOfEvent(const TTrackEvent* event) {
    std::span<const BYTE> m = eventBytes(event);
    // The size test has to come first, since the address is read from bytes 6 to 8. A third byte
    // below 10h is a bulk dump with its device number; a parameter change has 1n there and is
    // refused.
    if (m.size() < BlockHeaderSize || m[1] != YamahaId || m[2] >= 0x10 || m[3] != Cs1xModelId)
        return -1;
    const BYTE high = m[6], mid = m[7];
    // The low half of the high byte holds the layer in a user block, so it is masked off to find
    // the performance; the middle byte is then its slot.
    if ((high & 0xF0) == AddressUser)
        return mid < PerformanceCount ? mid : -1;
    if (high == AddressCurrent)
        return ItemCurrent;
    if (high == AddressUtility)
        return ItemUtility;
    return -1;
}

int BlockKindOfEvent(const TTrackEvent* event) {
    std::span<const BYTE> m = eventBytes(event);
    if (m.size() < BlockHeaderSize)
        return 0;
    const BYTE high = m[6], mid = m[7], low = m[8];
    if (high == AddressUtility && mid == 0 && low == 0)
        return 8;
    // The low address is tested before the layers, because effect and controller blocks are known
    // by it alone. What remains is a layer if its number is 1 to 4, else the common block.
    if (low == LowEffect)
        return 2;
    if (low == LowController)
        return 3;
    // The current performance has its layer number in the middle byte, a user performance in the
    // low half of the high byte. Layer 2 gives kind 5 either way.
    if ((high & 0xF0) == AddressCurrent && mid >= 1 && mid <= 4)
        return mid + 3;
    if ((high & 0xF0) == AddressUser && (high & 0x0F) >= 1 && (high & 0x0F) <= 4)
        return (high & 0x0F) + 3;
    return 1;
}

std::span<const BYTE> GetAdrSMF(const TTrackEvent* event, int blockKind) {
    if (blockKind <= 0 || blockKind > 8)
        throw ECs1xError("WrongCall to GetAdrSMF");
    // Header and data are required, but not the checksum and F7. A block that is shorter is passed
    // over and the search goes on.
    const std::size_t wanted = BlockHeaderSize + KindDataSize[static_cast<std::size_t>(blockKind)];
    const int item = ItemOfEvent(event);
    for (const TTrackEvent* e = event; item >= 0 && e;) {
        if (BlockKindOfEvent(e) == blockKind && e->Length >= wanted)
            return eventBytes(e);
        // The next SysEx event; the item's blocks end where another item's begin.
        do
            e = e->Next;
        while (e && (e->Status < 0xF0 || e->Status == 0xFF));
        // A SysEx event that is no CS1x dump has item -1 and ends the search too. Blocks are
        // looked for from `event` onwards, so it should be the first block of its item.
        if (e && ItemOfEvent(e) != item)
            break;
    }
    // A block the file lacks is replaced by its default, so the caller gets a usable block for
    // each kind from 1 to 8.
    switch (blockKind) {
    case 1:
        return DefaultCommon;
    case 2:
        return DefaultEffect;
    case 3:
        return DefaultController;
    case 8:
        return DefaultUtility;
    default:
        return DefaultLayer;
    }
}

void CopyBlockFromSMF(const TTrackEvent* event, int blockKind, std::span<BYTE> target) {
    std::span<const BYTE> block = GetAdrSMF(event, blockKind);
    const std::size_t size = BlockHeaderSize + KindDataSize[static_cast<std::size_t>(blockKind)];
    // The smallest of the three sizes limits the copy, so neither a short default nor a small
    // target is overrun. The checksum and F7 are not copied: those bytes of the target keep their
    // values.
    std::copy_n(block.begin(), std::min({size, block.size(), target.size()}), target.begin());
}

// The file operations -------------------------------------------------------------------------

SysExFiles::SysExFiles(DumpStore& store, FileView& view) : m_store(store), m_view(view) {}

bool SysExFiles::SaveItems(bool saveAs, bool noDialog, int kind) {
    const std::size_t memory = memoryOf(kind);
    try {
        if (saveAs || FileName[memory].empty()) {
            auto path = m_view.ChooseFileToSave({SaveTitle(kind),
                                                 FileName[memory].substr(0, DialogNameLength),
                                                 InitialDir[memory], FilterIndex[memory]});
            if (!path || path->empty())
                return false;
            FileName[memory] = *path;
            InitialDir[memory] = std::filesystem::path(*path).parent_path().string();
            FilterIndex[memory] = FilterIndexOfName(*path);
        }
        if (!noDialog && !m_view.ChooseItemsToSave())
            return false;
        if (std::none_of(m_store.Selected.begin(), m_store.Selected.end(),
                         [](bool s) { return s; }))
            return false;
        WriteItems(FileName[memory], FilterIndex[memory]);
        return true;
    } catch (const std::exception& e) {
        m_view.ShowError(e.what(), HelpFileError);
        return false;
    }
}

void SysExFiles::WriteItems(const std::string& path, int filterIndex) {
    if (!m_store.UserBank || !m_store.EditBuffer || !m_store.UtilityImage)
        return;
    Busy busy(m_view);
    if (filterIndex == FilterMidi)
        writeMidi(path);
    else
        writeSysEx(path);
}

void SysExFiles::writeSysEx(const std::string& path) {
    std::vector<BYTE> bytes;
    forEachSelectedBlock(
        m_store, [](const std::string&) {},
        [&](std::span<const BYTE> dump) { bytes.insert(bytes.end(), dump.begin(), dump.end()); });
    ReplacingFile file(path);
    if (!file.created())
        throw ECs1xError("Error creating File");
    if (!file.write(bytes.data(), bytes.size()) || !file.replaceTarget())
        throw ECs1xError("Error writing File");
}

void SysExFiles::writeMidi(const std::string& path) {
    TSMF smf(0, TicksPerQuarter);
    {
        auto track = std::make_unique<TTrack>();
        track->AddTempo(0, FileTempoBpm);
        track->AddTrackName(0, "CS1x Sys Ex by Lorimbel");
        if (!smf.AddTrack(std::move(track)))
            throw ESMF(smfstatus::MemoryError);
    }
    TTrack& track = *smf.GetTrack(0);
    const int speed = MidiFileSpeed;
    std::size_t previous = 0;
    forEachSelectedBlock(
        m_store, [&](const std::string& text) { track.AddMarker(0, text); },
        [&](std::span<const BYTE> dump) {
            std::int32_t delta = 0;
            if (previous > 0 && speed <= UnspacedSpeed) {
                // nearbyint rounds half to even in the default rounding mode.
                const double ms = std::nearbyint(19.0 * double(previous) / std::exp(speed / 34.0));
                delta = smf.MsToTicks(static_cast<std::int32_t>(std::min(ms, 2.0e9)));
            }
            if (!track.AddSysEx(delta, dump.data(), static_cast<std::uint32_t>(dump.size())))
                throw ESMF(smfstatus::MemoryError);
            previous = dump.size();
        });
    ReplacingFile file(path);
    if (!file.created())
        throw ESMF(smfstatus::CannotSave);
    smf.SaveToFile(file.path());
    if (!file.replaceTarget())
        throw ECs1xError("Error writing File");
}

// The next dialog of the kind starts from the file chosen.
void SysExFiles::rememberChoice(int kind, const std::string& path) {
    const std::size_t memory = memoryOf(kind);
    FileName[memory] = path;
    InitialDir[memory] = std::filesystem::path(path).parent_path().string();
    FilterIndex[memory] = FilterIndexOfName(path);
}

std::unique_ptr<TSMF> SysExFiles::OpenSmfFile(int kind, const std::string& name) {
    std::string path = name;
    if (path.empty()) {
        const std::size_t memory = memoryOf(kind);
        auto chosen =
            m_view.ChooseFileToOpen({OpenTitle(kind), FileName[memory].substr(0, DialogNameLength),
                                     InitialDir[memory], FilterIndex[memory]});
        // A null pointer means the user cancelled; a file that cannot be loaded ends in an
        // exception instead.
        if (!chosen || chosen->empty())
            return nullptr;
        path = *chosen;
        rememberChoice(kind, path);
    }
    auto smf = std::make_unique<TSMF>();
    // Set after the dialog has closed, so the hourglass shows during the load alone.
    Busy busy(m_view);
    if (FilterIndexOfName(path) == FilterMidi)
        smf->LoadFromFile(path);
    else
        smf->LoadSysExFile(path);
    // Reached once the load has succeeded; LoadFileItems passes this path to ItemsOpened.
    m_openedPath = path;
    return smf;
}

void SysExFiles::setListSwitches(int kind) {
    DumpStore& t = m_store;
    t.AcceptCurrent = t.AcceptUser = t.KeepNumbers = true;
    t.ExpectedCount = 0;
    t.TargetSlot = 0;
    const bool wholeFile = kind == FileKindAll || kind == FileKindUtility;
    t.UserToCurrent = kind == FileKindPerformance;
    t.AcceptUtility = wholeFile;
}

void SysExFiles::ListFileItems(TSMF& smf, int kind, FileItemLines& lines) {
    DumpStore& t = m_store;
    lines.clear();
    for (auto& flags : t.RecvFlags)
        flags.fill(false);
    t.UtilityReceived = false;
    t.ReceivedCount = 0;
    setListSwitches(kind);
    int damaged = 0;
    for (PTrackEvent e = smf.FindFirst(emSysEx, kAllChannels); e;
         e = smf.FindNext(emSysEx, kAllChannels)) {
        std::span<const BYTE> bytes = eventBytes(e);
        if (bytes.size() <= 8)
            continue;
        if (damagedBulkDump(bytes)) {
            ++damaged;
            continue;
        }
        auto first = t.CountArrival(bytes);
        if (!first)
            continue;
        if (first->kind == BlockKind::Utility) {
            if (kind == FileKindAll || kind == FileKindUtility)
                lines.push_back({"Utility (System-Dump)", e});
            continue;
        }
        if (first->kind != BlockKind::Common || kind == FileKindUtility ||
            (kind == FileKindPerformance && first->item < ItemCurrent))
            continue;
        const std::string text = first->item == ItemCurrent
                                     ? "Current: " + label(bytes)
                                     : threeDigits(first->item + 1) + ": " + label(bytes);
        lines.push_back({text, e});
    }
    if (!lines.empty())
        return;
    switch (kind) {
    case FileKindPerformance:
        throw ECs1xError(nothingToList("The file contains no Current Performance.", damaged));
    case FileKindUtility:
        throw ECs1xError(nothingToList("The file contains no Utility.", damaged));
    case FileKindBankCompiler:
        throw ECs1xError(nothingToList("The file contains no Performance.", damaged));
    default:
        throw ECs1xError(nothingToList("The file contains no valid data.", damaged));
    }
}

void SysExFiles::LoadFileItems(TSMF& smf, int kind) {
    DumpStore& t = m_store;
    setListSwitches(kind);
    t.Complete.fill(false);
    std::copy_n(t.Selected.begin(), ItemUtility, t.Complete.begin());
    t.AcceptUtility = t.Selected[ItemUtility];
    // Only dumps that arrived whole in the file are taken, as from the synthesizer.
    std::vector<std::span<const BYTE>> messages;
    for (PTrackEvent e = smf.FindFirst(emSysEx, kAllChannels); e;
         e = smf.FindNext(emSysEx, kAllChannels)) {
        std::span<const BYTE> bytes = eventBytes(e);
        if (intactBulkDump(bytes))
            messages.push_back(bytes);
    }
    t.StoreMessages(messages);
    if (ItemsOpened) {
        // The items chosen from the file's list are the ones stored.
        std::array<bool, ItemCount> whole{};
        for (std::size_t i = 0; i < ItemUtility; ++i)
            whole[i] = t.Complete[i];
        whole[ItemUtility] = t.AcceptUtility;
        const auto items = t.CarriedItems(whole, true);
        if (!items.empty())
            ItemsOpened(m_openedPath, items);
    }
    if (!m_view.AskUpdate())
        return;
    if (kind == FileKindPerformance) {
        t.SelectOnly(ItemCurrent);
    } else {
        std::copy_n(t.Complete.begin(), ItemUtility, t.Selected.begin());
        t.Selected[ItemUtility] = t.AcceptUtility;
    }
    m_view.SendSelected();
}

bool SysExFiles::OpenItems(int kind, const std::string& name) {
    DumpStore& t = m_store;
    try {
        if (!name.empty())
            rememberChoice(kind, name);
        std::unique_ptr<TSMF> smf = OpenSmfFile(kind, name);
        if (!smf)
            return false;
        FileItemLines lines;
        try {
            ListFileItems(*smf, kind, lines);
        } catch (const ECs1xError& e) {
            m_view.ShowError(e.what(), HelpFileItems);
            return false;
        }
        if (kind == FileKindUtility) {
            t.SelectOnly(ItemUtility);
        } else {
            const bool several = kind == FileKindAll || kind == FileKindBankCompiler;
            auto chosen = m_view.ChooseFileItems(lines, several);
            if (!chosen || chosen->empty())
                return false;
            t.Selected.fill(false);
            for (std::size_t line : *chosen) {
                const int item = line < lines.size() ? ItemOfEvent(lines[line].event) : -1;
                if (item >= 0 && item < ItemCount)
                    t.Selected[static_cast<std::size_t>(item)] = true;
            }
        }
        LoadFileItems(*smf, kind);
        if (kind == FileKindAll) {
            const auto lowest =
                std::find(t.Complete.begin(), t.Complete.begin() + PerformanceCount, true);
            if (lowest != t.Complete.begin() + PerformanceCount) {
                if (SelectPerformance)
                    SelectPerformance(static_cast<int>(lowest - t.Complete.begin()));
            } else if (RefreshControlPanel) {
                RefreshControlPanel();
            }
        }
        return true;
    } catch (const std::exception& e) {
        m_view.ShowError(e.what(), HelpFileError);
        return false;
    }
}

} // namespace cs1x
