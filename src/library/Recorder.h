#pragma once
// What connects the library to the transfers and files: each receive, file opened and send
// leaves its performances, utility and bank in the library; before a send the slots the
// synthesizer held, and before a save over a file its old contents, are kept as an overwrite;
// and the last overwrite can be undone (sent back, or written back). With the library off
// every step does nothing. While the library is still opening, and after a write to it failed
// (a full disk, a file that can only be read), what comes is kept in memory, in order and with
// the time it came, and written when the library is ready or can be written again; the first
// failure of a run is told once.

#include "cs1x/store/DumpStore.h"
#include "library/Library.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace library {

class Recorder {
public:
    explicit Recorder(Library& library) : m_library(library) {}
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Called once a run, the first time a write to the library fails, with SQLite's reason.
    std::function<void(const std::string& problem)> WriteFailed;
    // Writes what is kept, in order, as far as the library takes it (when it has become ready,
    // or to try again after a failure).
    void Flush();
    // The entries kept for a later write.
    std::size_t Kept() const noexcept { return m_kept.size(); }
    // A write failed and what it held is still kept.
    bool Failing() const noexcept { return m_failing; }

    // The hooks of the transfer engine and the files, in the program's terms.
    void Received(std::span<const cs1x::CarriedItem> items);
    void Opened(const std::string& path, std::span<const cs1x::CarriedItem> items);
    void SendStarting(std::span<const int> items);
    void Sent(std::span<const cs1x::CarriedItem> items);
    // A bank made by the program (the randomizer, the bank compiler), slot by slot: its first
    // `count` slots (the bank compiler's new bank may be shorter than 128).
    void Made(Source source, const cs1x::TBank& bank, int count = cs1x::PerformanceCount);
    // Before a save replaces the file at `path`: its contents are kept.
    void FileReplacing(const std::string& path);

    // Attaches Received, SendStarting and Sent to a transfer engine's observer hooks.
    template <typename Engine> void Attach(Engine& engine) {
        engine.ItemsReceived = [this](std::span<const cs1x::CarriedItem> items) {
            Received(items);
        };
        engine.SendStarting = [this](std::span<const int> items) { SendStarting(items); };
        engine.ItemsSent = [this](std::span<const cs1x::CarriedItem> items) { Sent(items); };
    }

    struct UndoResult {
        bool done = false;
        std::string message;
    };
    // What a send takes its items from: the engine's stores and selection.
    struct SendStores {
        cs1x::TBank*& bank;
        cs1x::TPerformanceImage*& current;
        std::array<bool, cs1x::ItemCount>& selected;
    };
    // The question that asks whether to put the last overwrite back; empty when there is none
    // (or the library is off).
    std::string UndoQuestion();
    // Puts the last overwrite back: a synthesizer's slots are sent again through `send` (which
    // sends the Selected items from the stores, pointed at the snapshot meanwhile), a file is
    // written back. The program's own bank is left as it is.
    UndoResult UndoLast(SendStores stores, const std::function<void()>& send);
    UndoResult UndoLast(cs1x::DumpStore& store, const std::function<void()>& send) {
        return UndoLast({store.UserBank, store.EditBuffer, store.Selected}, send);
    }

private:
    // One thing to write, with copies of what it holds and the time it came.
    struct Entry {
        enum class Kind { Items, SendStarting, FileContents } kind = Kind::Items;
        std::int64_t when = 0;
        Source source = Source::Received;
        std::string text; // the source text, or the file's path
        struct Item {
            int item = -1;
            std::optional<cs1x::TPerformanceImage> performance;
            std::optional<cs1x::TUtilityImage> utility;
        };
        std::vector<Item> items;
        std::vector<int> userSlots; // the slots about to be sent
        std::vector<BYTE> contents;
    };
    void record(Source source, const std::string& text, std::span<const cs1x::CarriedItem> items);
    void keep(Entry entry);
    bool write(const Entry& entry);

    Library& m_library;
    std::deque<Entry> m_kept;
    bool m_failing = false;
    bool m_told = false;
    // While an undo runs, its own send and write are not overwrites to keep.
    bool m_undoing = false;
    std::array<bool, cs1x::ItemCount> m_sentDuringUndo{};
};

} // namespace library
