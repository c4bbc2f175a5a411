#include "smf/TempoMap.h"

#include "smf/Rounding.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

void TempoMap::clear() noexcept {
    m_times.clear();
    m_tempos.clear();
    m_msPerTick.clear();
    m_msPerTickFast.clear();
    m_startMs.clear();
    m_lastSegment = 0;
}

void TempoMap::build(const std::vector<Change>& changes, std::uint16_t division) {
    clear();
    const long double d = division ? division : 1;
    m_times.reserve(changes.size());
    m_tempos.reserve(changes.size());
    m_msPerTick.reserve(changes.size());
    m_msPerTickFast.reserve(changes.size());
    m_startMs.reserve(changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const std::int32_t start = i == 0 ? 0 : changes[i].time;
        std::int64_t before = 0;
        if (i > 0)
            before = m_startMs.back() +
                     segmentMs(std::int64_t{start} - m_times.back(), m_times.size() - 1);
        m_times.push_back(start);
        m_tempos.push_back(changes[i].tempo);
        m_msPerTick.push_back(static_cast<long double>(changes[i].tempo) / d);
        m_msPerTickFast.push_back(static_cast<double>(changes[i].tempo) /
                                  (1000.0 * static_cast<double>(d)));
        m_startMs.push_back(before);
    }
}

// The result is defined by the extended computation. In double precision the same product is
// within 2.3e-16 of the exact value, the extended one within 2e-19; so when the double value lies
// farther than 1e-15 of itself from the nearest half, all three round to the same integer and the
// extended computation is not needed. Near a half (and for huge values) it is done.
std::int64_t TempoMap::segmentMs(std::int64_t ticks, std::size_t i) const noexcept {
    static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must round to double");
    const double value = static_cast<double>(ticks) * m_msPerTickFast[i];
    const double magnitude = std::fabs(value);
    if (magnitude < 1e15) {
        // Adding and taking away 1.5 * 2^52 rounds to an integer, halves to even.
        constexpr double shift = 6755399441055744.0;
        const double rounded = (value + shift) - shift;
        if (0.5 - std::fabs(value - rounded) > 1e-15 * magnitude)
            return static_cast<std::int64_t>(rounded);
    }
    return roundHalfEven(static_cast<long double>(ticks) / 1000.0L * m_msPerTick[i]);
}

std::size_t TempoMap::segmentOf(std::int32_t ticks) const noexcept {
    const std::size_t last = m_lastSegment;
    if (last < m_times.size() && (last == 0 || m_times[last] <= ticks) &&
        (last + 1 == m_times.size() || ticks < m_times[last + 1]))
        return last;
    // The last segment whose start (from the second on) is at or before ticks.
    auto it = std::upper_bound(m_times.begin() + 1, m_times.end(), ticks);
    const auto segment = static_cast<std::size_t>(it - m_times.begin()) - 1;
    m_lastSegment = segment;
    return segment;
}

std::int64_t TempoMap::ticksToMs(std::int32_t ticks) const noexcept {
    const std::size_t i = segmentOf(ticks);
    return m_startMs[i] + segmentMs(std::int64_t{ticks} - m_times[i], i);
}
