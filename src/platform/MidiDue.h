#pragma once
// When a MIDI message is due. Every message handed to an output device carries the time it is
// meant for, so that a device that can place messages in time (JACK writes each at its own
// frame; an ALSA sequencer queue could schedule it) puts it there, and one that cannot sends it
// as it comes, in order.

#include "platform/Types.h"

#include <cstdint>

namespace platform {

struct MidiDue {
    enum class Kind : BYTE {
        // Played now: a message from the keyboard, a knob, the editor, Thru. `timeUs` is when
        // it was sent; it goes out at the first moment the device can carry it.
        Live,
        // Played at its time: a message of the MIDI file player. `timeUs` is the moment it is
        // to be heard, and the sender hands it on at most `slackUs` after that moment. The
        // device delays every scheduled message of a port by one constant latency that covers
        // the slack and its own buffering, so none is ever placed before its time or after
        // its moment.
        Scheduled,
    };
    // Microseconds of the monotonic clock (platform::monotonicUs).
    std::int64_t timeUs = 0;
    std::int32_t slackUs = 0;
    Kind kind = Kind::Live;
};

// A live message sent now.
MidiDue liveNow() noexcept;

} // namespace platform
