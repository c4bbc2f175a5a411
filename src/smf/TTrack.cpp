/*
 * Keeps a track's events as a singly linked list in order of absolute time, closed by one
 * end-of-track record that the track makes itself. Records come from m_events and their bytes are
 * copied into m_dataPool, so an event does not depend on the caller's buffer. The creating methods
 * first make a record and then link it: Add methods append by a delta, Insert methods search for
 * the place of a given time. m_tail is the last event before the end record, and null when there
 * is none; a change of the tail also moves the end record through placeEnd.
 */
#include "smf/TTrack.h"

#include "smf/ESMF.h"
#include "smf/Rounding.h"
#include "smf/THugeByteArray.h"
#include "smf/TrackChunkParser.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint8_t kMetaTrackName = 0x03;
constexpr std::uint8_t kMetaMarker = 0x06;
// The most that the three bytes of a tempo event can hold.
constexpr std::int64_t kLargestTempo = 0xFFFFFF;

std::int32_t notNegative(std::int32_t time) {
    return time > 0 ? time : 0;
}

// Three bytes of microseconds per quarter note, most significant first; false when bpm is not a
// tempo.
bool tempoBytes(double bpm, std::array<std::uint8_t, 3>& bytes) {
    // The negated comparison also turns away NaN.
    if (!(bpm > 0) || !std::isfinite(bpm))
        return false;
    std::int64_t value = roundHalfEven(60000000.0L / static_cast<long double>(bpm));
    // 120 gives 500000, stored as 07 A1 20. A bpm of 3 would need 20000000, more than three bytes
    // hold, so it becomes 16777215.
    value = value < 1 ? 1 : (value > kLargestTempo ? kLargestTempo : value);
    bytes = {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
             static_cast<std::uint8_t>(value)};
    return true;
}

} // namespace

// The end record exists from the start and is counted, so m_head is not null and an empty track
// has a count of 1.
TTrack::TTrack()
    : m_events(sizeof(TTrackEvent), kFirstEventBlockBytes, kEventBlockBytes),
      m_dataPool(kFirstDataBlockBytes, kDataBlockBytes) {
    m_endOfTrack = static_cast<PTrackEvent>(m_events.Add());
    *m_endOfTrack = TTrackEvent{nullptr, 0, kMetaStatus, kMetaEndOfTrack, 0, 0, nullptr};
    m_head = m_endOfTrack;
    m_count = 1;
}

// length may be smaller than the array, as when the file gave fewer bytes than asked for.
std::unique_ptr<TTrack> TTrack::CreateFromData(const THugeByteArray& bytes, std::int32_t length,
                                               ProgressDisplay* progress, int share) {
    auto track = std::make_unique<TTrack>();
    TrackChunkParser::parse(*track, bytes, length, progress, share);
    return track;
}

// Links a record by its time; Start is a hint for the search and must belong to this list. With
// events at 0, 480 and 480, a new one at 480 goes behind both with AfterEqual and between 0 and
// the first 480 with BeforeEqual. Null and end-of-track records are refused, since the track has
// its own end.
bool TTrack::Insert(PTrackEvent Event, PTrackEvent Start, TiePlacement placement) {
    if (!Event || isEndOfTrack(*Event))
        return false;
    Event->Time = notNegative(Event->Time);
    // x goes before the new event when x.Time + e <= Event.Time.
    const std::int64_t e = placement == TiePlacement::BeforeEqual ? 1 : 0;
    const std::int64_t time = Event->Time;
    auto precedes = [e, time](const TTrackEvent* x) { return x->Time + e <= time; };

    // Without a tail, m_head is the end record, so the new event goes in front of it.
    if (!m_tail) {
        Event->Next = m_head;
        m_head = Event;
        m_tail = Event;
        placeEnd(Event->Time);
        ++m_count;
        return true;
    }
    // Events arriving in time order end here without a search.
    if (precedes(m_tail)) {
        Event->Next = m_tail->Next;
        m_tail->Next = Event;
        m_tail = Event;
        placeEnd(Event->Time);
        ++m_count;
        return true;
    }
    if (!Start) {
        Event->Next = nullptr;
        throw ESMF("TTrack: Insert failed. Internal structure error");
    }
    // A start at or after the insertion point cannot be searched forward from.
    PTrackEvent p = (Start == m_endOfTrack || !precedes(Start)) ? m_head : Start;
    // The tail is known not to precede the event, so this stops before passing it. Neither m_tail
    // nor the end record has to change below.
    while (p->Next && precedes(p->Next))
        p = p->Next;
    // The search begins at the head without testing it, so an event that belongs in front of the
    // head is caught here.
    if (p == m_head && !precedes(p)) {
        Event->Next = p;
        m_head = Event;
    } else {
        Event->Next = p->Next;
        p->Next = Event;
    }
    ++m_count;
    return true;
}

