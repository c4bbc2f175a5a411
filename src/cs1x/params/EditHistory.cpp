#include "cs1x/params/EditHistory.h"

#include <algorithm>
#include <set>

namespace editor {

namespace {

// Data bytes of the effect block that are no parameter: every send to the synthesizer's edit
// buffer sets its last two (addresses 45h, 46h) to 28h 00.
constexpr std::size_t EffectParameterBytes = 21;

template <std::size_t Size>
bool sameBlockData(const cs1x::TBlockImage<Size>& a, const cs1x::TBlockImage<Size>& b,
                   std::size_t dataBytes = Size - cs1x::BlockHeaderSize - 2) {
    // Data bytes lie between the header and the checksum with its F7.
    return std::equal(a.begin() + cs1x::BlockHeaderSize,
                      a.begin() + cs1x::BlockHeaderSize + dataBytes,
                      b.begin() + cs1x::BlockHeaderSize);
}

const BYTE* bytesOf(const cs1x::TPerformanceImage& image) {
    return reinterpret_cast<const BYTE*>(&image);
}

// Positions in the buffer of the data bytes of every block.
const std::vector<std::size_t>& dataPositions() {
    static const std::vector<std::size_t> positions = [] {
        std::vector<std::size_t> all;
        std::size_t start = 0;
        auto add = [&](std::size_t size, std::size_t dataBytes) {
            for (std::size_t i = 0; i < dataBytes; ++i)
                all.push_back(start + cs1x::BlockHeaderSize + i);
            start += size;
        };
        auto addBlock = [&](std::size_t size) { add(size, size - cs1x::BlockHeaderSize - 2); };
        addBlock(cs1x::CommonImageSize);
        add(cs1x::EffectImageSize, EffectParameterBytes);
        addBlock(cs1x::ControllerImageSize);
        for (int layer = 1; layer <= cs1x::LayerCount; ++layer)
            addBlock(cs1x::LayerImageSize);
        return all;
    }();
    return positions;
}

} // namespace

bool SameData(const cs1x::TPerformanceImage& a, const cs1x::TPerformanceImage& b) {
    if (!sameBlockData(a.Common, b.Common) ||
        !sameBlockData(a.Effect, b.Effect, EffectParameterBytes) ||
        !sameBlockData(a.Controller, b.Controller))
        return false;
    for (int layer = 1; layer <= cs1x::LayerCount; ++layer)
        if (!sameBlockData(a.layer(layer), b.layer(layer)))
            return false;
    return true;
}

EditHistory::EditHistory(PerformanceEditor& editor) : m_editor(editor), m_known(editor.EditBuffer) {
    m_editor.Sent = [this](std::span<const BYTE> message) { parameterSent(message); };
}

EditHistory::~EditHistory() {
    m_editor.Sent = nullptr;
}

void EditHistory::Clear() {
    m_undo.clear();
    m_redo.clear();
    m_open.reset();
    m_known = m_editor.EditBuffer;
    m_dragging = false;
    m_inWord = false;
    m_heldPastEvent = false;
}

std::optional<std::size_t> EditHistory::slotOffset(const Slot& slot, int byte) const {
    const BYTE address = BYTE(slot.low + byte);
    return slot.mid == 0 ? CommonOffset(address) : LayerOffset(slot.mid, address);
}

// A parameter change as the editor sends it: F0 43 10 4B 60 mid low value [value2] F7.
void EditHistory::parameterSent(std::span<const BYTE> message) {
    if ((message.size() != 9 && message.size() != 10) || message[4] != 0x60)
        return;
    const Slot slot{message[5], message[6], BYTE(message.size() - 8)};
    // A drag or a word held open past its event ends when something else is changed.
    if (m_open && m_heldPastEvent &&
        std::find(m_open->sent.begin(), m_open->sent.end(), slot) == m_open->sent.end()) {
        m_dragging = false;
        m_inWord = false;
        close(&slot);
    }
    if (!m_open) {
        Step step;
        // The buffer already holds the new value; the history knows the one before.
        step.before = m_editor.EditBuffer;
        for (int byte = 0; byte < slot.width; ++byte)
            if (auto offset = slotOffset(slot, byte))
                reinterpret_cast<BYTE*>(&step.before)[*offset] = bytesOf(m_known)[*offset];
        m_open = std::move(step);
        m_heldPastEvent = false;
        if (EventDoneWanted)
            EventDoneWanted();
    }
    if (std::find(m_open->sent.begin(), m_open->sent.end(), slot) == m_open->sent.end())
        m_open->sent.push_back(slot);
}

void EditHistory::EventDone() {
    if (!m_open)
        return;
    if (m_dragging || m_inWord) {
        m_heldPastEvent = true;
        return;
    }
    close();
}

void EditHistory::DragStep() {
    m_dragging = true;
}

// The last scroll step of a drag is reported after its end, in the same event: the step closes
// once that event has finished.
void EditHistory::DragEnded() {
    m_dragging = false;
    wantEventDone();
}

// Reported after the key's own change was sent: a word ends with it.
void EditHistory::NameKey(bool endsWord) {
    m_inWord = !endsWord;
    if (endsWord && !m_dragging)
        close();
}

void EditHistory::NameLeft() {
    m_inWord = false;
    if (!m_dragging)
        close();
}

void EditHistory::wantEventDone() {
    if (m_open && EventDoneWanted)
        EventDoneWanted();
}

bool EditHistory::slotsCoverChanges(const Step& step) const {
    std::set<std::size_t> covered;
    for (const Slot& slot : step.sent)
        for (int byte = 0; byte < slot.width; ++byte)
            if (auto offset = slotOffset(slot, byte))
                covered.insert(*offset);
    for (std::size_t position : dataPositions())
        if (bytesOf(step.before)[position] != bytesOf(step.after)[position] &&
            !covered.contains(position))
            return false;
    return true;
}

void EditHistory::close(const Slot* pending) {
    if (!m_open)
        return;
    Step step = std::move(*m_open);
    m_open.reset();
    m_heldPastEvent = false;
    step.after = m_editor.EditBuffer;
    // The change being sent belongs to the next step: this one ends with the value before it.
    if (pending)
        for (int byte = 0; byte < pending->width; ++byte)
            if (auto offset = slotOffset(*pending, byte))
                reinterpret_cast<BYTE*>(&step.after)[*offset] = bytesOf(m_known)[*offset];
    m_known = step.after;
    if (SameData(step.before, step.after))
        return;
    step.whole = !slotsCoverChanges(step);
    push(std::move(step));
}

void EditHistory::push(Step step) {
    m_undo.push_back(std::move(step));
    if (m_undo.size() > Capacity)
        m_undo.pop_front();
    m_redo.clear();
}

void EditHistory::Replaced() {
    // A drag or a word held open from an earlier event is a step of its own: it ends with its
    // own parameters, the rest of the buffer as it was before the replacement.
    if (m_open && m_heldPastEvent) {
        Step step = std::move(*m_open);
        m_open.reset();
        m_heldPastEvent = false;
        m_dragging = false;
        m_inWord = false;
        step.after = m_known;
        for (const Slot& slot : step.sent)
            for (int byte = 0; byte < slot.width; ++byte)
                if (auto offset = slotOffset(slot, byte))
                    reinterpret_cast<BYTE*>(&step.after)[*offset] =
                        bytesOf(m_editor.EditBuffer)[*offset];
        m_known = step.after;
        if (!SameData(step.before, step.after)) {
            step.whole = !slotsCoverChanges(step);
            push(std::move(step));
        }
    }
    if (m_open) {
        m_dragging = false;
        m_inWord = false;
        close();
        return;
    }
    if (SameData(m_known, m_editor.EditBuffer)) {
        m_known = m_editor.EditBuffer;
        return;
    }
    Step step;
    step.before = m_known;
    step.after = m_editor.EditBuffer;
    step.whole = true;
    m_known = m_editor.EditBuffer;
    push(std::move(step));
}

// The same messages the edit sent, filled the way SetCommon, SetCommon2, SetLayer and
// SetLayer2 fill them, with the target's values.
void EditHistory::apply(const Step& step, const cs1x::TPerformanceImage& target) {
    m_editor.EditBuffer = target;
    m_known = target;
    if (step.whole) {
        if (SendPerformance)
            SendPerformance();
        // The send completes headers and checksums in place.
        m_known = m_editor.EditBuffer;
        return;
    }
    for (const Slot& slot : step.sent) {
        std::span<const BYTE> message;
        if (slot.width == 1) {
            auto offset = slotOffset(slot, 0);
            if (!offset)
                continue;
            m_editor.ParamMsg[5] = slot.mid;
            m_editor.ParamMsg[6] = slot.low;
            m_editor.ParamMsg[7] = bytesOf(target)[*offset];
            message = m_editor.ParamMsg;
        } else {
            auto first = slotOffset(slot, 0);
            auto second = slotOffset(slot, 1);
            if (!first || !second)
                continue;
            m_editor.ParamMsg2[5] = slot.mid;
            m_editor.ParamMsg2[6] = slot.low;
            m_editor.ParamMsg2[7] = bytesOf(target)[*first];
            m_editor.ParamMsg2[8] = bytesOf(target)[*second];
            message = m_editor.ParamMsg2;
        }
        if (m_editor.Send)
            m_editor.Send(message);
    }
}

bool EditHistory::Undo() {
    return takeStep(m_undo, m_redo, &Step::before);
}

bool EditHistory::Redo() {
    return takeStep(m_redo, m_undo, &Step::after);
}

// The last step of `from` is taken: the buffer becomes its `side` and it goes onto `to`.
bool EditHistory::takeStep(std::deque<Step>& from, std::deque<Step>& to,
                           cs1x::TPerformanceImage Step::*side) {
    m_dragging = false;
    m_inWord = false;
    close();
    Replaced();
    if (from.empty())
        return false;
    Step step = std::move(from.back());
    from.pop_back();
    apply(step, step.*side);
    to.push_back(std::move(step));
    return true;
}

} // namespace editor
