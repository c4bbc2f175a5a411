#pragma once
// The performance editor's undo and redo, always on: every change the user makes to the edit
// buffer, and every replacement of the buffer from outside (a load, New, a receive), as one step
// that can be taken back and done again. Taking a step back writes the earlier values into the
// buffer and sends them the way the edit sent its own: the same parameter changes in the same
// order, or the whole performance when the edit replaced more than it sent. No widgets: the window
// reports the ends of its events, drags and words, and redraws after an undo or redo.

#include "cs1x/TPerformanceImage.h"
#include "cs1x/params/PerformanceEditor.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace editor {

// True when the data bytes of every block are the same (headers and checksums are rewritten
// on every send and are not part of the performance, nor are the two effect bytes that the
// send to the synthesizer's edit buffer fixes).
bool SameData(const cs1x::TPerformanceImage& a, const cs1x::TPerformanceImage& b);

class EditHistory {
public:
    // The steps kept; the oldest is dropped when one more is made.
    static constexpr std::size_t Capacity = 1000;

    // Listens to the editor's parameter changes from now on.
    explicit EditHistory(PerformanceEditor& editor);
    ~EditHistory();
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;

    // Sends the whole edit buffer to the synthesizer's edit buffer, for the steps that replaced
    // more than their parameter changes.
    std::function<void()> SendPerformance;
    // A step was opened: the window answers by calling EventDone once the event it is in has
    // finished.
    std::function<void()> EventDoneWanted;

    // The user event that sent the open step's changes has finished: the step is complete,
    // unless a drag or a word is still going on.
    void EventDone();
    // A scroll step of a drag (mouse held on a slider or a knob) and its end: everything a drag
    // sends is one step.
    void DragStep();
    void DragEnded();
    // A key released in the name box, after its change was sent. The letters of one word are
    // one step; a blank or Enter ends the word, so does leaving the box.
    void NameKey(bool endsWord);
    void NameLeft();

    // The buffer may have been replaced whole (a command of the editor, a load from the
    // synthesizer, the randomizer): a difference from what the history knows becomes one step
    // that sends the whole performance when taken back.
    void Replaced();
    // Forgets every step; the buffer as it is now is where the history starts.
    void Clear();

    std::size_t UndoCount() const { return m_undo.size(); }
    std::size_t RedoCount() const { return m_redo.size(); }
    // One step back or forward; false when there is none. The caller redraws.
    bool Undo();
    bool Redo();

private:
    // One parameter the step sent: mid (0 common, 1..4 layer), low address, one or two bytes.
    struct Slot {
        BYTE mid;
        BYTE low;
        BYTE width;
        bool operator==(const Slot&) const = default;
    };
    struct Step {
        cs1x::TPerformanceImage before{};
        cs1x::TPerformanceImage after{};
        std::vector<Slot> sent;
        // The buffer changed where no parameter change went (or none went at all).
        bool whole = false;
    };

    void parameterSent(std::span<const BYTE> message);
    void wantEventDone();
    // Ends the open step; `pending`: a parameter just written that starts the next one.
    void close(const Slot* pending = nullptr);
    void push(Step step);
    // The buffer becomes `target`; the step's changes are sent with its values.
    void apply(const Step& step, const cs1x::TPerformanceImage& target);
    bool takeStep(std::deque<Step>& from, std::deque<Step>& to,
                  cs1x::TPerformanceImage Step::*side);
    bool slotsCoverChanges(const Step& step) const;
    std::optional<std::size_t> slotOffset(const Slot& slot, int byte) const;

    PerformanceEditor& m_editor;
    std::deque<Step> m_undo;
    std::deque<Step> m_redo;
    std::optional<Step> m_open;
    // The buffer as of the last complete step.
    cs1x::TPerformanceImage m_known{};
    bool m_dragging = false;
    bool m_inWord = false;
    // The event of the open step ended while a drag or a word kept it open.
    bool m_heldPastEvent = false;
};

} // namespace editor
