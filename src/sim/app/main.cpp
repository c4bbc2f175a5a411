// cs1x-sim: a virtual CS1x on MIDI ports of the system (ALSA or JACK), for Lorimbel and for
// tests that go through a real MIDI transport. It runs until SIGINT or SIGTERM; SIGUSR1 makes
// its panel start "dump all".

#include "sim/SimCommandLine.h"
#include "sim/VirtualCS1x.h"

#include "platform/Error.h"
#include "platform/SystemMidi.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <pthread.h>

namespace {

// The synthesizer's messages leave through the ports' output.
class PortsOutput final : public sim::SynthOutput {
public:
    void deliver(std::span<const BYTE> message) noexcept override {
        try {
            if (ports)
                ports->send(message.data(), message.size());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cs1x-sim: %s\n", e.what());
        }
    }
    platform::VirtualMidiPorts* ports = nullptr;
};

// What arrives at the ports goes into the synthesizer's inbox.
class InboxSink final : public platform::MidiInputSink {
public:
    explicit InboxSink(sim::VirtualCS1x& synth) : m_synth(synth) {}
    void receive(const BYTE* bytes, std::size_t length) noexcept override {
        m_synth.post(bytes, length);
    }

private:
    sim::VirtualCS1x& m_synth;
};

} // namespace

int main(int argc, char** argv) {
    sim::SimProgramOptions options;
    try {
        options = sim::parseSimCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const platform::Error& e) {
        std::fprintf(stderr, "cs1x-sim: %s\n%s", e.what(), sim::simUsage().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(sim::simUsage().c_str(), stdout);
        return 0;
    }

    // The signals are taken by sigwait below, so every thread started from here on blocks them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        sim::VirtualCS1x synth(options.sim);
        InboxSink sink(synth);
        platform::VirtualMidiPorts ports(options.system, options.client, options.port, sink);
        PortsOutput output;
        output.ports = &ports;
        synth.setOutput(&output);
        std::printf("cs1x-sim: listening on \"%s in\", sending on \"%s out\"\n",
                    options.port.c_str(), options.port.c_str());
        std::fflush(stdout);

        for (;;) {
            int signal = 0;
            if (sigwait(&signals, &signal) != 0)
                continue;
            if (signal == SIGUSR1)
                synth.withSimulator([](sim::Simulator& s) { s.synth().panelDumpAll(); });
            else
                break;
        }
        synth.setOutput(nullptr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cs1x-sim: %s\n", e.what());
        return 1;
    }
    return 0;
}