bool TTrack::InsertEvent(PTrackEvent Event, TiePlacement placement) {
    return Insert(Event, m_head, placement);
}

// Takes the event out of the chain but leaves the record and its Next as they are. The predecessor
// has to be searched from the head because links run forward only. Returns false for the end
// record and for an event that is not in this list.
bool TTrack::unlink(PTrackEvent Event) noexcept {
    if (!Event || !m_head || Event == m_endOfTrack)
        return false;
    if (Event == m_head) {
        m_head = Event->Next;
        if (Event == m_tail) {
            m_tail = nullptr;
            placeEnd(0);
        }
        return true;
    }
    PTrackEvent p = m_head;
    while (p && p->Next != Event)
        p = p->Next;
    if (!p)
        return false;
    p->Next = Event->Next;
    // The predecessor becomes the last event, and the end record follows it.
    if (Event == m_tail) {
        m_tail = p;
        placeEnd(p->Time);
    }
    return true;
}

void TTrack::UnlinkEvent(PTrackEvent Event) noexcept {
    unlink(Event);
}

// The time is changed while the event is out of the list, which must stay sorted. An event of
// another track is left untouched, and a negative time becomes 0 in Insert.
void TTrack::MoveEvent(PTrackEvent Event, std::int32_t NewTime, TiePlacement placement) {
    if (!unlink(Event))
        return;
    Event->Time = NewTime;
    InsertEvent(Event, placement);
}

void TTrack::CopyEventsFrom(const TTrack& Source) {
    std::vector<const TTrackEvent*> snapshot;
    if (&Source == this) {
        // Copying into the list being walked: take the originals first.
        for (const TTrackEvent* s = m_head; s; s = s->Next)
            snapshot.push_back(s);
    }
    // Each copy serves as the start for the next one. The source is sorted, so the search goes on
    // from there instead of from the head.
    PTrackEvent start = m_head;
    auto copyOne = [&](const TTrackEvent& s) {
        if (isEndOfTrack(s))
            return;
        // Length is kept only together with data, so a copy with a length has bytes behind it.
        const bool hasData = s.Length > 0 && s.DataPtr;
        std::uint8_t* data =
            hasData ? reinterpret_cast<std::uint8_t*>(m_dataPool.AddData(s.DataPtr, s.Length))
                    : nullptr;
        PTrackEvent copy = newRecord(
            TTrackEvent{nullptr, s.Time, s.Status, s.Data1, s.Data2, hasData ? s.Length : 0, data});
        Insert(copy, start, TiePlacement::AfterEqual);
        start = copy;
    };
    const std::int32_t sourceEnd = Source.Length();
    if (&Source == this) {
        for (const TTrackEvent* s : snapshot)
            copyOne(*s);
    } else {
        for (const TTrackEvent* s = Source.m_head; s; s = s->Next)
            copyOne(*s);
    }
    // The silence at the end of the source is part of what was merged.
    if (sourceEnd > m_keptEnd)
        m_keptEnd = sourceEnd;
    // The inserts above placed the end before m_keptEnd was raised, so it is placed once more. A
    // source whose last event is at 960 and whose end is at 1920 raises m_keptEnd to at least
    // 1920.
    placeEnd(m_tail ? m_tail->Time : 0);
}

PTrackEvent TTrack::newRecord(const TTrackEvent& fields) {
    auto* record = static_cast<PTrackEvent>(m_events.Add());
    *record = fields;
    return record;
}

// A refused record is taken back with RemoveLast, which is right only while it is the newest in
// m_events; add no other record between making and linking one.
PTrackEvent TTrack::linkNew(PTrackEvent record, bool append) {
    const bool linked = append ? Append(record) : InsertEvent(record, TiePlacement::AfterEqual);
    if (linked)
        return record;
    m_events.RemoveLast();
    return nullptr;
}

PTrackEvent TTrack::AddShortMsg(std::int32_t delta, std::uint8_t status, std::uint8_t data1,
                                std::uint8_t data2) {
    return linkNew(newRecord(TTrackEvent{nullptr, delta, status, data1, data2, 0, nullptr}), true);
}

