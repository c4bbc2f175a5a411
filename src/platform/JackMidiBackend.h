#pragma once
// The system's MIDI on JACK without RtMidi: the program's ports all belong to one JACK client
// named `clientName`. A backend made while no JACK server runs offers no devices.

#include "platform/MidiBackend.h"

#include <memory>
#include <string>

namespace platform {

struct JackMidiOptions {
    // Each message at the frame of its due time (a live one at the first frame it can have);
    // off, every message at the first frame of the period in which the process callback finds
    // it, as this program once did (for benchmarks that compare the two).
    bool frameStamping = true;
};

std::shared_ptr<MidiBackend> makeJackMidiBackend(const std::string& clientName,
                                                 const JackMidiOptions& options = {});

} // namespace platform
