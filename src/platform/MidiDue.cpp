#include "platform/MidiDue.h"

#include "platform/Clock.h"

namespace platform {

MidiDue liveNow() noexcept {
    return MidiDue{monotonicUs(), 0, MidiDue::Kind::Live};
}

} // namespace platform