PTrackEvent TTrack::InsertShortMsg(std::int32_t time, std::uint8_t status, std::uint8_t data1,
                                   std::uint8_t data2) {
    return linkNew(newRecord(TTrackEvent{nullptr, time, status, data1, data2, 0, nullptr}), false);
}

// The data includes the leading status byte, hence the limit of one more than kMaxDataLength. The
// status comes from the first byte with its high half set: F0 stays F0, F7 stays F7, and 00
// becomes F0. Without bytes it is F0.
PTrackEvent TTrack::makeSysEx(std::int32_t time, const std::uint8_t* bytes, std::uint32_t size) {
    if (size > kMaxDataLength + 1 || (size > 0 && !bytes))
        return nullptr;
    auto* data = reinterpret_cast<std::uint8_t*>(m_dataPool.AddData(bytes, size));
    const std::uint8_t status = size > 0 ? static_cast<std::uint8_t>(bytes[0] | 0xF0) : 0xF0;
    return newRecord(TTrackEvent{nullptr, time, status, 0, 0, size, data});
}

PTrackEvent TTrack::AddSysEx(std::int32_t delta, const std::uint8_t* bytes, std::uint32_t size) {
    PTrackEvent record = makeSysEx(delta, bytes, size);
    return record ? linkNew(record, true) : nullptr;
}

PTrackEvent TTrack::InsertSysEx(std::int32_t time, const std::uint8_t* bytes, std::uint32_t size,
                                TiePlacement placement) {
    PTrackEvent record = makeSysEx(time, bytes, size);
    if (!record)
        return nullptr;
    // Linked here and not through linkNew, which has a fixed placement for ties.
    if (InsertEvent(record, placement))
        return record;
    m_events.RemoveLast();
    return nullptr;
}

// The caller must make sure that size bytes follow start in the array.
bool TTrack::AddSysExFromHuge(std::int32_t delta, const THugeByteArray* bytes, std::int32_t start,
                              std::uint32_t size) {
    if (!bytes || size == 0)
        return false;
    return AddSysEx(delta, bytes->BytePtr(start), size) != nullptr;
}

// Refuses a second end of track and empty data, so AddTrackName and AddMarker return null for an
// empty text.
PTrackEvent TTrack::makeMeta(std::int32_t time, std::uint8_t type, const std::uint8_t* bytes,
                             std::uint32_t size) {
    if (!bytes || size == 0 || size > kMaxDataLength || type == kMetaEndOfTrack)
        return nullptr;
    auto* data = reinterpret_cast<std::uint8_t*>(m_dataPool.AddData(bytes, size));
    return newRecord(TTrackEvent{nullptr, time, kMetaStatus, type, 0, size, data});
}

PTrackEvent TTrack::AddMeta(std::int32_t delta, std::uint8_t type, const std::uint8_t* bytes,
                            std::uint32_t size) {
    PTrackEvent record = makeMeta(delta, type, bytes, size);
    return record ? linkNew(record, true) : nullptr;
}

PTrackEvent TTrack::InsertMeta(std::int32_t time, std::uint8_t type, const std::uint8_t* bytes,
                               std::uint32_t size) {
    PTrackEvent record = makeMeta(time, type, bytes, size);
    return record ? linkNew(record, false) : nullptr;
}

// Returns null and adds nothing when bpm is zero, negative or not finite.
PTrackEvent TTrack::AddTempo(std::int32_t delta, double bpm) {
    std::array<std::uint8_t, 3> bytes{};
    return tempoBytes(bpm, bytes) ? AddMeta(delta, kMetaTempo, bytes.data(), 3) : nullptr;
}

PTrackEvent TTrack::InsertTempo(std::int32_t time, double bpm) {
    std::array<std::uint8_t, 3> bytes{};
    return tempoBytes(bpm, bytes) ? InsertMeta(time, kMetaTempo, bytes.data(), 3) : nullptr;
}

// The text is stored by its length, without a terminating zero.
PTrackEvent TTrack::AddTrackName(std::int32_t delta, std::string_view name) {
    return AddMeta(delta, kMetaTrackName, reinterpret_cast<const std::uint8_t*>(name.data()),
                   static_cast<std::uint32_t>(name.size()));
}

PTrackEvent TTrack::AddMarker(std::int32_t delta, std::string_view text) {
    return AddMeta(delta, kMetaMarker, reinterpret_cast<const std::uint8_t*>(text.data()),
                   static_cast<std::uint32_t>(text.size()));
}
