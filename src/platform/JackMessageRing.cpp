#include "platform/JackMessageRing.h"

#include <jack/midiport.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace platform::internal {

JackMessageRing::JackMessageRing(std::size_t bytes) : m_ring(jack_ringbuffer_create(bytes)) {
    if (!m_ring)
        throw std::bad_alloc();
}

JackMessageRing::~JackMessageRing() {
    jack_ringbuffer_free(m_ring);
}

bool JackMessageRing::write(const BYTE* bytes, std::size_t length, const MidiDue& due) noexcept {
    const Header header{static_cast<std::uint32_t>(length), due.slackUs, due.timeUs, due.kind};
    if (jack_ringbuffer_write_space(m_ring) < sizeof header + length)
        return false;
    jack_ringbuffer_write(m_ring, reinterpret_cast<const char*>(&header), sizeof header);
    jack_ringbuffer_write(m_ring, reinterpret_cast<const char*>(bytes), length);
    return true;
}

void JackMessageRing::playInto(void* portBuffer, const JackPeriod& period) noexcept {
    const std::int64_t endUs =
        period.firstFrames
            ? 0
            : period.startUs + std::int64_t(std::ceil(double(period.frames) / period.framesPerUs));
    Header header{};
    while (jack_ringbuffer_read_space(m_ring) >= sizeof header) {
        jack_ringbuffer_peek(m_ring, reinterpret_cast<char*>(&header), sizeof header);
        if (jack_ringbuffer_read_space(m_ring) < sizeof header + header.size)
            return;
        // Its own moment, not before the message before it, not before this period.
        jack_nframes_t frame = 0;
        std::int64_t atUs = m_lastUs;
        if (!period.firstFrames) {
            if (header.kind == MidiDue::Kind::Scheduled)
                atUs = std::max(atUs, header.timeUs + header.slackUs + period.latencyUs);
            atUs = std::max(atUs, period.startUs);
            if (atUs >= endUs)
                return;
            frame = static_cast<jack_nframes_t>(
                std::max(0.0, std::floor(double(atUs - period.startUs) * period.framesPerUs)));
            frame = std::min(frame, period.frames - 1);
        }
        jack_midi_data_t* room = jack_midi_event_reserve(portBuffer, frame, header.size);
        if (!room) {
            // A full buffer: the next period takes it. One that cannot hold it even empty
            // never will.
            if (header.size <= jack_midi_max_event_size(portBuffer) ||
                jack_midi_get_event_count(portBuffer) > 0)
                return;
            jack_ringbuffer_read_advance(m_ring, sizeof header + header.size);
            ++m_dropped;
            continue;
        }
        jack_ringbuffer_read_advance(m_ring, sizeof header);
        jack_ringbuffer_read(m_ring, reinterpret_cast<char*>(room), header.size);
        m_lastUs = atUs;
    }
}

bool JackMessageRing::canHold(std::size_t length) const noexcept {
    return sizeof(Header) + length < m_ring->size;
}

bool JackMessageRing::empty() const noexcept {
    return jack_ringbuffer_read_space(m_ring) == 0;
}

std::size_t JackMessageRing::count() const noexcept {
    std::size_t n = 0;
    jack_ringbuffer_data_t parts[2];
    jack_ringbuffer_get_read_vector(m_ring, parts);
    std::size_t offset = 0;
    const std::size_t total = parts[0].len + parts[1].len;
    auto byteAt = [&](std::size_t at, char* to, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i, ++at)
            to[i] = at < parts[0].len ? parts[0].buf[at] : parts[1].buf[at - parts[0].len];
    };
    while (offset + sizeof(Header) <= total) {
        Header header{};
        byteAt(offset, reinterpret_cast<char*>(&header), sizeof header);
        offset += sizeof header + header.size;
        ++n;
    }
    return n;
}

void JackMessageRing::reset() noexcept {
    jack_ringbuffer_reset(m_ring);
    m_lastUs = INT64_MIN;
}

std::size_t JackMessageRing::dropped() const noexcept {
    return m_dropped;
}

} // namespace platform::internal
