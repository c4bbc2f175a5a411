// The program's MIDI on JACK: one JACK client, "Lorimbel", that carries the program's ports
// ("Lorimbel In", "Lorimbel Out"), so that a patchbay shows the program once, under its name.
// (RtMidi makes a JACK client of its own for every port, each under a name of its own.)

#include "platform/JackMidiBackend.h"

#include "platform/Clock.h"
#include "platform/JackClientOpen.h"
#include "platform/JackMessageRing.h"
#include "platform/MidiEventAssembler.h"
#include "platform/SystemMidi.h"
#include "platform/mmsystem.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include <pthread.h>

namespace platform {
namespace {

// Room for the messages waiting for the next JACK period: several whole chunks of SysEx.
constexpr std::size_t kRingBytes = 64 * 1024;
constexpr std::size_t kSlots = 4;
// SysEx to a JACK port goes in pieces of this size, paced to the speed of a MIDI wire, as it
// may end at a hardware port.
constexpr std::size_t kChunk = 4000;
constexpr unsigned kWireBytesPerSecond = 3125;

// A port of ours, registered the first time its slot opens and kept until the client closes:
// libjack walks a client's list of ports on its notification thread whenever the server
// recomputes latencies (after any change of the graph, by any client), and unregistering a
// port takes it out of that list without a lock, so a port unregistered at such a moment
// crashes the process. Closing the whole client stops that thread first. A closed slot's port
// stays, without connections.
struct OutputSlot {
    std::atomic<jack_port_t*> port{nullptr};
    // Set last when the slot opens and first when it closes; the process callback plays the
    // slot's messages only while it is set.
    std::atomic<bool> open{false};
    std::unique_ptr<internal::JackMessageRing> ring;
    // The process callback's: whether the port's connection has carried data yet, and whether
    // it was taken away since (the device's port went, or someone disconnected ours). What
    // waits for a port that is gone cannot be delivered.
    std::atomic<bool> connected{false};
    std::atomic<bool> gone{false};
    // The full name of the port it is connected to (set while the slot is closed).
    std::string target;
};

struct InputSlot {
    std::atomic<jack_port_t*> port{nullptr};
    std::atomic<bool> open{false};
    MidiInputSink* sink = nullptr;
    // The full name of the port it is connected from.
    std::string source;
    // What spans several JACK events is put together here (process thread).
    std::unique_ptr<internal::MidiEventAssembler> assembler;
};

} // namespace

// libjack ends its threads with pthread_cancel when the server goes away, its process thread
// with asynchronous cancellation: a cancel that lands inside a function that may not throw
// (all of ours on those threads) ends the process (std::terminate, as the unwinding cannot pass
// it). A callback therefore holds cancellation off while it runs and lets it through only at
// its end, in release(), from a frame that may be unwound. No system call: real-time safe.
class CancelHeld {
public:
    CancelHeld() noexcept { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &m_before); }
    ~CancelHeld() = default;
    CancelHeld(const CancelHeld&) = delete;
    CancelHeld& operator=(const CancelHeld&) = delete;
    // Where a cancel that came meanwhile takes the thread (not a destructor: those may not
    // throw either).
    void release() const { pthread_setcancelstate(m_before, nullptr); }

private:
    int m_before = PTHREAD_CANCEL_ENABLE;
};

// The one JACK client and its ports. Devices keep it alive while they are open.
class JackMidiClient {
public:
    JackMidiClient(const std::string& name, bool firstFrames)
        : m_client((internal::keepJackQuiet(), internal::openJackClient(name))),
          m_firstFrames(firstFrames) {
        if (!m_client)
            return;
        jack_set_process_callback(m_client, &JackMidiClient::process, this);
        jack_on_shutdown(m_client, &JackMidiClient::shutDown, this);
        // Ports and clients that come and go, and connections made or broken: the window
        // thread is told and looks for itself (these run on libjack's notification thread).
        jack_set_port_registration_callback(m_client, &JackMidiClient::portRegistered, this);
        jack_set_client_registration_callback(m_client, &JackMidiClient::clientRegistered, this);
        jack_set_port_connect_callback(m_client, &JackMidiClient::portConnected, this);
        if (jack_activate(m_client) != 0) {
            jack_client_close(m_client);
            m_client = nullptr;
        }
    }
    // Closing the client takes its ports with it (see OutputSlot). A client whose server went
    // away is not closed: libjack (JACK2) crashes or hangs in jack_client_close then (its
    // shared memory is gone), so what it holds is left to the end of the process.
    ~JackMidiClient() {
        if (m_client && !m_gone.load())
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
        if (!s.ring)
            s.ring = std::make_unique<internal::JackMessageRing>(kRingBytes);
        jack_port_t* port = portOf(s.port, "Lorimbel Out", slot, JackPortIsOutput);
        if (!port) {
            error = MMSYSERR_ALLOCATED;
            return -1;
        }
        if (jack_connect(m_client, jack_port_name(port), target.c_str()) != 0) {
            error = MMSYSERR_ALLOCATED;
            return -1;
        }
        s.ring->reset();
        s.target = target;
        s.connected.store(false);
        s.gone.store(false);
        s.open.store(true);
        return slot;
    }

