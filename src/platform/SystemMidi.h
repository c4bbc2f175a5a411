#pragma once
// The system's MIDI: the ALSA sequencer (through RtMidi) and JACK (one client of our own for the
// program's ports; RtMidi for the stand-alone ports below). A system that is not there (no
// sequencer device, no JACK server running) offers no devices and raises no error.

#include "platform/MidiBackend.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

enum class MidiSystem { Alsa, Jack };
// The settings' choice of a MIDI system, which counts when both are there.
enum class MidiSystemChoice { Automatic, Alsa, Jack };

// The name of the program's own MIDI client on ALSA and JACK.
inline constexpr const char* ProgramClientName = "Lorimbel";

// A backend with the devices of one MIDI system; empty when that system is not available.
// The program's ports on it belong to the client "Lorimbel" (on JACK one client for all).
std::shared_ptr<MidiBackend> makeSystemMidiBackend(MidiSystem system);

// The system the program uses: the ALSA sequencer when it is there, JACK when only a JACK
// server runs; when both are, the choice decides (Automatic: ALSA). Nothing when neither is.
std::optional<MidiSystem> chooseMidiSystem(MidiSystemChoice choice, bool alsaPresent,
                                           bool jackRunning);
// The choice a settings value names: "ALSA" or "JACK" (in any case); anything else, Automatic.
MidiSystemChoice midiSystemChoice(const std::string& setting);

// Adds the backend of the system chooseMidiSystem() picks on this machine now; returns it.
// GUI thread.
std::optional<MidiSystem> addSystemMidiBackends(MidiSystemChoice choice);

// The product name of a system port as it is shown and stored: without the numbers that
// change when the device is plugged in again: ALSA's client:port at the end ("Synth:Port 1
// 20:0") and the client number that a bridge to JACK puts in brackets ("a2j:Synth [20]
// (capture): Port 1").
std::string systemPortName(const std::string& name);

// A pair of ports of our own on a MIDI system, for other programs (or our own device list) to
// connect to: used by the stand-alone virtual synthesizer and by transport tests. Input arrives
// at `sink` on the system's thread; send() may be called from one thread at a time.
class VirtualMidiPorts {
public:
    // Creates the ports "<client>:<name> in" and "<client>:<name> out" (on JACK the output is a
    // client of its own, "<client>-out"). Throws
    // platform::Error with the system's reason when the MIDI system is not available.
    VirtualMidiPorts(MidiSystem system, const std::string& client, const std::string& name,
                     MidiInputSink& sink);
    ~VirtualMidiPorts();
    VirtualMidiPorts(const VirtualMidiPorts&) = delete;
    VirtualMidiPorts& operator=(const VirtualMidiPorts&) = delete;

    // Sends one complete message out of the output port. On JACK it waits for room when the
    // port's queue is full, except on the thread that delivers input (there it throws).
    void send(const BYTE* bytes, std::size_t length);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
