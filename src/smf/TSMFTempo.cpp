// Tempo map and time conversion of TSMF.

#include "smf/EventMask.h"
#include "smf/Rounding.h"
#include "smf/TSMF.h"

namespace {

constexpr std::uint32_t kDefaultTempo = 500000; // 120 beats per minute

} // namespace

// Reads microseconds per quarter note, most significant byte first: 07 A1 20 gives 500000. An
// event with fewer than three bytes or no data gives 0.
std::uint32_t TSMF::TempoOf(const TTrackEvent& event) noexcept {
    if (event.Length < 3 || !event.DataPtr)
        return 0;
    const std::uint8_t* d = event.DataPtr;
    return (std::uint32_t{d[0]} << 16) | (std::uint32_t{d[1]} << 8) | d[2];
}

// Built on first use; a filled map is taken as current, so it must be emptied when tempo events
// change.
void TSMF::BuildTempoMap() {
    if (!m_tempoMap.empty())
        return;
    m_tempoList.clear();
    std::vector<TempoMap::Change> changes;
    // Its own walk, so that a walk the caller has going is left where it is.
    MergedWalk walk;
    std::array<const TTrack*, kMaxTracks> tracks{};
    for (std::size_t i = 0; i < m_trackCount; ++i)
        tracks[i] = m_tracks[i].get();
    walk.start(tracks.data(), m_trackCount, emMeta, kAllChannels);
    for (PTrackEvent e = walk.next(emMeta, kAllChannels); e; e = walk.next(emMeta, kAllChannels)) {
        // A set-tempo event needs its three bytes to say a tempo.
        if (e->Data1 == kMetaTempo && e->Length >= 3 && e->DataPtr) {
            m_tempoList.push_back(e);
            changes.push_back({e->Time, TempoOf(*e)});
        }
    }
    if (changes.empty()) {
        // A song without tempo gets a real 120 event at tick 0 of its first track, so a mere
        // question about time can add an event.
        if (m_trackCount > 0) {
            PTrackEvent inserted = m_tracks[0]->InsertTempo(0, 120.0);
            if (inserted)
                m_tempoList.push_back(inserted);
        }
        // Added even when there are no tracks, so that the map has a tempo to answer with.
        changes.push_back({0, kDefaultTempo});
    }
    m_tempoMap.build(changes, m_division);
}

// 0 in the cache means not yet computed. A song without length therefore counts as 1 tick, which
// also keeps position 0 from being its end.
std::int32_t TSMF::GetLengthTicks() {
    if (m_lengthTicks == 0) {
        std::int32_t longest = 0;
        for (std::size_t i = 0; i < m_trackCount; ++i)
            longest = std::max(longest, m_tracks[i]->Length());
        m_lengthTicks = longest > 0 ? longest : 1;
    }
    return m_lengthTicks;
}

// The factor is a percentage and a higher one shortens times: 500000 at 125 becomes 500000 / 125 *
// 100 = 400000.
std::int64_t TSMF::scaled(std::int64_t value) const noexcept {
    return roundHalfEven(static_cast<long double>(value) / m_tempoFactor * 100.0L);
}

std::int32_t TSMF::TempoAt(std::int32_t ticks) {
    BuildTempoMap();
    return static_cast<std::int32_t>(m_tempoMap.tempoAt(ticks));
}

std::int32_t TSMF::TempoAtScaled(std::int32_t ticks) {
    return saturate32(scaled(TempoAt(ticks)));
}

// Ticks past the end of the song count as its end.
std::int32_t TSMF::TicksToMs(std::int32_t ticks) {
    const std::int32_t length = GetLengthTicks();
    if (ticks > length)
        ticks = length;
    BuildTempoMap();
    return saturate32(m_tempoMap.ticksToMs(ticks));
}

std::int32_t TSMF::TicksToMsScaled(std::int32_t ticks) {
    return saturate32(scaled(TicksToMs(ticks)));
}

std::int32_t TSMF::LengthMs() {
    return TicksToMs(GetLengthTicks());
}

std::int32_t TSMF::LengthMsScaled() {
    // The cache holds the unscaled length, so it stays good when the tempo factor changes.
    if (m_lengthMs == 0)
        m_lengthMs = TicksToMs(GetLengthTicks());
    return saturate32(scaled(m_lengthMs));
}

// The first tempo of the map, whatever the playing position is.
std::int32_t TSMF::CurrentTempo() {
    BuildTempoMap();
    return static_cast<std::int32_t>(m_tempoMap.firstTempo());
}

std::int32_t TSMF::CurrentTempoScaled() {
    return saturate32(scaled(CurrentTempo()));
}

double TSMF::TempoToBPM(std::int32_t tempo) noexcept {
    // Zero or less counts as 1 to avoid dividing by zero; 500000 gives 60000000 / 500000 = 120.
    const long double value = tempo > 0 ? tempo : 1;
    return static_cast<double>(60000000.0L / value);
}

double TSMF::BPMAt(std::int32_t ticks) {
    return TempoToBPM(TempoAtScaled(ticks));
}

double TSMF::CurrentBPM() {
    return TempoToBPM(CurrentTempo());
}

double TSMF::CurrentBPMScaled() {
    return TempoToBPM(CurrentTempoScaled());
}

// Reckons the whole time with the scaled first tempo: 1000 ms at 480 ticks per quarter note and
// tempo 500000 gives 1000 * 480 / 500000 * 1000 = 960 ticks.
std::int32_t TSMF::MsToTicks(std::int32_t ms) {
    const std::int32_t tempo = CurrentTempoScaled();
    const long double value = tempo > 0 ? tempo : 1;
    return saturate32(roundHalfEven(static_cast<long double>(ms) * m_division / value * 1000.0L));
}
