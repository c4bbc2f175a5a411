#pragma once
// The system's MIDI on JACK without RtMidi: the program's ports all belong to one JACK client
// named `clientName`. A backend made while no JACK server runs offers no devices.

#include "platform/MidiBackend.h"

#include <memory>
#include <string>

namespace platform {

std::shared_ptr<MidiBackend> makeJackMidiBackend(const std::string& clientName);

} // namespace platform
