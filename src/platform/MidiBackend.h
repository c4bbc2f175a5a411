#pragma once
// The seam between the MIDI device services and what stands behind a device: the system's MIDI
// (through RtMidi), the built-in virtual synthesizer, or the recording loopback used by tests.
// A backend lists its devices by product name and opens them; the device services above do the
// rest (buffers, callbacks, pacing, time stamps) the same way for every backend.

#include "platform/MidiDue.h"
#include "platform/Types.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

// Where an open input device delivers what arrives.
class MidiInputSink {
public:
    virtual ~MidiInputSink() = default;
    // One complete message: a short message of 1..3 bytes, or a whole SysEx message from F0 to
    // F7. Called on the device's own thread (never the GUI thread); never blocks or allocates.
    virtual void receive(const BYTE* bytes, std::size_t length) noexcept = 0;
};

// An open output device.
class MidiOutputDevice {
public:
    virtual ~MidiOutputDevice() = default;
    // Sends one complete message (or, for a SysEx longer than maxChunk(), one piece of it).
    // Called on the output worker thread of the port, or where sendNeverWaits() allows on a
    // time-critical thread, never by two threads at once; must not block for long or
    // allocate. Returns 0; MIDIERR_NOTREADY when the device has no room for the message now
    // (the caller keeps it and tries again later, so nothing is lost); any other error number
    // when the device is gone.
    virtual MMRESULT send(const BYTE* bytes, std::size_t length) noexcept = 0;
    // The same for a message that carries its due time. A device that can place messages in
    // time places it there; the others send it now, as send() does. Messages keep their order.
    virtual MMRESULT sendAt(const BYTE* bytes, std::size_t length, const MidiDue&) noexcept {
        return send(bytes, length);
    }
    // True when send() never blocks or allocates, whatever thread calls it: the player's timer
    // then sends a short message itself instead of waking the worker for it.
    virtual bool sendNeverWaits() const noexcept { return false; }
    // Bytes per second the device's wire takes; SysEx is paced to it. 0: no pacing needed.
    virtual unsigned wireBytesPerSecond() const noexcept { return 0; }
    // Bytes per second the program spaces short messages to: by default the wire's (a wire the
    // device models). A system port, whose interface's driver serialises the wire itself,
    // answers 0 unless the settings ask for the old spacing (setShortMessagePacing).
    virtual unsigned shortMessageBytesPerSecond() const noexcept { return wireBytesPerSecond(); }
    // Largest piece of a SysEx message handed to send() at once.
    virtual std::size_t maxChunk() const noexcept { return 1u << 30; }
    // True when everything handed to the device has left it (a device that keeps messages
    // until their time or its next period answers false meanwhile). Any thread.
    virtual bool idle() const noexcept { return true; }
    // Waits until everything handed to the device has left it; returns how many messages it
    // had to give up because the device is gone. The output worker, before it ends.
    virtual std::size_t drain() noexcept { return 0; }
    // False once the device's far end is gone (the port it was joined to went away, or the
    // MIDI system itself); a device that cannot tell answers true. GUI thread.
    virtual bool connected() const noexcept { return true; }
};

// An open input device: delivers to its sink from open until it is destroyed. The destructor
// returns only when no delivery is running any more.
class MidiInputDevice {
public:
    virtual ~MidiInputDevice() = default;
    // As MidiOutputDevice::connected. GUI thread.
    virtual bool connected() const noexcept { return true; }
};

// A source of devices.
class MidiBackend {
public:
    virtual ~MidiBackend() = default;
    // Product names of the output and input devices, in a stable order.
    virtual std::vector<std::string> outputNames() = 0;
    virtual std::vector<std::string> inputNames() = 0;
    // Opens a device by its index in the lists above; nullptr with `error` set on failure.
    // GUI thread.
    virtual std::unique_ptr<MidiOutputDevice> openOutput(std::size_t index, MMRESULT& error) = 0;
    virtual std::unique_ptr<MidiInputDevice> openInput(std::size_t index, MidiInputSink& sink,
                                                       MMRESULT& error) = 0;
};

// Adds a backend; its devices are numbered after those of the backends added before it.
// Device numbers of ports created later (midiOutGetNumDevs and friends) include them.
// GUI thread.
void addMidiBackend(std::shared_ptr<MidiBackend> backend);
// Removes a backend added before (its open devices must be closed). GUI thread.
void removeMidiBackend(const MidiBackend* backend);
// Reads the device lists of every backend again (after a device was plugged in). GUI thread.
void refreshMidiDevices();

// Ports coming and going. A backend whose system tells it when ports or clients appear or go,
// or when the system itself goes away, posts MM_PORTS_CHANGED to the window named here, from
// the system's own thread (a post only: nothing is acted on there). wParam: PortsChanged or
// SystemGone. 0: nobody is told. Any thread.
enum PortChange : WPARAM { PortsChanged = 0, SystemGone = 1 };
void watchMidiPorts(HWND window) noexcept;
// What a backend calls when its system reports a change. Any thread; no lock, no allocation.
void announcePortChange(PortChange change) noexcept;

// The old spacing of short messages on the system's ports (JACK, ALSA): off, they go out as
// fast as they come and the MIDI interface's driver serialises its wire; on, the program spaces
// them to a MIDI wire's 3125 bytes per second itself, for a device that overflows otherwise.
// Any thread; counts from the next message on.
void setShortMessagePacing(bool on) noexcept;
bool shortMessagePacing() noexcept;

// Makes `name` a product name as the ports show and store it: at most 31 characters and unique
// among `taken` (a repeated name gets " #2", " #3", … within the limit).
std::string uniqueProductName(const std::string& name, const std::vector<std::string>& taken);

} // namespace platform
