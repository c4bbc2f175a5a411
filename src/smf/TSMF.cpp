#include "smf/TSMF.h"

#include "smf/StatusText.h"

#include <algorithm>

namespace {

std::uint16_t heldDivision(std::uint16_t division) {
    return std::clamp<std::uint16_t>(division, 1, 0x7FFF);
}

} // namespace

TSMF::TSMF() {
    initPlayback();
}

TSMF::TSMF(std::uint16_t format, std::uint16_t division)
    : m_format(format <= 1 ? format : 1), m_division(heldDivision(division)) {
    initPlayback();
}

TSMF::~TSMF() {
    teardownPlayback();
    try {
        if (OnDestroy)
            OnDestroy(*this);
    } catch (...) {
        // A failing handler does not keep the object alive.
    }
    OnDestroy = nullptr;
    OnFileNameChange = nullptr;
    try {
        Clear();
    } catch (...) {
    }
}

void TSMF::Clear() {
    // The timer thread reads the tracks while playing.
    if (IsPlaying())
        StopAndWait();
    for (std::size_t i = m_trackCount; i-- > 0;)
        m_tracks[i].reset();
    m_walk.clear();
    invalidateTimeCaches();
    m_trackCount = 0;
    m_format = 0;
    m_division = 1;
    m_tracksNotRead = 0;
    m_eventsSkipped = 0;
    m_playListDirty = true;
    SetFileName("");
}

void TSMF::SetFileName(std::string_view name) {
    m_fileName.assign(name.substr(0, kMaxFileName));
    if (OnFileNameChange)
        OnFileNameChange(*this);
}

TTrack* TSMF::GetTrack(int index) const noexcept {
    if (index < 0 || index >= m_trackCount)
        return nullptr;
    return m_tracks[static_cast<std::size_t>(index)].get();
}

bool TSMF::AddTrack(std::unique_ptr<TTrack>&& track) {
    if (!track || m_trackCount >= kMaxTracks)
        return false;
    m_tracks[m_trackCount++] = std::move(track);
    trackSetChanged();
    if (m_trackCount > 1 && m_format == 0)
        m_format = 1;
    return true;
}

bool TSMF::MergeTrack(std::unique_ptr<TTrack>& track, int index) {
    if (!track || index < 0 || index > m_trackCount)
        return false;
    if (index == m_trackCount)
        return AddTrack(std::move(track));
    trackSetChanged(); // first: a copy cut short by a memory failure has changed the track too
    m_tracks[static_cast<std::size_t>(index)]->CopyEventsFrom(*track);
    return true;
}

bool TSMF::ReplaceTrack(int index, std::unique_ptr<TTrack>&& track) {
    if (!track || index < 0 || index >= m_trackCount)
        return false;
    if (IsPlaying()) // the timer thread reads the track that goes
        StopAndWait();
    auto& held = m_tracks[static_cast<std::size_t>(index)];
    if (held.get() == track.get()) {
        // Already held: keep the one owner.
        (void)track.release();
    } else {
        // The walk's cursor into the old track goes with it.
        m_walk.clear();
        held = std::move(track);
    }
    trackSetChanged();
    return true;
}

void TSMF::MergeAllTracks() {
    if (IsPlaying()) // the timer thread reads the tracks that go
        StopAndWait();
    trackSetChanged();
    if (m_trackCount <= 1)
        return;
    m_walk.clear();
    // A track is destroyed only after its events are in the first one; after a memory failure
    // the tracks not merged yet stay, moved up behind the first.
    std::size_t kept = 1;
    try {
        for (std::size_t i = 1; i < m_trackCount; ++i) {
            m_tracks[0]->CopyEventsFrom(*m_tracks[i]);
            m_tracks[i].reset();
        }
    } catch (...) {
        for (std::size_t i = 1; i < m_trackCount; ++i)
            if (m_tracks[i])
                m_tracks[kept++] = std::move(m_tracks[i]);
        m_trackCount = static_cast<std::uint16_t>(kept);
        throw;
    }
    m_trackCount = 1;
}

int TSMF::TrackIndexOf(const TTrackEvent* event) const noexcept {
    if (!event)
        return -1;
    for (std::size_t i = 0; i < m_trackCount; ++i)
        for (const TTrackEvent* e = m_tracks[i]->Head(); e; e = e->Next)
            if (e == event)
                return static_cast<int>(i);
    return -1;
}

PTrackEvent TSMF::FindFirst(std::uint16_t mask, std::uint8_t channel) noexcept {
    std::array<const TTrack*, kMaxTracks> tracks{};
    for (std::size_t i = 0; i < m_trackCount; ++i)
        tracks[i] = m_tracks[i].get();
    m_walk.start(tracks.data(), m_trackCount, mask, channel);
    return m_walk.next(mask, channel);
}

PTrackEvent TSMF::FindNext(std::uint16_t mask, std::uint8_t channel) noexcept {
    return m_walk.next(mask, channel);
}

PTrackEvent TSMF::Cursors(int index) const noexcept {
    if (index < 0 || index >= m_trackCount)
        return nullptr;
    return m_walk.cursor(static_cast<std::size_t>(index));
}

std::string TSMF::StatusText(int code) {
    return statusText(code);
}

void TSMF::trackSetChanged() noexcept {
    m_playListDirty = true;
    // Conversions follow the new track set: the tempo map and the lengths are built again on
    // their next use (it also drops the map's pointers into tracks that are gone).
    invalidateTimeCaches();
}

void TSMF::invalidateTimeCaches() noexcept {
    m_tempoList.clear();
    m_tempoMap.clear();
    m_lengthTicks = 0;
    m_lengthMs = 0;
}
