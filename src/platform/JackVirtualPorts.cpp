#include "platform/JackVirtualPorts.h"

#include "platform/Error.h"
#include "platform/JackClientOpen.h"
#include "platform/JackMessageRing.h"
#include "platform/MidiEventAssembler.h"
#include "platform/RealTime.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>

namespace platform::internal {
namespace {

// Room for what a peer sends within a few periods: whole bulk dumps.
constexpr std::size_t kRingBytes = 1024 * 1024;

// True on a JACK process thread of these ports, where send() must not wait.
thread_local bool t_onProcessThread = false;

// A client with one port registered before it starts. Closing it takes the port with it.
class SinglePortClient {
public:
    SinglePortClient(const std::string& client, const std::string& port, unsigned long flags,
                     JackProcessCallback process, void* arg)
        : m_client(openJackClient(client)) {
        if (!m_client)
            throw Error("The JACK server refused the client \"" + client + "\".");
        m_port = jack_port_register(m_client, port.c_str(), JACK_DEFAULT_MIDI_TYPE, flags, 0);
        if (!m_port || jack_set_process_callback(m_client, process, arg) != 0 ||
            jack_activate(m_client) != 0) {
            jack_client_close(m_client);
            throw Error("The MIDI system refused to create the port \"" + port + "\".");
        }
    }
    ~SinglePortClient() { jack_client_close(m_client); }
    SinglePortClient(const SinglePortClient&) = delete;
    SinglePortClient& operator=(const SinglePortClient&) = delete;

    jack_port_t* port() const noexcept { return m_port; }

private:
    jack_client_t* m_client;
    jack_port_t* m_port = nullptr;
};

} // namespace

struct JackVirtualPorts::Input {
    Input(const std::string& client, const std::string& port, MidiInputSink& s)
        : sink(s), jack(client, port, JackPortIsInput, &Input::process, this) {}

    static int process(jack_nframes_t frames, void* arg) noexcept {
        auto* self = static_cast<Input*>(arg);
        t_onProcessThread = true;
        void* buffer = jack_port_get_buffer(self->jack.port(), frames);
        const jack_nframes_t count = jack_midi_get_event_count(buffer);
        for (jack_nframes_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) == 0)
                self->assembler.take(event.buffer, event.size, self->sink);
        }
        return 0;
    }

    MidiInputSink& sink;
    MidiEventAssembler assembler;
    // Last: the client runs the callback from its start on.
    SinglePortClient jack;
};

struct JackVirtualPorts::Output {
    Output(const std::string& client, const std::string& port)
        : ring(kRingBytes), jack(client, port, JackPortIsOutput, &Output::process, this) {}

    static int process(jack_nframes_t frames, void* arg) noexcept {
        auto* self = static_cast<Output*>(arg);
        t_onProcessThread = true;
        void* buffer = jack_port_get_buffer(self->jack.port(), frames);
        jack_midi_clear_buffer(buffer);
        JackPeriod period;
        period.frames = frames;
        period.firstFrames = true;
        self->ring.playInto(buffer, period);
        self->played.wake();
        return 0;
    }

    JackMessageRing ring;
    // Woken after every period, for a sender that waits for room.
    WakeSignal played;
    SinglePortClient jack;
};

JackVirtualPorts::JackVirtualPorts(const std::string& client, const std::string& name,
                                   MidiInputSink& sink)
    // The output first: the sink may answer through send() as soon as input arrives.
    : m_output(std::make_unique<Output>(client + "-out", name + " out")),
      m_input(std::make_unique<Input>(client, name + " in", sink)) {}

JackVirtualPorts::~JackVirtualPorts() {
    m_input.reset();
    m_output.reset();
}

void JackVirtualPorts::send(const BYTE* bytes, std::size_t length) {
    if (!m_output->ring.canHold(length))
        throw Error("The MIDI system could not send a message: it is too long.");
    for (;;) {
        const std::uint32_t seen = m_output->played.prepare();
        if (m_output->ring.write(bytes, length, liveNow()))
            return;
        if (t_onProcessThread)
            throw Error("The MIDI system could not send a message: its queue is full.");
        m_output->played.sleep(seen);
    }
}

} // namespace platform::internal
