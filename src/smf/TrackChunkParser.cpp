#include "smf/TrackChunkParser.h"

#include "smf/ProgressDisplay.h"
#include "smf/THugeByteArray.h"
#include "smf/TTrack.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Progress steps through a chunk: `share` points from the display's position at the start, an
// update every `step` bytes (about share / f updates, f = 10, 5 or 1 by chunk size).
class ChunkProgress {
public:
    ChunkProgress(ProgressDisplay* display, int share, std::int64_t length) : m_length(length) {
        if (!display || length <= 0)
            return;
        m_base = display->position();
        if (m_base + share > 100)
            share = 100 - m_base;
        if (share <= 0)
            return;
        m_display = display;
        m_share = share;
        const std::int64_t f = length <= 100000 ? 10 : (length <= 500000 ? 5 : 1);
        m_step = length * f / share;
        m_next = m_step;
    }

    // Position in bytes reached.
    void reached(std::int64_t position) {
        if (!m_display || position <= m_next)
            return;
        m_display->setPosition(static_cast<int>(m_share * position / m_length + m_base));
        m_next += m_step > 0 ? m_step : position - m_next;
    }

private:
    ProgressDisplay* m_display = nullptr;
    std::int64_t m_length;
    std::int64_t m_base = 0;
    std::int64_t m_share = 0;
    std::int64_t m_step = 0;
    std::int64_t m_next = 0;
};

// A variable-length quantity of at most four bytes; false when it runs past the end or needs a
// fifth byte.
inline bool readVlq(const std::uint8_t*& p, const std::uint8_t* end, std::uint32_t& value) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        if (p == end)
            return false;
        const std::uint8_t b = *p++;
        v = (v << 7) | (b & 0x7Fu);
        if (!(b & 0x80)) {
            value = v;
            return true;
        }
    }
    return false;
}

// Data bytes of a system common or real-time message found inside a track chunk; -1 for the
// undefined status bytes F4, F5, F9 and FD.
constexpr int strayMessageLength(std::uint8_t status) {
    switch (status) {
    case 0xF1: // time code quarter frame
    case 0xF3: // song select
        return 1;
    case 0xF2: // song position pointer
        return 2;
    case 0xF6: // tune request
    case 0xF8: // timing clock
    case 0xFA: // start
    case 0xFB: // continue
    case 0xFC: // stop
    case 0xFE: // active sensing
        return 0;
    default:
        return -1;
    }
}

} // namespace

// Links parsed events after the track's last one, keeping the list's ends in locals while the
// chunk is read (the event stores cannot disturb them) and handing them back to the track when
// parsing ends, also by an exception.
class TrackChunkParser::Linker {
public:
    explicit Linker(TTrack& track)
        : m_track(track), m_end(track.m_endOfTrack), m_tail(track.m_tail),
          m_time(m_tail ? m_tail->Time : 0) {}
    ~Linker() {
        m_track.m_tail = m_tail;
        if (m_keptEnd > m_track.m_keptEnd)
            m_track.m_keptEnd = m_keptEnd;
        m_track.placeEnd(m_tail ? m_tail->Time : 0);
        m_track.m_count += m_added;
        m_track.m_skippedEvents += m_skipped;
    }
    Linker(const Linker&) = delete;
    Linker& operator=(const Linker&) = delete;

    // Links an event whose Time holds its delta (never an end of track).
    void link(TTrackEvent& event) {
        event.Time = static_cast<std::int32_t>(advance(static_cast<std::uint32_t>(event.Time)));
        event.Next = m_end;
        if (m_tail)
            m_tail->Next = &event;
        else
            m_track.m_head = &event;
        m_tail = &event;
        ++m_added;
    }
    // A message that is read and dropped: its delta still moves the time on.
    void skip(std::uint32_t delta) {
        advance(delta);
        ++m_skipped;
    }
    // The chunk's end-of-track event, `delta` ticks after the last event read.
    void endAt(std::uint32_t delta) { m_keptEnd = static_cast<std::int32_t>(advance(delta)); }

private:
    std::int64_t advance(std::uint32_t delta) {
        constexpr std::int64_t latest = std::numeric_limits<std::int32_t>::max();
        m_time += delta;
        if (m_time > latest)
            m_time = latest;
        return m_time;
    }

