// The program's MIDI on JACK: one JACK client, "Lorimbel", that carries the program's ports
// ("Lorimbel In", "Lorimbel Out"), so that a patchbay shows the program once, under its name.
// (RtMidi makes a JACK client of its own for every port, each under a name of its own.)

#include "platform/JackMidiBackend.h"

#include "platform/SystemMidi.h"
#include "platform/mmsystem.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

namespace platform {
namespace {

// Room for the messages waiting for the next JACK period: several whole chunks of SysEx.
constexpr std::size_t kRingBytes = 64 * 1024;
// The largest SysEx message taken in; a longer one is dropped whole.
constexpr std::size_t kSysExBytes = 256 * 1024;
constexpr std::size_t kSlots = 4;
// SysEx to a JACK port goes in pieces of this size, paced to the speed of a MIDI wire, as it
// may end at a hardware port.
constexpr std::size_t kChunk = 4000;
constexpr unsigned kWireBytesPerSecond = 3125;

struct OutputSlot {
    // Set last when the slot opens and first when it closes; the process callback uses the
    // slot only while it is set.
    std::atomic<jack_port_t*> port{nullptr};
    jack_ringbuffer_t* ring = nullptr;
};

struct InputSlot {
    std::atomic<jack_port_t*> port{nullptr};
    MidiInputSink* sink = nullptr;
    // A SysEx message that spans several JACK events is put together here (process thread).
    std::unique_ptr<BYTE[]> sysEx;
    std::size_t sysExLength = 0;
    bool inSysEx = false;
    bool overflow = false;
};

// Puts each event together into whole messages for the sink: SysEx from F0 to F7 even when it
// comes in pieces, real-time bytes inside it on their own, everything else as it arrives.
void takeEvent(InputSlot& slot, const BYTE* data, std::size_t size) noexcept {
    if (size == 0)
        return;
    if (size == 1 && data[0] >= 0xF8) {
        slot.sink->receive(data, 1);
        return;
    }
    const bool continues = slot.inSysEx && (data[0] < 0x80 || data[0] == 0xF7);
    if (data[0] != 0xF0 && !continues) {
        // Any other status ends an unfinished SysEx message, which is lost.
        slot.inSysEx = false;
        slot.sink->receive(data, size);
        return;
    }
    if (data[0] == 0xF0) {
        slot.sysExLength = 0;
        slot.overflow = false;
        slot.inSysEx = true;
    }
    if (slot.sysExLength + size > kSysExBytes)
        slot.overflow = true;
    else if (!slot.overflow) {
        std::memcpy(slot.sysEx.get() + slot.sysExLength, data, size);
        slot.sysExLength += size;
    }
    if (data[size - 1] == 0xF7) {
        if (!slot.overflow)
            slot.sink->receive(slot.sysEx.get(), slot.sysExLength);
        slot.inSysEx = false;
    }
}

} // namespace

// The one JACK client and its ports. Devices keep it alive while they are open.
class JackMidiClient {
public:
    explicit JackMidiClient(const std::string& name) {
        // Quietly: without a server, libjack prints its connection errors, for a system the
        // user may not use.
        jack_set_error_function([](const char*) {});
        jack_set_info_function([](const char*) {});
        jack_status_t status{};
        m_client = jack_client_open(name.c_str(), JackNoStartServer, &status);
        jack_set_error_function(nullptr);
        jack_set_info_function(nullptr);
        if (!m_client)
            return;
        jack_set_process_callback(m_client, &JackMidiClient::process, this);
        jack_on_shutdown(m_client, &JackMidiClient::shutDown, this);
        if (jack_activate(m_client) != 0) {
            jack_client_close(m_client);
            m_client = nullptr;
        }
    }
    ~JackMidiClient() {
        if (!m_client)
            return;
        jack_deactivate(m_client);
        jack_client_close(m_client);
    }
    JackMidiClient(const JackMidiClient&) = delete;
    JackMidiClient& operator=(const JackMidiClient&) = delete;

    bool running() const { return m_client && !m_gone.load(); }

    // Full names of the MIDI ports of other clients: those we can send to (`toThem`) or those
    // that send to us.
    std::vector<std::string> portNames(bool toThem) const {
        std::vector<std::string> names;
        if (!running())
            return names;
        const char** ports = jack_get_ports(m_client, nullptr, JACK_DEFAULT_MIDI_TYPE,
                                            toThem ? JackPortIsInput : JackPortIsOutput);
        if (!ports)
            return names;
        for (const char** p = ports; *p; ++p) {
            jack_port_t* port = jack_port_by_name(m_client, *p);
            if (port && !jack_port_is_mine(m_client, port))
                names.emplace_back(*p);
        }
        jack_free(ports);
        return names;
    }

