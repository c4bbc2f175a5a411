#pragma once
// The events of several tracks merged in time order, filtered by kind mask and channel. One
// cursor per track holds that track's next matching event; among the cursors the earliest wins,
// on equal times the lowest track index. The cursors meet in a tournament tree (each inner node
// keeps the loser of its match), so a step replays one leaf-to-root path: log2(tracks)
// comparisons without branches, whatever the order of the events.

#include "smf/TTrackEvent.h"

#include <array>
#include <cstddef>
#include <cstdint>

class TTrack;

class MergedWalk {
public:
    static constexpr std::size_t kMaxTracks = 101;

    // Sets every track's cursor to its first matching event (counted from its Head).
    void start(const TTrack* const* tracks, std::size_t count, std::uint16_t mask,
               std::uint8_t channel) noexcept;
    // The next event of the walk, nullptr at the end. Advances the cursor taken to the next
    // event of its track that matches mask and channel.
    PTrackEvent next(std::uint16_t mask, std::uint8_t channel) noexcept;
    // Track index of the event that the last next() returned.
    std::size_t lastTrack() const noexcept { return m_lastTrack; }
    // Per track, the next event of the walk (nullptr when the track is done).
    PTrackEvent cursor(std::size_t track) const noexcept { return m_cursors[track]; }
    // Forgets all cursors.
    void clear() noexcept;

private:
    static constexpr std::size_t kLeaves = 128; // a power of two of at least kMaxTracks
    static constexpr std::uint64_t kDone = ~std::uint64_t{0};

    // Match key: time (offset to unsigned) above, track index below, so one comparison orders
    // by time and then by track. kDone for a track without events left.
    static std::uint64_t key(const TTrackEvent* event, std::size_t track) noexcept {
        if (!event)
            return kDone;
        const auto time = static_cast<std::uint32_t>(event->Time) ^ 0x80000000u;
        return (std::uint64_t{time} << 8) | track;
    }

    std::array<PTrackEvent, kMaxTracks> m_cursors{};
    // m_tree[0] holds the winner, m_tree[1 .. m_leaves - 1] the losers of the inner matches;
    // leaf i (track i) sits below node (m_leaves + i) / 2.
    std::array<std::uint64_t, kLeaves> m_tree{};
    std::size_t m_leaves = 1;
    std::size_t m_lastTrack = 0;
};
