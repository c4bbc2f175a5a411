// The system's MIDI through RtMidi (ALSA sequencer, and JACK for the stand-alone ports), and the
// choice of the system the program uses.

#include "platform/AlsaPortWatch.h"
#include "platform/Error.h"
#include "platform/JackClientOpen.h"
#include "platform/JackMidiBackend.h"
#include "platform/JackVirtualPorts.h"
#include "platform/SystemMidi.h"
#include "platform/mmsystem.h"

#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include <atomic>
#include <cctype>
#include <regex>

#include <unistd.h>

namespace platform {
namespace {

// Hardware MIDI runs at 31250 baud: 3125 bytes per second. SysEx to a system port is paced to
// it, in pieces the ALSA encoder and the kernel's port buffer take without loss.
constexpr unsigned kWireBytesPerSecond = 3125;

// Whether a JACK server runs, asked quietly.
bool jackServerRunning() {
    jack_client_t* client = internal::openJackClient("Lorimbel probe");
    if (client)
        jack_client_close(client);
    return client != nullptr;
}

// Whether this machine has an ALSA sequencer to talk to (no sound support: none).
bool alsaSequencerPresent() {
    return access("/dev/snd/seq", R_OK | W_OK) == 0;
}

RtMidi::Api apiOf(MidiSystem system) {
    return system == MidiSystem::Alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
}

// RtMidi reports through this instead of printing or throwing; the last error of a send is
// what the caller sees.
void quietErrors(RtMidiError::Type type, const std::string&, void* user) {
    if (user && type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING)
        static_cast<std::atomic<bool>*>(user)->store(true);
}

template <typename RtPort> std::vector<std::string> portNames(RtPort* port) {
    std::vector<std::string> names;
    if (!port)
        return names;
    unsigned count = port->getPortCount();
    for (unsigned i = 0; i < count; ++i)
        names.push_back(systemPortName(port->getPortName(i)));
    return names;
}

// Finds the port that has the listed name now (the system's numbering may have moved since the
// list was read).
template <typename RtPort>
int findPort(RtPort& port, const std::string& name, std::size_t listedIndex) {
    auto names = portNames(&port);
    if (listedIndex < names.size() && names[listedIndex] == name)
        return static_cast<int>(listedIndex);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    return -1;
}

// Whether the system still lists a port by its full name, numbers included: a device
// plugged in again comes back under new client numbers, so the port opened is gone even when
// one of the same product name is there.
template <typename RtPort> bool stillListed(RtMidi::Api api, const std::string& fullName) {
    try {
        RtPort probe(api, ProgramClientName);
        probe.setErrorCallback(&quietErrors, nullptr);
        const unsigned count = probe.getPortCount();
        for (unsigned i = 0; i < count; ++i)
            if (probe.getPortName(i) == fullName)
                return true;
    } catch (...) {
    }
    return false;
}

class SystemOutput final : public MidiOutputDevice {
public:
    SystemOutput(std::unique_ptr<RtMidiOut> port, std::size_t chunk, RtMidi::Api api,
                 std::string fullName)
        : m_port(std::move(port)), m_chunk(chunk), m_api(api), m_fullName(std::move(fullName)) {
        m_port->setErrorCallback(&quietErrors, &m_failed);
    }
    MMRESULT send(const BYTE* bytes, std::size_t length) noexcept override {
        m_failed.store(false);
        try {
            m_port->sendMessage(bytes, length);
        } catch (...) {
            return MIDIERR_NODEVICE;
        }
        return m_failed.load() ? MIDIERR_NODEVICE : MMSYSERR_NOERROR;
    }
    unsigned wireBytesPerSecond() const noexcept override { return kWireBytesPerSecond; }
    // The interface's driver serialises the wire behind the sequencer. (The due time is not
    // used here yet: an ALSA sequencer queue, started at a known moment of the monotonic clock,
    // could take MidiDue::timeUs as an event's real time and schedule it.)
    unsigned shortMessageBytesPerSecond() const noexcept override {
        return shortMessagePacing() ? kWireBytesPerSecond : 0;
    }
    std::size_t maxChunk() const noexcept override { return m_chunk; }
    bool connected() const noexcept override { return stillListed<RtMidiOut>(m_api, m_fullName); }

private:
    std::unique_ptr<RtMidiOut> m_port;
    std::size_t m_chunk;
    RtMidi::Api m_api;
    std::string m_fullName;
    std::atomic<bool> m_failed{false};
};

void deliverToSink(double, std::vector<unsigned char>* message, void* user) {
    if (message && !message->empty())
        static_cast<MidiInputSink*>(user)->receive(message->data(), message->size());
}

class SystemInput final : public MidiInputDevice {
public:
    SystemInput(std::unique_ptr<RtMidiIn> port, RtMidi::Api api, std::string fullName)
        : m_port(std::move(port)), m_api(api), m_fullName(std::move(fullName)) {}
    // Closing the port joins RtMidi's thread, so no delivery runs after this.
    ~SystemInput() override {
        try {
            m_port->closePort();
        } catch (...) {
        }
    }
    bool connected() const noexcept override { return stillListed<RtMidiIn>(m_api, m_fullName); }

private:
    std::unique_ptr<RtMidiIn> m_port;
    RtMidi::Api m_api;
    std::string m_fullName;
};

class SystemBackend final : public MidiBackend {
public:
    explicit SystemBackend(MidiSystem system)
        : m_system(system),
          m_available(system == MidiSystem::Jack ? jackServerRunning() : alsaSequencerPresent()) {
        if (m_available && system == MidiSystem::Alsa)
            m_watch = std::make_unique<internal::AlsaPortWatch>();
    }

