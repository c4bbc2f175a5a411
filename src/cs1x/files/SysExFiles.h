#pragma once
// Performances and the utility settings saved and opened as files of the bulk dumps that travel
// to the synthesizer: raw SysEx files (.syx, the messages one after another) and Standard MIDI
// Files (.mid, one track of SysEx events with markers). Each window that owns data saves and
// opens with its own file kind; the bank compiler reads performances out of files. Listing and
// loading a file use the transfer's counting and storing steps, so a file is taken exactly as
// a dump from the synthesizer would be. What a window shows and asks goes through FileView.

#include "cs1x/SysExConstants.h"
#include "cs1x/TPerformanceImage.h"

#include "platform/Types.h"
#include "smf/TTrackEvent.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class TSMF;

namespace cs1x {

class DumpStore;
struct CarriedItem;

// File kinds: who saves or opens.
constexpr int FileKindAll = 1;          // the main window: all items
constexpr int FileKindPerformance = 2;  // the performance editor: one performance
constexpr int FileKindUtility = 3;      // the utility window
constexpr int FileKindBankCompiler = 4; // the bank compiler: performances out of a file

// Filter indexes of the file dialogs, as the name's extension gives them.
constexpr int FilterSysEx = 1;
constexpr int FilterMidi = 2;
constexpr int FilterOther = 3;

// The filter index of a file name: its extension cut to four characters and lowered, ".mid"
// a MIDI file (so .MID and .midi too), ".syx" a raw SysEx file, anything else raw SysEx as
// "other".
int FilterIndexOfName(const std::string& name);

// The save and open titles of a kind ("Save All", "Open Performance", ...); empty for a kind
// that does not save.
std::string SaveTitle(int kind);
std::string OpenTitle(int kind);

// The file dialogs' filters, in the platform dialog's form.
extern const char* const SaveFilter;
extern const char* const OpenFilter;

// One line of a file's item list, carrying the event of the item's first block.
struct FileItemLine {
    std::string text;
    PTrackEvent event = nullptr;
};
using FileItemLines = std::vector<FileItemLine>;

// The item (0..127 user performance, 128 current, 129 utility) of a SysEx event holding a CS1x
// message, -1 for anything else (no event, fewer than 9 bytes, not Yamaha, not a bulk dump of
// the CS1x, an address of no item).
int ItemOfEvent(const TTrackEvent* event);
// True for a MIDI file that is a file of dumps rather than a song: it holds CS1x bulk dumps of
// a performance or the utility settings and no notes (a song with set-up data plays instead).
bool IsDumpFile(TSMF& smf);
// The block kind of a CS1x block: 1 common, 2 effect, 3 controller, 4..7 layer 1..4, 8 utility;
// 0 for an event of fewer than 9 bytes.
int BlockKindOfEvent(const TTrackEvent* event);
// The block (header and data) of `blockKind` belonging to the item of `event`, searched from
// `event` onwards while the SysEx events are of that item; the default image of the kind when
// the file lacks it. A block counts only when it carries all the data CopyBlockFromSMF takes.
// Throws ECs1xError "WrongCall to GetAdrSMF" for a kind of 0 or above 8.
std::span<const BYTE> GetAdrSMF(const TTrackEvent* event, int blockKind);
// Copies the header and data of the block GetAdrSMF finds into `target` (a bank image): 9 +
// the kind's data size bytes (46, 21, 9, 41, 41, 41, 41, 24; a current effect block is taken
// with 21 data bytes), never more than the target holds.
void CopyBlockFromSMF(const TTrackEvent* event, int blockKind, std::span<BYTE> target);

// What the file operations show and ask. Every member has a default, so a program without
// windows overrides only what it needs.
class FileView {
public:
    virtual ~FileView() = default;
    struct FileChoice {
        std::string title;
        std::string fileName; // the remembered name as the dialog gets it (79 characters)
        std::string directory;
        int filterIndex = FilterSysEx;
    };
    // The open or save dialog; the path chosen, nothing when cancelled.
    virtual std::optional<std::string> ChooseFileToSave(const FileChoice& choice) {
        static_cast<void>(choice);
        return std::nullopt;
    }
    virtual std::optional<std::string> ChooseFileToOpen(const FileChoice& choice) {
        static_cast<void>(choice);
        return std::nullopt;
    }
    // The selection dialog as for sending, captioned for saving; sets the store's Selected.
    // False when the user does not go on.
    virtual bool ChooseItemsToSave() { return false; }
    // The item selection over a file's lines: several lines (all selected at first) for
    // `several`, else one. The indexes of the lines chosen; nothing when cancelled.
    virtual std::optional<std::vector<std::size_t>> ChooseFileItems(const FileItemLines& lines,
                                                                    bool several) {
        static_cast<void>(lines);
        static_cast<void>(several);
        return std::nullopt;
    }
    // "Do you want to update the CS1x ?"; true for Yes.
    virtual bool AskUpdate() { return false; }
    // Sends the items in the store's Selected without a dialog.
    virtual void SendSelected() {}
    // An error box with the message, OK and Help at `helpTopic`.
    virtual void ShowError(const std::string& message, int helpTopic) {
        static_cast<void>(message);
        static_cast<void>(helpTopic);
    }
    // The hourglass while `busy`.
    virtual void ShowBusy(bool busy) { static_cast<void>(busy); }
};

class SysExFiles {
public:
    // Files store into and take their items from `store` (its Selected and stores).
    SysExFiles(DumpStore& store, FileView& view);
    SysExFiles(const SysExFiles&) = delete;
    SysExFiles& operator=(const SysExFiles&) = delete;