    int openInput(const std::string& source, MidiInputSink& sink, MMRESULT& error) {
        const int slot = freeSlot(m_inputs);
        if (slot < 0 || !running()) {
            error = running() ? MMSYSERR_ALLOCATED : MMSYSERR_NODRIVER;
            return -1;
        }
        InputSlot& s = m_inputs[std::size_t(slot)];
        if (!s.assembler)
            s.assembler = std::make_unique<internal::MidiEventAssembler>();
        s.assembler->reset();
        s.sink = &sink;
        jack_port_t* port = portOf(s.port, "Lorimbel In", slot, JackPortIsInput);
        if (!port) {
            error = MMSYSERR_ALLOCATED;
            return -1;
        }
        s.source = source;
        // The port takes events from the moment it is connected.
        s.open.store(true);
        if (jack_connect(m_client, source.c_str(), jack_port_name(port)) != 0) {
            closeInput(slot);
            error = MMSYSERR_ALLOCATED;
            return -1;
        }
        return slot;
    }

    // One sender at a time (the output worker or the player's timer): queues one message for
    // the period it is due in.
    MMRESULT send(int slot, const BYTE* bytes, std::size_t length, const MidiDue& due) noexcept {
        OutputSlot& s = m_outputs[std::size_t(slot)];
        if (!running() || s.gone.load())
            return MIDIERR_NODEVICE;
        if (s.ring->write(bytes, length, due))
            return MMSYSERR_NOERROR;
        return targetGone(s) ? MIDIERR_NODEVICE : MIDIERR_NOTREADY;
    }

    // A connection that never carried anything, to a port that is no longer there: what waits
    // for it never goes.
    bool targetGone(OutputSlot& s) const noexcept {
        if (!s.connected.load() && !jack_port_by_name(m_client, s.target.c_str()))
            s.gone.store(true);
        return s.gone.load();
    }

    bool idle(int slot) const noexcept { return m_outputs[std::size_t(slot)].ring->empty(); }

    // Whether the slot's port is still joined to the port it was opened on: false once that
    // port went (its client ended) or someone took the connection away, and once the server
    // is gone.
    bool outputConnected(int slot) const noexcept {
        const OutputSlot& s = m_outputs[std::size_t(slot)];
        return joined(s.port.load(), s.target);
    }
    bool inputConnected(int slot) const noexcept {
        const InputSlot& s = m_inputs[std::size_t(slot)];
        return joined(s.port.load(), s.source);
    }

