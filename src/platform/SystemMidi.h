#pragma once
// The system's MIDI through RtMidi: the ALSA sequencer and JACK. A system that is not there (no
// sequencer device, no JACK server running) offers no devices and raises no error.

#include "platform/MidiBackend.h"

#include <memory>
#include <string>

namespace platform {

enum class MidiSystem { Alsa, Jack };

// A backend with the devices of one MIDI system; empty when that system is not available.
std::shared_ptr<MidiBackend> makeSystemMidiBackend(MidiSystem system);

// Adds the ALSA and JACK backends (in that order). GUI thread.
void addSystemMidiBackends();

// A pair of ports of our own on a MIDI system, for other programs (or our own device list) to
// connect to: used by the stand-alone virtual synthesizer and by transport tests. Input arrives
// at `sink` on the system's thread; send() may be called from one thread at a time.
class VirtualMidiPorts {
public:
    // Creates the ports "<client>:<name> in" and "<client>:<name> out" (on JACK the output's
    // client is "<client>-out", as every JACK client needs a name of its own). Throws platform::Error
    // with the system's reason when the MIDI system is not available.
    VirtualMidiPorts(MidiSystem system, const std::string& client, const std::string& name,
                     MidiInputSink& sink);
    ~VirtualMidiPorts();
    VirtualMidiPorts(const VirtualMidiPorts&) = delete;
    VirtualMidiPorts& operator=(const VirtualMidiPorts&) = delete;

    // Sends one complete message out of the output port.
    void send(const BYTE* bytes, std::size_t length);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
