#pragma once
// Internal: puts the events of a MIDI transport that carries SysEx in pieces (JACK) together
// into whole messages for a sink: SysEx from F0 to F7 even when it comes in several events,
// real-time bytes inside it on their own, everything else as it arrives.

#include "platform/MidiBackend.h"

#include <cstddef>
#include <memory>

namespace platform::internal {

class MidiEventAssembler {
public:
    // The largest SysEx message taken in; a longer one is dropped whole.
    static constexpr std::size_t kMaxSysEx = 256 * 1024;

    // Allocates the room for one SysEx message.
    MidiEventAssembler();

    // Forgets an unfinished SysEx message. Not while take() runs.
    void reset() noexcept;
    // Takes one event; calls the sink for every message it completes. On the transport's
    // thread; never allocates or blocks.
    void take(const BYTE* data, std::size_t size, MidiInputSink& sink) noexcept;

private:
    std::unique_ptr<BYTE[]> m_sysEx;
    std::size_t m_length = 0;
    bool m_inSysEx = false;
    bool m_overflow = false;
};

} // namespace platform::internal