    // Waits until the process callback has played what the slot's ring holds; what cannot be
    // played (the port or the server is gone) is counted and thrown away.
    std::size_t drain(int slot) noexcept {
        OutputSlot& s = m_outputs[std::size_t(slot)];
        PeriodWatch watch(m_period);
        while (!s.ring->empty() && running() && !targetGone(s)) {
            if (watch.stalled()) {
                s.gone.store(true); // a server that runs no more periods cannot play it
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        s.open.store(false);
        waitForPeriodEnd();
        const std::size_t lost = s.ring->count() + s.ring->dropped();
        s.ring->reset();
        return lost;
    }

    // The worker has drained the slot before.
    void closeOutput(int slot) {
        OutputSlot& s = m_outputs[std::size_t(slot)];
        s.open.store(false);
        waitForPeriodEnd();
        disconnect(s.port.load());
        s.ring->reset();
    }

    // Returns when no delivery to the slot's sink runs any more.
    void closeInput(int slot) {
        InputSlot& s = m_inputs[std::size_t(slot)];
        s.open.store(false);
        waitForPeriodEnd();
        disconnect(s.port.load());
        s.sink = nullptr;
    }

private:
    template <typename Slots> static int freeSlot(const Slots& slots) {
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (!slots[i].open.load())
                return static_cast<int>(i);
        return -1;
    }

    // The slot's port, registered now if it has none yet. A second port of the same kind gets
    // a number: port names are unique in a client.
    jack_port_t* portOf(std::atomic<jack_port_t*>& port, const std::string& name, int slot,
                        unsigned long flags) {
        if (jack_port_t* registered = port.load())
            return registered;
        const std::string full = slot == 0 ? name : name + " " + std::to_string(slot + 1);
        jack_port_t* made =
            jack_port_register(m_client, full.c_str(), JACK_DEFAULT_MIDI_TYPE, flags, 0);
        port.store(made);
        return made;
    }

    // (A port that is gone is looked up first: libjack prints an error for a connection
    // asked about by a name it does not know.)
    bool joined(jack_port_t* port, const std::string& other) const noexcept {
        return running() && port && jack_port_by_name(m_client, other.c_str()) &&
               jack_port_connected_to(port, other.c_str()) != 0;
    }

    void disconnect(jack_port_t* port) const {
        if (port && running())
            jack_port_disconnect(m_client, port);
    }

    // A period that is running when a slot closes may still use it: wait for its end (the
    // period counter is odd while one runs). A server that stopped runs no more periods.
    void waitForPeriodEnd() const {
        const unsigned period = m_period.load();
        if (period % 2 == 0)
            return;
        PeriodWatch watch(m_period);
        while (m_period.load() == period && !m_gone.load() && !watch.stalled())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    // Whether the server has run no period (nor finished one) for a long time: a server that
    // hangs, which the program must not wait for for ever.
    class PeriodWatch {
    public:
        explicit PeriodWatch(const std::atomic<unsigned>& period)
            : m_period(period), m_seen(period.load()), m_since(std::chrono::steady_clock::now()) {}
        bool stalled() {
            const auto now = std::chrono::steady_clock::now();
            if (const unsigned p = m_period.load(); p != m_seen) {
                m_seen = p;
                m_since = now;
            }
            return now - m_since > std::chrono::seconds(2);
        }

    private:
        const std::atomic<unsigned>& m_period;
        unsigned m_seen;
        std::chrono::steady_clock::time_point m_since;
    };

    // The period being written, in the program's time: JACK counts in microseconds of a clock
    // of its own (the raw monotonic clock), read here beside the program's monotonic clock.
    internal::JackPeriod periodTimes(jack_nframes_t frames) const noexcept {
        internal::JackPeriod period;
        period.frames = frames;
        period.firstFrames = m_firstFrames;
        jack_nframes_t startFrame = 0;
        jack_time_t startUs = 0, nextUs = 0;
        float periodUs = 0;
        const std::int64_t jackNow = jack_get_time();
        const std::int64_t programNow = monotonicUs();
        const jack_nframes_t rate = jack_get_sample_rate(m_client);
        if (jack_get_cycle_times(m_client, &startFrame, &startUs, &nextUs, &periodUs) != 0 ||
            nextUs <= startUs || rate == 0) {
            period.firstFrames = true;
            return period;
        }
        period.startUs = std::int64_t(startUs) - jackNow + programNow;
        period.framesPerUs = double(frames) / double(nextUs - startUs);
        // One constant latency: the nominal period, not this cycle's measured one.
        period.latencyUs = std::int64_t(frames) * 1'000'000 / rate;
        return period;
    }

    // Plays the slot's messages into the period's buffer, once its connection carries data.
    static void playSlot(OutputSlot& s, void* buffer, jack_port_t* port,
                         const internal::JackPeriod& period) noexcept {
        if (jack_port_connected(port) > 0) {
            s.connected.store(true);
            s.ring->playInto(buffer, period);
        } else if (s.connected.load()) {
            s.gone.store(true);
        }
    }

    // JACK's process thread: real time, so no locks and no allocation. Run with the thread's
    // cancellation held off (see CancelHeld).
    static int process(jack_nframes_t frames, void* arg) {
        const CancelHeld held;
        processPeriod(frames, static_cast<JackMidiClient*>(arg));
        held.release();
        return 0;
    }
    static void processPeriod(jack_nframes_t frames, JackMidiClient* self) noexcept {
        self->m_period.fetch_add(1);
        const internal::JackPeriod period = self->periodTimes(frames);
        for (OutputSlot& s : self->m_outputs)
            if (jack_port_t* port = s.port.load()) {
                void* buffer = jack_port_get_buffer(port, frames);
                jack_midi_clear_buffer(buffer);
                if (s.open.load() && !s.gone.load())
                    playSlot(s, buffer, port, period);
            }
        for (InputSlot& s : self->m_inputs)
            if (jack_port_t* port = s.port.load(); port && s.open.load()) {
                void* buffer = jack_port_get_buffer(port, frames);
                const jack_nframes_t count = jack_midi_get_event_count(buffer);
                for (jack_nframes_t i = 0; i < count; ++i) {
                    jack_midi_event_t event;
                    if (jack_midi_event_get(&event, buffer, i) == 0)
                        s.assembler->take(event.buffer, event.size, *s.sink);
                }
            }
        self->m_period.fetch_add(1);
    }

    // The server went away (killed, or stopped under us): nothing of this client works any
    // more; the backend makes a new one once a server runs again.
    static void shutDown(void* arg) {
        const CancelHeld held;
        static_cast<JackMidiClient*>(arg)->m_gone.store(true);
        announcePortChange(SystemGone);
        held.release();
    }
    static void announceChange() {
        const CancelHeld held;
        announcePortChange(PortsChanged);
        held.release();
    }
    static void portRegistered(jack_port_id_t, int, void*) { announceChange(); }
    static void clientRegistered(const char*, int, void*) { announceChange(); }
    static void portConnected(jack_port_id_t, jack_port_id_t, int, void*) { announceChange(); }

    jack_client_t* m_client = nullptr;
    const bool m_firstFrames;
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
        return m_client->send(m_slot, bytes, length, liveNow());
    }
    MMRESULT sendAt(const BYTE* bytes, std::size_t length, const MidiDue& due) noexcept override {
        return m_client->send(m_slot, bytes, length, due);
    }
    unsigned wireBytesPerSecond() const noexcept override { return kWireBytesPerSecond; }
    // The interface's driver serialises the wire of a hardware port behind JACK.
    unsigned shortMessageBytesPerSecond() const noexcept override {
        return shortMessagePacing() ? kWireBytesPerSecond : 0;
    }
    std::size_t maxChunk() const noexcept override { return kChunk; }
    // A write into the slot's ring, which the process callback empties.
    bool sendNeverWaits() const noexcept override { return true; }
    bool idle() const noexcept override { return m_client->idle(m_slot); }
    std::size_t drain() noexcept override { return m_client->drain(m_slot); }
    bool connected() const noexcept override { return m_client->outputConnected(m_slot); }

private:
    std::shared_ptr<JackMidiClient> m_client;
    int m_slot;
};

class JackInput final : public MidiInputDevice {
public:
    JackInput(std::shared_ptr<JackMidiClient> client, int slot)
        : m_client(std::move(client)), m_slot(slot) {}
    ~JackInput() override { m_client->closeInput(m_slot); }
    bool connected() const noexcept override { return m_client->inputConnected(m_slot); }

private:
    std::shared_ptr<JackMidiClient> m_client;
    int m_slot;
};

class JackBackend final : public MidiBackend {
public:
    JackBackend(const std::string& clientName, const JackMidiOptions& options)
        : m_name(clientName), m_firstFrames(!options.frameStamping),
          m_client(std::make_shared<JackMidiClient>(m_name, m_firstFrames)) {}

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
    // The lists are read again after a change (GUI thread): when the server went away and one
    // runs again, a new client takes the old one's place. Devices still open on the old one
    // keep it until they close; it carries nothing any more.
    std::vector<std::string> listed(bool toThem, std::vector<std::string>& names) {
        if (!m_client->running()) {
            // The dead client goes first when nothing holds it any more: a new one of the same
            // name would otherwise meet its notification socket.
            if (m_client.use_count() == 1)
                m_client.reset();
            auto renewed = std::make_shared<JackMidiClient>(m_name, m_firstFrames);
            if (renewed->running() || !m_client)
                m_client = std::move(renewed);
        }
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

    const std::string m_name;
    const bool m_firstFrames;
    std::shared_ptr<JackMidiClient> m_client;
    std::vector<std::string> m_outputs;
    std::vector<std::string> m_inputs;
};

} // namespace

std::shared_ptr<MidiBackend> makeJackMidiBackend(const std::string& clientName,
                                                 const JackMidiOptions& options) {
    return std::make_shared<JackBackend>(clientName, options);
}

} // namespace platform