    // The lists are read through a client that lives only while it reads, so the system shows
    // no client of ours without ports.
    std::vector<std::string> outputNames() override { return m_outputs = listed<RtMidiOut>(); }
    std::vector<std::string> inputNames() override { return m_inputs = listed<RtMidiIn>(); }

    std::unique_ptr<MidiOutputDevice> openOutput(std::size_t index, MMRESULT& error) override {
        error = MMSYSERR_NOERROR;
        if (index >= m_outputs.size()) {
            error = MMSYSERR_BADDEVICEID;
            return nullptr;
        }
        try {
            auto port = std::make_unique<RtMidiOut>(apiOf(m_system), ProgramClientName);
            std::atomic<bool> failed{false};
            port->setErrorCallback(&quietErrors, &failed);
            int found = findPort(*port, m_outputs[index], index);
            if (found < 0) {
                error = MIDIERR_NODEVICE;
                return nullptr;
            }
            const std::string fullName = port->getPortName(static_cast<unsigned>(found));
            port->openPort(static_cast<unsigned>(found), "Lorimbel Out");
            if (failed.load() || !port->isPortOpen()) {
                error = MMSYSERR_ALLOCATED;
                return nullptr;
            }
            std::size_t chunk = m_system == MidiSystem::Alsa ? 256 : 4000;
            return std::make_unique<SystemOutput>(std::move(port), chunk, apiOf(m_system),
                                                  fullName);
        } catch (...) {
            error = MMSYSERR_NODRIVER;
            return nullptr;
        }
    }

    std::unique_ptr<MidiInputDevice> openInput(std::size_t index, MidiInputSink& sink,
                                               MMRESULT& error) override {
        error = MMSYSERR_NOERROR;
        if (index >= m_inputs.size()) {
            error = MMSYSERR_BADDEVICEID;
            return nullptr;
        }
        try {
            auto port = std::make_unique<RtMidiIn>(apiOf(m_system), ProgramClientName, 1024);
            std::atomic<bool> failed{false};
            port->setErrorCallback(&quietErrors, &failed);
            int found = findPort(*port, m_inputs[index], index);
            if (found < 0) {
                error = MIDIERR_NODEVICE;
                return nullptr;
            }
            // Take everything, SysEx and timing included; the callback filters.
            port->ignoreTypes(false, false, false);
            port->setCallback(&deliverToSink, &sink);
            const std::string fullName = port->getPortName(static_cast<unsigned>(found));
            port->openPort(static_cast<unsigned>(found), "Lorimbel In");
            if (failed.load() || !port->isPortOpen()) {
                error = MMSYSERR_ALLOCATED;
                return nullptr;
            }
            port->setErrorCallback(&quietErrors, nullptr);
            return std::make_unique<SystemInput>(std::move(port), apiOf(m_system), fullName);
        } catch (...) {
            error = MMSYSERR_NODRIVER;
            return nullptr;
        }
    }

private:
    template <typename RtPort> std::vector<std::string> listed() const {
        if (!m_available)
            return {};
        try {
            RtPort probe(apiOf(m_system), ProgramClientName);
            probe.setErrorCallback(&quietErrors, nullptr);
            return portNames(&probe);
        } catch (...) {
            // The system is not there (any more): no devices.
            return {};
        }
    }

