#pragma once
// What connects the library to the transfers and files: each receive, file opened and send
// leaves its performances, utility and bank in the library; before a send the slots the
// synthesizer held, and before a save over a file its old contents, are kept as an overwrite;
// and the last overwrite can be undone (sent back, or written back). With the library off
// every step does nothing.

#include "cs1x/store/DumpStore.h"
#include "library/Library.h"

#include <array>
#include <functional>
#include <span>
#include <string>

namespace library {

class Recorder {
public:
    explicit Recorder(Library& library) : m_library(library) {}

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
    void record(Source source, const std::string& text, std::span<const cs1x::CarriedItem> items);

    Library& m_library;
    // While an undo runs, its own send and write are not overwrites to keep.
    bool m_undoing = false;
    std::array<bool, cs1x::ItemCount> m_sentDuringUndo{};
};

} // namespace library