    TTrack& m_track;
    TTrackEvent* const m_end;
    TTrackEvent* m_tail;
    std::int64_t m_time;
    std::int32_t m_keptEnd = 0;
    std::int32_t m_added = 0;
    std::int32_t m_skipped = 0;
};

void TrackChunkParser::parse(TTrack& track, const THugeByteArray& bytes, std::int32_t length,
                             ProgressDisplay* progress, int share) {
    if (length <= 0)
        return;
    const std::uint8_t* const begin = bytes.BytePtr(0);
    const std::uint8_t* const end = begin + length;
    const std::uint8_t* p = begin;
    TDynamicArray& events = track.m_events;
    TDynamicList& data = track.m_dataPool;
    ChunkProgress chunkProgress(progress, share, length);
    std::uint8_t running = track.m_runningStatus;
    Linker linker(track);

    // One event per round. A round that does not link its record gives it back; a dropped
    // message goes on with the next event, anything else ends the chunk.
    enum class Round { Linked, Dropped, End };
    auto parseEvent = [&](TTrackEvent& event) -> Round {
        std::uint32_t delta;
        if (!readVlq(p, end, delta) || p == end)
            return Round::End;
        std::uint8_t status = *p;
        if (status < 0x80) {
            if (running == 0)
                return Round::End; // a data byte with no status in force
            status = running;
        } else {
            ++p;
            if (status < 0xF0)
                running = status;
        }

        if (status < 0xF0) {
            if (p == end || *p > 0x7F)
                return Round::End;
            const std::uint8_t data1 = *p++;
            std::uint8_t data2 = 0;
            if (!hasOneDataByte(status)) {
                if (p == end || *p > 0x7F)
                    return Round::End;
                data2 = *p++;
            }
            event = TTrackEvent{nullptr, static_cast<std::int32_t>(delta), status, data1, data2, 0,
                                nullptr};
            linker.link(event);
            return Round::Linked;
        }

        if (status != 0xF0 && status != 0xF7 && status != 0xFF) {
            // System common and real-time bytes have no place in a MIDI file (and are never
            // played from one): read with their MIDI lengths and dropped. The undefined ones
            // have no known length, so they are damage.
            const int dataBytes = strayMessageLength(status);
            if (dataBytes < 0)
                return Round::End;
            for (int i = 0; i < dataBytes; ++i)
                if (p == end || *p++ > 0x7F)
                    return Round::End;
            linker.skip(delta);
            return Round::Dropped;
        }

        std::uint8_t type = 0;
        if (status == 0xFF) {
            if (p == end)
                return Round::End;
            type = *p++;
        }
        std::uint32_t size;
        if (!readVlq(p, end, size) || size > static_cast<std::uint64_t>(end - p))
            return Round::End;
        if (status == 0xFF && type == kMetaEndOfTrack) {
            // The track has its own end-of-track event; it keeps this one's time.
            linker.endAt(delta);
            return Round::End;
        }
        std::uint8_t* copy;
        std::uint32_t stored;
        if (status == 0xFF) {
            stored = size;
            copy = reinterpret_cast<std::uint8_t*>(data.AddData(p, size));
        } else {
            // SysEx data is kept with its status byte in front.
            stored = size + 1;
            copy = reinterpret_cast<std::uint8_t*>(data.Alloc(stored));
            copy[0] = status;
            std::memcpy(copy + 1, p, size);
        }
        p += size;
        event =
            TTrackEvent{nullptr, static_cast<std::int32_t>(delta), status, type, 0, stored, copy};
        linker.link(event);
        return Round::Linked;
    };

    std::int32_t rounds = 0;
    while (p < end) {
        if (events.AtBlockEnd() && rounds > 0) {
            // The rest of the chunk at the bytes per event read so far, and a little more, so
            // that a track ends with little unused room; but never more than four times what
            // the track holds already, since the bytes per event of what is left may be far
            // more.
            const std::int64_t rest = (end - p) * rounds / (p - begin);
            events.Expect(static_cast<std::uint32_t>(
                std::min<std::int64_t>(rest + rest / 16 + 16, 4 * std::int64_t{rounds})));
        }
        ++rounds;
        auto* event = static_cast<PTrackEvent>(events.Add());
        const Round round = parseEvent(*event);
        if (round != Round::Linked) {
            events.RemoveLast();
            if (round == Round::End)
                break;
        }
        chunkProgress.reached(p - begin);
    }
    track.m_runningStatus = running;
}
