#pragma once
// The song's tempo changes as a table of segments, for converting ticks to milliseconds and
// finding the tempo in force. Segment 0 runs from tick 0 with the first tempo; segment i (i > 0)
// from the time of the i-th tempo change. Each segment's length in milliseconds is
// (ticks / 1000) * (tempo / division), rounded half to even on its own in extended floating
// point; the table keeps the sum of the segments before each one (64 bits), so a conversion is a
// binary search, or O(1) when the tick lies in the segment of the previous call.

#include <cstddef>
#include <cstdint>
#include <vector>

class TempoMap {
public:
    struct Change {
        std::int32_t time;   // ticks
        std::uint32_t tempo; // microseconds per quarter note
    };

    // Builds the table from the changes in time order (at least one) and the ticks per quarter
    // note (at least 1).
    void build(const std::vector<Change>& changes, std::uint16_t division);
    void clear() noexcept;
    bool empty() const noexcept { return m_times.empty(); }
    std::size_t size() const noexcept { return m_times.size(); }

    // Tempo of the last change at or before `ticks`; the first change's tempo before the second.
    std::uint32_t tempoAt(std::int32_t ticks) const noexcept { return m_tempos[segmentOf(ticks)]; }
    std::uint32_t firstTempo() const noexcept { return m_tempos.front(); }
    // Milliseconds from tick 0 to `ticks` (64 bits: no song is too long).
    std::int64_t ticksToMs(std::int32_t ticks) const noexcept;

private:
    // Index of the segment holding `ticks`.
    std::size_t segmentOf(std::int32_t ticks) const noexcept;
    // Rounded milliseconds of `ticks` ticks in segment i.
    std::int64_t segmentMs(std::int64_t ticks, std::size_t i) const noexcept;

    std::vector<std::int32_t> m_times; // start of each segment (0 for the first)
    std::vector<std::uint32_t> m_tempos;
    std::vector<long double> m_msPerTick; // tempo / division of each segment
    std::vector<double> m_msPerTickFast;  // tempo / (1000 * division), in double
    std::vector<std::int64_t> m_startMs;  // milliseconds before each segment
    mutable std::size_t m_lastSegment = 0;
};