    // Saves the items in the store's Selected (`noDialog`), or those the user picks, into
    // the kind's remembered file, asking for one first when `saveAs` or none is remembered.
    // A failure is shown in an error box; an existing file is replaced only by a complete one.
    // True when the file was written.
    bool SaveItems(bool saveAs, bool noDialog, int kind);
    // Lets the user choose a file and its items, loads them and offers to send them. Kind 1
    // then selects the lowest user performance loaded, or has the panel refreshed. True when
    // items were loaded. A `name` given (a file opened from the desktop) is taken as if it had
    // been chosen in the dialog.
    bool OpenItems(int kind, const std::string& name = "");
    // The file `name` read into a new TSMF: a .mid file as a Standard MIDI File, any other as a
    // raw SysEx file. An empty name asks for the file first (nothing when cancelled) and
    // remembers the choice for the kind. Throws ESMF when the file cannot be read.
    std::unique_ptr<TSMF> OpenSmfFile(int kind, const std::string& name);
    // Lists the items of a file into `lines`: the performances and the utility the kind takes,
    // each once. Throws ECs1xError "The file contains no ..." when there is none.
    void ListFileItems(TSMF& smf, int kind, FileItemLines& lines);
    // Stores the items chosen in the store's Selected from the file (blocks the file lacks
    // keep their contents) and offers to send them.
    void LoadFileItems(TSMF& smf, int kind);

    // Writes the items in the store's Selected to `path` in the form `filterIndex` gives
    // (2 a MIDI file, else raw SysEx), through a temporary file in the same folder that
    // replaces `path` only when complete. Throws platform::Error or ESMF.
    void WriteItems(const std::string& path, int filterIndex);

    // What the file dialogs of kinds 1..3 remember (index kind - 1; the bank compiler's kind 4
    // shares kind 1's): filter index, directory and file name.
    std::array<int, 3> FilterIndex{FilterSysEx, FilterSysEx, FilterSysEx};
    std::array<std::string, 3> InitialDir;
    std::array<std::string, 3> FileName;
    // The spacing of the dumps in a saved MIDI file (ini key MidiFileSpeed).
    std::int16_t MidiFileSpeed = 100;

    // Hooks of the program after a kind-1 open. Each may be empty.
    std::function<void(int p)> SelectPerformance; // user performance p became the selected one
    std::function<void()> RefreshControlPanel;
    // Observer of the items a file gave (the library keeps them): the file's path and the
    // items as they lie in the stores after LoadFileItems. May be empty; changes nothing.
    std::function<void(const std::string& path, std::span<const CarriedItem> items)> ItemsOpened;

private:
    void writeSysEx(const std::string& path);
    void writeMidi(const std::string& path);
    void setListSwitches(int kind);
    void rememberChoice(int kind, const std::string& path);

    DumpStore& m_store;
    FileView& m_view;
    // The path of the file OpenSmfFile read last, for ItemsOpened.
    std::string m_openedPath;
};

} // namespace cs1x
