#pragma once
// The events of one track: a singly linked list in time order, always closed by its one
// end-of-track meta event. Add operations take delta times (ticks after the current last event),
// Insert operations and MoveEvent absolute times. Event records and data come from the track's
// own pools and stay in place until the track is destroyed, also after an event is unlinked.

#include "smf/TDynamicArray.h"
#include "smf/TDynamicList.h"
#include "smf/TTrackEvent.h"
#include "smf/TiePlacement.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>

class ProgressDisplay;
class THugeByteArray;
class TrackChunkParser;

class TTrack {
public:
    // Pool parameters. Both pools start small and double their blocks as the track grows (the
    // reader sizes the next event block for the rest of its chunk), so that the many short
    // tracks of a song hold little memory: event records from a block of 512 bytes up to blocks
    // of 2 MB (few blocks, and few allocations, for a long track), data from 128 bytes up to
    // 10000 (a longer item gets a block of its own).
    static constexpr std::uint16_t kFirstEventBlockBytes = 512;
    static constexpr std::uint32_t kEventBlockBytes = 2 * 1024 * 1024;
    static constexpr std::uint16_t kFirstDataBlockBytes = 128;
    static constexpr std::uint16_t kDataBlockBytes = 10000;
    // Longest data a track event can carry: what one variable-length quantity can count
    // (plus the stored status byte of a SysEx event).
    static constexpr std::uint32_t kMaxDataLength = 0x0FFFFFFF;

    // An empty track: only the end-of-track event, at time 0. Throws EMemory.
    TTrack();
    // A track parsed from the first `length` bytes of a track chunk. The progress display, if
    // any, advances by up to `share` points from its current position while parsing.
    static std::unique_ptr<TTrack> CreateFromData(const THugeByteArray& bytes, std::int32_t length,
                                                  ProgressDisplay* progress = nullptr,
                                                  int share = 0);

    TTrack(const TTrack&) = delete;
    TTrack& operator=(const TTrack&) = delete;

    // First event; the end-of-track event when the track is empty.
    PTrackEvent Head() const noexcept { return m_head; }
    // Last event before the end-of-track event; nullptr when the track is empty.
    PTrackEvent Tail() const noexcept { return m_tail; }
    PTrackEvent EndOfTrack() const noexcept { return m_endOfTrack; }
    // Running status in force at the end of the chunk this track was parsed from.
    std::uint8_t RunningStatus() const noexcept { return m_runningStatus; }
    // Upper bound of the events linked: 1 for the end of track plus 1 per append or insertion.
    std::int32_t Count() const noexcept { return m_count; }
    // Time of the end-of-track event: the time of Tail (0 for an empty track), or the later
    // end the track was read or merged with, so that the silence at its end is kept.
    std::int32_t Length() const noexcept { return m_endOfTrack->Time; }
    // System common and real-time messages the chunk this track was read from held, which a
    // MIDI file cannot carry; they were read with their lengths and dropped.
    std::int32_t SkippedEvents() const noexcept { return m_skippedEvents; }

    TDynamicArray& Events() noexcept { return m_events; }
    const TDynamicArray& Events() const noexcept { return m_events; }
    TDynamicList& DataPool() noexcept { return m_dataPool; }
    const TDynamicList& DataPool() const noexcept { return m_dataPool; }

    // Links Event after the last event; its Time is a delta on entry (a negative one counts as
    // 0) and absolute afterwards (at most the largest 32-bit time). False, and nothing changed,
    // for nullptr or an end-of-track event.
    bool Append(PTrackEvent Event) noexcept;
    // Links Event (absolute Time; a negative one counts as 0) in time order, searching from
    // Start (an event of this track). A Start after the insertion point is searched from Head.
    // False for nullptr or an end-of-track event. Throws ESMF "TTrack: Insert failed. Internal
    // structure error" when no Start is given and a search is needed; the track is unchanged.
    bool Insert(PTrackEvent Event, PTrackEvent Start, TiePlacement placement);
    // Insert searching from Head.
    bool InsertEvent(PTrackEvent Event, TiePlacement placement);
    // Unlinks Event from the list; its storage stays. Nothing for nullptr, the end-of-track
    // event or an event not in this track. Count is not changed.
    void UnlinkEvent(PTrackEvent Event) noexcept;
    // Moves an event of this track to a new absolute time. Nothing for nullptr, the end-of-track
    // event or an event not in this track.
    void MoveEvent(PTrackEvent Event, std::int32_t NewTime, TiePlacement placement);
    // Merges copies of all events of Source (data included) into this track; the copies go
    // after events of equal time already here, and the track ends at the later of the two
    // ends. Source may be this track.
    void CopyEventsFrom(const TTrack& Source);

