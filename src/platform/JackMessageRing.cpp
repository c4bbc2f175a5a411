#include "platform/JackMessageRing.h"

#include <jack/midiport.h>

#include <cstdint>
#include <new>

namespace platform::internal {

JackMessageRing::JackMessageRing(std::size_t bytes) : m_ring(jack_ringbuffer_create(bytes)) {
    if (!m_ring)
        throw std::bad_alloc();
}

JackMessageRing::~JackMessageRing() {
    jack_ringbuffer_free(m_ring);
}

bool JackMessageRing::write(const BYTE* bytes, std::size_t length) noexcept {
    const auto size = static_cast<std::uint32_t>(length);
    if (jack_ringbuffer_write_space(m_ring) < sizeof size + length)
        return false;
    jack_ringbuffer_write(m_ring, reinterpret_cast<const char*>(&size), sizeof size);
    jack_ringbuffer_write(m_ring, reinterpret_cast<const char*>(bytes), length);
    return true;
}

void JackMessageRing::playInto(void* portBuffer) noexcept {
    bool wrote = false;
    std::uint32_t size = 0;
    while (jack_ringbuffer_read_space(m_ring) >= sizeof size) {
        jack_ringbuffer_peek(m_ring, reinterpret_cast<char*>(&size), sizeof size);
        if (jack_ringbuffer_read_space(m_ring) < sizeof size + size)
            return;
        jack_midi_data_t* room = jack_midi_event_reserve(portBuffer, 0, size);
        if (!room && wrote)
            return;
        jack_ringbuffer_read_advance(m_ring, sizeof size);
        if (!room) {
            jack_ringbuffer_read_advance(m_ring, size);
            continue;
        }
        jack_ringbuffer_read(m_ring, reinterpret_cast<char*>(room), size);
        wrote = true;
    }
}

bool JackMessageRing::canHold(std::size_t length) const noexcept {
    return sizeof(std::uint32_t) + length < m_ring->size;
}

void JackMessageRing::reset() noexcept {
    jack_ringbuffer_reset(m_ring);
}

} // namespace platform::internal
