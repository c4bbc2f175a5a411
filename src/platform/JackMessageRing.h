#pragma once
// Internal: whole MIDI messages on their way to a JACK output port, in order. One thread writes
// them; the port's process callback plays them into the period's buffer.

#include "platform/Types.h"

#include <jack/ringbuffer.h>

#include <cstddef>

namespace platform::internal {

class JackMessageRing {
public:
    // Room for `bytes` of messages (each also takes a small header). Throws std::bad_alloc.
    explicit JackMessageRing(std::size_t bytes);
    ~JackMessageRing();
    JackMessageRing(const JackMessageRing&) = delete;
    JackMessageRing& operator=(const JackMessageRing&) = delete;

    // The writer: queues one message; false when there is no room for it now. Never blocks or
    // allocates.
    bool write(const BYTE* bytes, std::size_t length) noexcept;
    // The process callback: writes what is queued into this period's port buffer at its first
    // frame, in order; what does not fit waits for the next period. A message larger than an
    // empty buffer can ever hold is dropped. Never blocks or allocates.
    void playInto(void* portBuffer) noexcept;
    // Whether a message of `length` bytes fits the ring at all (when it is empty).
    bool canHold(std::size_t length) const noexcept;
    // Empties the ring; only while neither side uses it.
    void reset() noexcept;

private:
    jack_ringbuffer_t* m_ring;
};

} // namespace platform::internal