    // Channel message of up to two data bytes. nullptr when refused (an end-of-track status).
    PTrackEvent AddShortMsg(std::int32_t delta, std::uint8_t status, std::uint8_t data1,
                            std::uint8_t data2);
    PTrackEvent InsertShortMsg(std::int32_t time, std::uint8_t status, std::uint8_t data1,
                               std::uint8_t data2);
    // SysEx message; bytes begin with their status byte (F0 or F7), which Status takes (OR F0;
    // F0 when size is 0). nullptr for data longer than a track event can carry.
    PTrackEvent AddSysEx(std::int32_t delta, const std::uint8_t* bytes, std::uint32_t size);
    PTrackEvent InsertSysEx(std::int32_t time, const std::uint8_t* bytes, std::uint32_t size,
                            TiePlacement placement);
    // AddSysEx of size bytes of the array from start. False when the array is nullptr or size
    // is 0. The caller keeps start + size within the array.
    bool AddSysExFromHuge(std::int32_t delta, const THugeByteArray* bytes, std::int32_t start,
                          std::uint32_t size);
    // Meta event with a copy of the bytes. nullptr, and nothing added, for no data, for type
    // 0x2F (the track has its end-of-track event) and for data longer than an event can carry.
    PTrackEvent AddMeta(std::int32_t delta, std::uint8_t type, const std::uint8_t* bytes,
                        std::uint32_t size);
    PTrackEvent InsertMeta(std::int32_t time, std::uint8_t type, const std::uint8_t* bytes,
                           std::uint32_t size);
    // Set-tempo meta event: 60,000,000 / bpm microseconds per quarter note, rounded half to
    // even and kept within 1..0xFFFFFF. nullptr for a tempo that is not above 0.
    PTrackEvent AddTempo(std::int32_t delta, double bpm);
    PTrackEvent InsertTempo(std::int32_t time, double bpm);
    // Sequence/track name (meta type 3) and marker (meta type 6) with the text's characters.
    PTrackEvent AddTrackName(std::int32_t delta, std::string_view name);
    PTrackEvent AddMarker(std::int32_t delta, std::string_view text);

private:
    friend class TrackChunkParser;

    // A fresh record from the event pool with every field set.
    PTrackEvent newRecord(const TTrackEvent& fields);
    // Links a fresh record by Append or InsertEvent; gives it back when refused.
    PTrackEvent linkNew(PTrackEvent record, bool append);
    PTrackEvent makeSysEx(std::int32_t time, const std::uint8_t* bytes, std::uint32_t size);
    PTrackEvent makeMeta(std::int32_t time, std::uint8_t type, const std::uint8_t* bytes,
                         std::uint32_t size);
    bool unlink(PTrackEvent Event) noexcept;
    // Append of an event known to be no end-of-track event.
    void appendChecked(PTrackEvent Event) noexcept;
    // Puts the end-of-track event at the later of `lastTime` and the kept end.
    void placeEnd(std::int32_t lastTime) noexcept {
        m_endOfTrack->Time = lastTime > m_keptEnd ? lastTime : m_keptEnd;
    }

    TDynamicArray m_events;
    TDynamicList m_dataPool;
    PTrackEvent m_head = nullptr;
    PTrackEvent m_tail = nullptr;
    PTrackEvent m_endOfTrack = nullptr;
    std::uint8_t m_runningStatus = 0;
    std::int32_t m_count = 0;
    // End of the track as read from its chunk (or merged in): the end-of-track event never
    // lies before it. 0 for a track built event by event.
    std::int32_t m_keptEnd = 0;
    std::int32_t m_skippedEvents = 0;
};

inline bool TTrack::Append(PTrackEvent Event) noexcept {
    if (!Event || isEndOfTrack(*Event))
        return false;
    appendChecked(Event);
    return true;
}

inline void TTrack::appendChecked(PTrackEvent Event) noexcept {
    const std::int64_t delta = Event->Time > 0 ? Event->Time : 0;
    if (m_tail) {
        Event->Next = m_tail->Next;
        m_tail->Next = Event;
        const std::int64_t time = m_tail->Time + delta;
        constexpr std::int64_t latest = std::numeric_limits<std::int32_t>::max();
        Event->Time = static_cast<std::int32_t>(time < latest ? time : latest);
    } else {
        Event->Next = m_head;
        m_head = Event;
        Event->Time = static_cast<std::int32_t>(delta);
    }
    m_tail = Event;
    placeEnd(Event->Time);
    ++m_count;
}