    // Opens a port of ours connected to `target`; the slot number, or -1 with `error` set.
    int openOutput(const std::string& target, MMRESULT& error) {
        const int slot = freeSlot(m_outputs);
        if (slot < 0 || !running()) {
            error = running() ? MMSYSERR_ALLOCATED : MMSYSERR_NODRIVER;
            return -1;
        }
        OutputSlot& s = m_outputs[std::size_t(slot)];
        s.ring = jack_ringbuffer_create(kRingBytes);
        jack_port_t* port = s.ring ? registerPort("Lorimbel Out", slot, JackPortIsOutput) : nullptr;
        if (!port) {
            if (s.ring)
                jack_ringbuffer_free(s.ring);
            s.ring = nullptr;
            error = MMSYSERR_ALLOCATED;
            return -1;
        }
        // Every period clears the port's buffer from now on, before anything listens to it.
        s.port.store(port);
        if (jack_connect(m_client, jack_port_name(port), target.c_str()) != 0) {
            closeOutput(slot);
            error = MMSYSERR_ALLOCATED;
            return -1;
        }
        return slot;
    }

    int openInput(const std::string& source, MidiInputSink& sink, MMRESULT& error) {
        const int slot = freeSlot(m_inputs);
        if (slot < 0 || !running()) {
            error = running() ? MMSYSERR_ALLOCATED : MMSYSERR_NODRIVER;
            return -1;
        }
        InputSlot& s = m_inputs[std::size_t(slot)];
        if (!s.sysEx)
            s.sysEx = std::make_unique<BYTE[]>(kSysExBytes);
        s.sink = &sink;
        s.sysExLength = 0;
        s.inSysEx = false;
        s.overflow = false;
        jack_port_t* port = registerPort("Lorimbel In", slot, JackPortIsInput);
        if (!port) {
            error = MMSYSERR_ALLOCATED;
            return -1;
        }
        // The port takes events from the moment it is connected.
        s.port.store(port);
        if (jack_connect(m_client, source.c_str(), jack_port_name(port)) != 0) {
            closeInput(slot);
            error = MMSYSERR_ALLOCATED;
            return -1;
        }
        return slot;
    }

    // One sender at a time (the output worker or the player's timer): queues one message for
    // the next period.
    MMRESULT send(int slot, const BYTE* bytes, std::size_t length) noexcept {
        if (!running())
            return MIDIERR_NODEVICE;
        OutputSlot& s = m_outputs[std::size_t(slot)];
        const auto size = static_cast<std::uint32_t>(length);
        if (jack_ringbuffer_write_space(s.ring) < sizeof size + length)
            return MIDIERR_NOTREADY;
        jack_ringbuffer_write(s.ring, reinterpret_cast<const char*>(&size), sizeof size);
        jack_ringbuffer_write(s.ring, reinterpret_cast<const char*>(bytes), length);
        return MMSYSERR_NOERROR;
    }

    void closeOutput(int slot) {
        OutputSlot& s = m_outputs[std::size_t(slot)];
        jack_port_t* port = s.port.exchange(nullptr);
        waitForPeriodEnd();
        if (port && m_client)
            jack_port_unregister(m_client, port);
        jack_ringbuffer_free(s.ring);
        s.ring = nullptr;
    }

    // Returns when no delivery to the slot's sink runs any more.
    void closeInput(int slot) {
        InputSlot& s = m_inputs[std::size_t(slot)];
        jack_port_t* port = s.port.exchange(nullptr);
        waitForPeriodEnd();
        if (port && m_client)
            jack_port_unregister(m_client, port);
        s.sink = nullptr;
    }

private:
    template <typename Slots> static int freeSlot(const Slots& slots) {
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (!slots[i].port.load())
                return static_cast<int>(i);
        return -1;
    }

    jack_port_t* registerPort(const std::string& name, int slot, unsigned long flags) {
        // A second port of the same kind gets a number: port names are unique in a client.
        const std::string full = slot == 0 ? name : name + " " + std::to_string(slot + 1);
        return jack_port_register(m_client, full.c_str(), JACK_DEFAULT_MIDI_TYPE, flags, 0);
    }