    MidiSystem m_system;
    bool m_available;
    std::vector<std::string> m_outputs;
    std::vector<std::string> m_inputs;
    // On ALSA: the announcements of ports that come and go.
    std::unique_ptr<internal::AlsaPortWatch> m_watch;
};

} // namespace

std::string systemPortName(const std::string& name) {
    static const std::regex alsaNumbers(R"(\s+\d+:\d+$)");
    static const std::regex bridgedNumber(R"(\s+\[\d+\])");
    return std::regex_replace(std::regex_replace(name, alsaNumbers, ""), bridgedNumber, "");
}

std::optional<MidiSystem> chooseMidiSystem(MidiSystemChoice choice, bool alsaPresent,
                                           bool jackRunning) {
    if (alsaPresent && jackRunning)
        return choice == MidiSystemChoice::Jack ? MidiSystem::Jack : MidiSystem::Alsa;
    if (alsaPresent)
        return MidiSystem::Alsa;
    if (jackRunning)
        return MidiSystem::Jack;
    return std::nullopt;
}

MidiSystemChoice midiSystemChoice(const std::string& setting) {
    std::string lower;
    for (char c : setting)
        if (c != ' ')
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "jack")
        return MidiSystemChoice::Jack;
    if (lower == "alsa")
        return MidiSystemChoice::Alsa;
    return MidiSystemChoice::Automatic;
}

std::shared_ptr<MidiBackend> makeSystemMidiBackend(MidiSystem system) {
    if (system == MidiSystem::Jack)
        return makeJackMidiBackend(ProgramClientName);
    return std::make_shared<SystemBackend>(system);
}

std::optional<MidiSystem> addSystemMidiBackends(MidiSystemChoice choice) {
    const auto system = chooseMidiSystem(choice, alsaSequencerPresent(), jackServerRunning());
    if (system)
        addMidiBackend(makeSystemMidiBackend(*system));
    return system;
}

// On ALSA through RtMidi; on JACK with clients of our own (JackVirtualPorts.h).
struct VirtualMidiPorts::Impl {
    std::unique_ptr<RtMidiIn> in;
    std::unique_ptr<RtMidiOut> out;
    std::atomic<bool> failed{false};
    std::unique_ptr<internal::JackVirtualPorts> jack;
};

VirtualMidiPorts::VirtualMidiPorts(MidiSystem system, const std::string& client,
                                   const std::string& name, MidiInputSink& sink)
    : m_impl(std::make_unique<Impl>()) {
    if (system == MidiSystem::Jack) {
        m_impl->jack = std::make_unique<internal::JackVirtualPorts>(client, name, sink);
        return;
    }
    try {
        // The output first: a sink may answer through send() as soon as input arrives.
        m_impl->out = std::make_unique<RtMidiOut>(apiOf(system), client);
        m_impl->out->setErrorCallback(&quietErrors, &m_impl->failed);
        m_impl->out->openVirtualPort(name + " out");
        m_impl->in = std::make_unique<RtMidiIn>(apiOf(system), client, 1024);
        m_impl->in->setErrorCallback(&quietErrors, &m_impl->failed);
        m_impl->in->ignoreTypes(false, false, false);
        m_impl->in->setCallback(&deliverToSink, &sink);
        m_impl->in->openVirtualPort(name + " in");
    } catch (const RtMidiError& e) {
        throw Error(e.getMessage());
    }
    if (m_impl->failed.load())
        throw Error("The MIDI system refused to create the ports \"" + name + "\".");
}

VirtualMidiPorts::~VirtualMidiPorts() {
    if (m_impl->jack)
        return; // its own destructor closes the input first
    // The input goes first, and with it the system's thread that delivers to the sink, so no
    // delivery (which may send) runs while the output goes.
    try {
        m_impl->in->closePort();
        m_impl->in.reset();
        m_impl->out->closePort();
    } catch (...) {
    }
}

void VirtualMidiPorts::send(const BYTE* bytes, std::size_t length) {
    if (m_impl->jack) {
        m_impl->jack->send(bytes, length);
        return;
    }
    m_impl->failed.store(false);
    m_impl->out->sendMessage(bytes, length);
    if (m_impl->failed.load())
        throw Error("The MIDI system could not send a message.");
}

} // namespace platform
