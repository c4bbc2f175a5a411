#include "callbacks/MidiHandler.h"

#include "callbacks/SharedBlocks.h"
#include "platform/Messages.h"

#include <cstring>

namespace {

constexpr DWORD kActiveSensing = 0xFE;
constexpr DWORD kTimingClock = 0xF8;

// The library's own data, shared by every user: time of the last timing clock.
std::atomic<DWORD> g_lastClock{0};

// The SysEx header bytes announced with the event: bytes 3-4 as a word and 5-8 as a long word,
// low byte first. Bytes beyond the buffer read as zero.
void headerWords(const MIDIHDR* header, WPARAM& word, LPARAM& longWord) noexcept {
    // Zeros stand in for what a short buffer lacks: with 5 bytes, word is complete and longWord is
    // 0.
    BYTE bytes[9] = {};
    std::size_t n = header->lpData ? header->dwBufferLength : 0;
    std::memcpy(bytes, header->lpData, n < sizeof bytes ? n : sizeof bytes);
    word = WPARAM(bytes[3]) | WPARAM(bytes[4]) << 8;
    longWord = LPARAM(DWORD(bytes[5]) | DWORD(bytes[6]) << 8 | DWORD(bytes[7]) << 16 |
                      DWORD(bytes[8]) << 24);
}

void queue(const CallbackBlock* block, UINT message, DWORD_PTR param1, DWORD_PTR param2) noexcept {
    if (param1 == kActiveSensing || param1 == kTimingClock)
        return;
    if (message == MIM_DATA && block && block->IgnoreShort)
        return;
    if (!block || !block->Ring)
        return;
    EventRing* ring = block->Ring;
    EventItem item{static_cast<DWORD>(param2), 0, nullptr};
    WPARAM word = 0;
    LPARAM longWord = 0;
    if (message == MIM_DATA) {
        item.ShortMessage = static_cast<DWORD>(param1);
    } else {
        item.SysExHeader = reinterpret_cast<MIDIHDR*>(param1);
        if (item.SysExHeader)
            headerWords(item.SysExHeader, word, longWord);
    }
    // Tested before the copy, since in a full ring WritePos is the oldest unread item.
    if (ring->Count.load(std::memory_order_acquire) >= ring->Capacity) {
        PostMessage(block->Window, WM_RING_OVERFLOW, 0, 0);
        return;
    }
    *ring->WritePos = item;
    EventItem* next = ring->WritePos + 1;
    ring->WritePos = next >= ring->LimitItem ? ring->FirstItem : next;
    // Must follow the copy and the move of WritePos: the reader may take the item as soon as Count
    // rises.
    ring->Count.fetch_add(1, std::memory_order_acq_rel);
    PostMessage(block->Window, WM_MIDI_INPUT, word, longWord);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void
MIDIHANDLER(WORD, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2) noexcept {
    auto* block = reinterpret_cast<const CallbackBlock*>(instance);
    switch (message) {
    case MIM_DATA:
    case MIM_LONGDATA:
    case MIM_LONGERROR:
        queue(block, message, param1, param2);
        if (param1 == kTimingClock && block) {
            DWORD now = static_cast<DWORD>(param2);
            DWORD last = g_lastClock.exchange(now, std::memory_order_relaxed);
            PostMessage(block->Window, WM_CLOCK_INTERVAL, 0, LPARAM(DWORD(now - last)));
        }
        break;
    case MOM_DONE:
        if (block)
            PostMessage(block->Window, WM_MIDI_OUTPUT_DONE, 0, LPARAM(param1));
        break;
    case MOM_LOST:
        if (block)
            PostMessage(block->Window, WM_MIDI_OUTPUT_LOST, 0, LPARAM(param1));
        break;
    default:
        break;
    }
}

__attribute__((visibility("default"))) void KestrilResetClock() noexcept {
    g_lastClock.store(0);
}
}