    // A period that is running when a slot closes may still use it: wait for its end (the
    // period counter is odd while one runs). A server that stopped runs no more periods.
    void waitForPeriodEnd() const {
        const unsigned period = m_period.load();
        if (period % 2 == 0)
            return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (m_period.load() == period && !m_gone.load() &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    // JACK's process thread: real time, so no locks and no allocation.
    static int process(jack_nframes_t frames, void* arg) noexcept {
        auto* self = static_cast<JackMidiClient*>(arg);
        self->m_period.fetch_add(1);
        for (OutputSlot& s : self->m_outputs)
            if (jack_port_t* port = s.port.load())
                playQueued(s, jack_port_get_buffer(port, frames));
        for (InputSlot& s : self->m_inputs)
            if (jack_port_t* port = s.port.load()) {
                void* buffer = jack_port_get_buffer(port, frames);
                const jack_nframes_t count = jack_midi_get_event_count(buffer);
                for (jack_nframes_t i = 0; i < count; ++i) {
                    jack_midi_event_t event;
                    if (jack_midi_event_get(&event, buffer, i) == 0)
                        takeEvent(s, event.buffer, event.size);
                }
            }
        self->m_period.fetch_add(1);
        return 0;
    }

    // Writes the queued messages into this period's buffer; what does not fit waits for the
    // next. A message larger than an empty buffer can ever hold is dropped.
    static void playQueued(OutputSlot& s, void* buffer) noexcept {
        jack_midi_clear_buffer(buffer);
        bool wrote = false;
        std::uint32_t size = 0;
        while (jack_ringbuffer_read_space(s.ring) >= sizeof size) {
            jack_ringbuffer_peek(s.ring, reinterpret_cast<char*>(&size), sizeof size);
            if (jack_ringbuffer_read_space(s.ring) < sizeof size + size)
                return;
            jack_midi_data_t* room = jack_midi_event_reserve(buffer, 0, size);
            if (!room && wrote)
                return;
            jack_ringbuffer_read_advance(s.ring, sizeof size);
            if (!room) {
                jack_ringbuffer_read_advance(s.ring, size);
                continue;
            }
            jack_ringbuffer_read(s.ring, reinterpret_cast<char*>(room), size);
            wrote = true;
        }
    }

    static void shutDown(void* arg) noexcept {
        static_cast<JackMidiClient*>(arg)->m_gone.store(true);
    }

    jack_client_t* m_client = nullptr;
    std::atomic<bool> m_gone{false};
    std::atomic<unsigned> m_period{0};
    std::array<OutputSlot, kSlots> m_outputs;
    std::array<InputSlot, kSlots> m_inputs;
};

namespace {

class JackOutput final : public MidiOutputDevice {
public:
    JackOutput(std::shared_ptr<JackMidiClient> client, int slot)
        : m_client(std::move(client)), m_slot(slot) {}
    ~JackOutput() override { m_client->closeOutput(m_slot); }
    MMRESULT send(const BYTE* bytes, std::size_t length) noexcept override {
        return m_client->send(m_slot, bytes, length);
    }
    unsigned wireBytesPerSecond() const noexcept override { return kWireBytesPerSecond; }
    std::size_t maxChunk() const noexcept override { return kChunk; }
    // A write into the slot's ring, which the process callback empties.
    bool sendNeverWaits() const noexcept override { return true; }

private:
    std::shared_ptr<JackMidiClient> m_client;
    int m_slot;
};

class JackInput final : public MidiInputDevice {
public:
    JackInput(std::shared_ptr<JackMidiClient> client, int slot)
        : m_client(std::move(client)), m_slot(slot) {}
    ~JackInput() override { m_client->closeInput(m_slot); }

private:
    std::shared_ptr<JackMidiClient> m_client;
    int m_slot;
};

class JackBackend final : public MidiBackend {
public:
    explicit JackBackend(const std::string& clientName)
        : m_client(std::make_shared<JackMidiClient>(clientName)) {}

    std::vector<std::string> outputNames() override { return listed(true, m_outputs); }
    std::vector<std::string> inputNames() override { return listed(false, m_inputs); }

    std::unique_ptr<MidiOutputDevice> openOutput(std::size_t index, MMRESULT& error) override {
        error = MMSYSERR_NOERROR;
        std::string target;
        if (!find(true, m_outputs, index, target, error))
            return nullptr;
        const int slot = m_client->openOutput(target, error);
        return slot < 0 ? nullptr : std::make_unique<JackOutput>(m_client, slot);
    }

    std::unique_ptr<MidiInputDevice> openInput(std::size_t index, MidiInputSink& sink,
                                               MMRESULT& error) override {
        error = MMSYSERR_NOERROR;
        std::string source;
        if (!find(false, m_inputs, index, source, error))
            return nullptr;
        const int slot = m_client->openInput(source, sink, error);
        return slot < 0 ? nullptr : std::make_unique<JackInput>(m_client, slot);
    }

private:
    std::vector<std::string> listed(bool toThem, std::vector<std::string>& names) {
        names.clear();
        for (const std::string& port : m_client->portNames(toThem))
            names.push_back(systemPortName(port));
        return names;
    }

    // The port that has the listed name now: the ports may have changed since the list was
    // read.
    bool find(bool toThem, const std::vector<std::string>& names, std::size_t index,
              std::string& port, MMRESULT& error) const {
        if (index >= names.size()) {
            error = MMSYSERR_BADDEVICEID;
            return false;
        }
        for (const std::string& now : m_client->portNames(toThem))
            if (systemPortName(now) == names[index]) {
                port = now;
                return true;
            }
        error = MIDIERR_NODEVICE;
        return false;
    }

    std::shared_ptr<JackMidiClient> m_client;
    std::vector<std::string> m_outputs;
    std::vector<std::string> m_inputs;
};

} // namespace

std::shared_ptr<MidiBackend> makeJackMidiBackend(const std::string& clientName) {
    return std::make_shared<JackBackend>(clientName);
}

} // namespace platform
