#include "smf/MergedWalk.h"

#include "smf/EventMask.h"
#include "smf/TTrack.h"

#include <algorithm>
#include <functional>

namespace {

PTrackEvent firstMatch(PTrackEvent event, std::uint16_t mask, std::uint8_t channel) noexcept {
    while (event && !matchesFilter(*event, mask, channel))
        event = event->Next;
    return event;
}

} // namespace

void MergedWalk::clear() noexcept {
    m_cursors.fill(nullptr);
    m_heapSize = 0;
    m_lastTrack = 0;
}

void MergedWalk::start(const TTrack* const* tracks, std::size_t count, std::uint16_t mask,
                       std::uint8_t channel) noexcept {
    clear();
    count = std::min(count, kMaxTracks);
    for (std::size_t i = 0; i < count; ++i) {
        PTrackEvent first = tracks[i] ? firstMatch(tracks[i]->Head(), mask, channel) : nullptr;
        m_cursors[i] = first;
        if (first)
            m_heap[m_heapSize++] = key(*first, i);
    }
    std::make_heap(m_heap.begin(), m_heap.begin() + static_cast<std::ptrdiff_t>(m_heapSize),
                   std::greater<>());
}

PTrackEvent MergedWalk::next(std::uint16_t mask, std::uint8_t channel) noexcept {
    if (m_heapSize == 0)
        return nullptr;
    const std::size_t track = m_heap[0] & 0xFF;
    PTrackEvent result = m_cursors[track];
    m_lastTrack = track;
    PTrackEvent following = firstMatch(result->Next, mask, channel);
    m_cursors[track] = following;
    if (following) {
        m_heap[0] = key(*following, track);
    } else {
        m_heap[0] = m_heap[--m_heapSize];
    }
    siftDown(0);
    return result;
}

void MergedWalk::siftDown(std::size_t index) noexcept {
    const std::uint64_t moving = m_heap[index];
    for (;;) {
        std::size_t child = 2 * index + 1;
        if (child >= m_heapSize)
            break;
        if (child + 1 < m_heapSize && m_heap[child + 1] < m_heap[child])
            ++child;
        if (m_heap[child] >= moving)
            break;
        m_heap[index] = m_heap[child];
        index = child;
    }
    m_heap[index] = moving;
}
