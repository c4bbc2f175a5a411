#include "smf/MergedWalk.h"

#include "smf/EventMask.h"
#include "smf/TTrack.h"

#include <algorithm>
#include <bit>

namespace {

PTrackEvent firstMatch(PTrackEvent event, std::uint16_t mask, std::uint8_t channel) noexcept {
    while (event && !matchesFilter(*event, mask, channel))
        event = event->Next;
    return event;
}

} // namespace

void MergedWalk::clear() noexcept {
    m_cursors.fill(nullptr);
    m_tree.fill(kDone);
    m_leaves = 1;
    m_lastTrack = 0;
}

void MergedWalk::start(const TTrack* const* tracks, std::size_t count, std::uint16_t mask,
                       std::uint8_t channel) noexcept {
    clear();
    count = std::min(count, kMaxTracks);
    m_leaves = std::bit_ceil(std::max<std::size_t>(count, 1));
    // Winners of every subtree, leaves in the upper half.
    std::array<std::uint64_t, 2 * kLeaves> winners;
    winners.fill(kDone);
    for (std::size_t i = 0; i < count; ++i) {
        m_cursors[i] = tracks[i] ? firstMatch(tracks[i]->Head(), mask, channel) : nullptr;
        winners[m_leaves + i] = key(m_cursors[i], i);
    }
    for (std::size_t node = m_leaves - 1; node >= 1; --node) {
        const std::uint64_t a = winners[2 * node];
        const std::uint64_t b = winners[2 * node + 1];
        winners[node] = std::min(a, b);
        m_tree[node] = std::max(a, b);
    }
    m_tree[0] = winners[1];
}

PTrackEvent MergedWalk::next(std::uint16_t mask, std::uint8_t channel) noexcept {
    const std::uint64_t winner = m_tree[0];
    if (winner == kDone)
        return nullptr;
    const std::size_t track = winner & 0xFF;
    PTrackEvent result = m_cursors[track];
    m_lastTrack = track;
    PTrackEvent following = firstMatch(result->Next, mask, channel);
    m_cursors[track] = following;
    // Replay the track's path: at each node the smaller key goes on, the larger stays.
    std::uint64_t k = key(following, track);
    // (With masks rather than conditions: which key wins is as good as random, so a branch
    // would be mispredicted half of the time.)
    for (std::size_t node = (m_leaves + track) >> 1; node >= 1; node >>= 1) {
        const std::uint64_t stored = m_tree[node];
        const std::uint64_t swap = (stored ^ k) & (std::uint64_t{0} - (stored < k));
        m_tree[node] = stored ^ swap;
        k ^= swap;
    }
    m_tree[0] = k;
    return result;
}
