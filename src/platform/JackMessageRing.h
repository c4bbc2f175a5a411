#pragma once
// Internal: whole MIDI messages on their way to a JACK output port, in order, each with the
// time it is due. One thread writes them; the port's process callback places them in the
// period's buffer: a live message at the first frame it can have, a scheduled one at the frame
// of its time plus the port's latency, and each at the later of its own frame and the frame of
// the message before it, so that the order never changes. What does not fall into this period
// (or does not fit its buffer) waits for the next one, and everything after it with it.

#include "platform/MidiDue.h"
#include "platform/Types.h"

#include <jack/ringbuffer.h>
#include <jack/types.h>

#include <cstddef>
#include <cstdint>

namespace platform::internal {

// The period the process callback writes.
struct JackPeriod {
    jack_nframes_t frames = 0;
    // The monotonic microsecond (platform::monotonicUs) of the period's first frame.
    std::int64_t startUs = 0;
    double framesPerUs = 0;
    // Added to the time of every scheduled message: the port's buffering (one period).
    std::int64_t latencyUs = 0;
    // Every message at the first frame it can have, whatever its time.
    bool firstFrames = false;
};

class JackMessageRing {
public:
    // Room for `bytes` of messages (each also takes a small header). Throws std::bad_alloc.
    explicit JackMessageRing(std::size_t bytes);
    ~JackMessageRing();
    JackMessageRing(const JackMessageRing&) = delete;
    JackMessageRing& operator=(const JackMessageRing&) = delete;

    // The writer: queues one message; false when there is no room for it now. Never blocks or
    // allocates.
    bool write(const BYTE* bytes, std::size_t length, const MidiDue& due) noexcept;
    // The process callback: places what is due in `period` into its port buffer (see above).
    // A message larger than an empty buffer can ever hold cannot be placed at all: it is taken
    // out and counted in dropped(). Never blocks or allocates.
    void playInto(void* portBuffer, const JackPeriod& period) noexcept;
    // Whether a message of `length` bytes fits the ring at all (when it is empty).
    bool canHold(std::size_t length) const noexcept;
    bool empty() const noexcept;
    // The number of messages waiting; only while the process callback does not play.
    std::size_t count() const noexcept;
    // Empties the ring and forgets the last placement; only while neither side uses it.
    void reset() noexcept;
    // Messages that could never be placed (see playInto); the process callback's count.
    std::size_t dropped() const noexcept;

private:
    struct Header {
        std::uint32_t size;
        std::int32_t slackUs;
        std::int64_t timeUs;
        MidiDue::Kind kind;
    };
    jack_ringbuffer_t* m_ring;
    // Where the last message went (monotonic microseconds); the process callback only.
    std::int64_t m_lastUs = INT64_MIN;
    std::size_t m_dropped = 0;
};

} // namespace platform::internal
