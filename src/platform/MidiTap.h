#pragma once
// A listener on the program's MIDI traffic: every message the output devices accept and every
// event the input port hands out. The MIDI monitor attaches one; nothing is told while none is
// attached.

#include "platform/Types.h"

#include <cstddef>

namespace platform {

enum class MidiDirection : BYTE { Out, In };

class MidiTap {
public:
    virtual ~MidiTap() = default;
    // One message: a short message packed as the devices take it (status in bits 0-7), or SysEx
    // bytes. Called from any thread (the GUI thread, the playback timer), so it must neither
    // lock nor allocate. The bytes are the caller's and valid only during the call.
    virtual void TapShort(MidiDirection direction, DWORD message) noexcept = 0;
    virtual void TapLong(MidiDirection direction, const BYTE* data,
                         std::size_t length) noexcept = 0;
};

// Attaches `tap` (nullptr: none). The tap must stay alive while senders may still call it:
// detach it only when no other thread is sending. GUI thread only.
void setMidiTap(MidiTap* tap) noexcept;
// Tells the attached tap, if any. Safe from any thread.
void tapShort(MidiDirection direction, DWORD message) noexcept;
void tapLong(MidiDirection direction, const BYTE* data, std::size_t length) noexcept;

} // namespace platform
