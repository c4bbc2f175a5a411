// The ways of reaching a virtual CS1x that the contract suite runs over.

#include "ContractSuite.h"
#include "SimProcess.h"

#include "sim/Simulator.h"
#include "sim/VirtualCS1xBackend.h"

#include "platform/SystemMidi.h"
#include "platform/mmsystem.h"
#include "support/MidiTestSupport.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace contract {

namespace {

// Carries over only the device setting, which may be unset; everything else stays at the
// simulator's defaults.
sim::SimOptions optionsFor(const SynthSetup& setup) {
    sim::SimOptions o;
    o.deviceSetting = setup.deviceSetting;
    return o;
}

// The plain object: answers are there as soon as the request is fed.
class FixtureConnection final : public Connection {
public:
    explicit FixtureConnection(const SynthSetup& setup) : m_sim(optionsFor(setup)) {}
    // Feeding and collecting happen in one call, so answers are queued in the order they were
    // produced before send() returns.
    void send(const Bytes& message) override {
        m_sim.feed(message);
        for (auto& m : m_sim.takeAll())
            m_waiting.push_back(std::move(m));
    }
    // The timeout is ignored: nothing arrives between calls, so an empty queue means there is no
    // answer, and waiting would not change that. quietMs() is 0 for the same reason.
    std::optional<Bytes> next(int) override {
        if (m_waiting.empty())
            return std::nullopt;
        Bytes m = std::move(m_waiting.front());
        m_waiting.pop_front();
        return m;
    }
    int quietMs() const override { return 0; }

private:
    sim::Simulator m_sim;
    std::deque<Bytes> m_waiting;
};

using testing_support::CollectingSink;

// A device pair of a backend: the built-in one, or the system's ports of cs1x-sim.
class DeviceConnection : public Connection {
public:
    DeviceConnection(std::unique_ptr<platform::MidiOutputDevice> out,
                     std::unique_ptr<platform::MidiInputDevice> in,
                     std::unique_ptr<CollectingSink> sink, int quiet)
        : m_sink(std::move(sink)), m_out(std::move(out)), m_in(std::move(in)), m_quiet(quiet) {}
    // The input delivers into the sink from outside this object, so it has to go before the sink
    // does. The sink is also the first member declared and thus the last one destroyed.
    ~DeviceConnection() override {
        m_in.reset(); // no delivery into the sink after this
        m_out.reset();
    }
    void send(const Bytes& message) override {
        // Pieces as the port's output worker would hand them on.
        for (std::size_t at = 0; at < message.size(); at += m_out->maxChunk()) {
            // The last piece may be shorter: 100 bytes with a largest piece of 48 go out as 48, 48
            // and 4.
            const std::size_t n = std::min(m_out->maxChunk(), message.size() - at);
            // MIDIERR_NOTREADY means the device cannot take the piece yet, so the same piece is
            // offered again after a millisecond. Going on to the next one would leave a hole in
            // the message.
            while (m_out->send(message.data() + at, n) == MIDIERR_NOTREADY)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::optional<Bytes> next(int timeoutMs) override { return m_sink->next(timeoutMs); }
    int quietMs() const override { return m_quiet; }

private:
    std::unique_ptr<CollectingSink> m_sink;
    std::unique_ptr<platform::MidiOutputDevice> m_out;
    std::unique_ptr<platform::MidiInputDevice> m_in;
    int m_quiet;
};

// Holds a share of the backend along with the devices opened from it, and allows 100 ms before
// silence counts as no answer.
class BuiltInConnection final : public DeviceConnection {
public:
    BuiltInConnection(std::shared_ptr<sim::VirtualCS1xBackend> backend,
                      std::unique_ptr<platform::MidiOutputDevice> out,
                      std::unique_ptr<platform::MidiInputDevice> in,
                      std::unique_ptr<CollectingSink> sink)
        : DeviceConnection(std::move(out), std::move(in), std::move(sink), 100),
          m_backend(std::move(backend)) {}

private:
    std::shared_ptr<sim::VirtualCS1xBackend> m_backend;
};

// cs1x-sim in a process of its own, reached through the JACK ports of the platform layer.
class JackConnection final : public DeviceConnection {
public:
    // Takes over the child process, so cs1x-sim runs as long as the connection exists. The quiet
    // time is 300 ms, longer than for the built-in device, since messages cross between processes.
    JackConnection(std::unique_ptr<testsupport::SimProcess> process,
                   std::shared_ptr<platform::MidiBackend> backend,
                   std::unique_ptr<platform::MidiOutputDevice> out,
                   std::unique_ptr<platform::MidiInputDevice> in,
                   std::unique_ptr<CollectingSink> sink)
        : DeviceConnection(std::move(out), std::move(in), std::move(sink), 300),
          m_process(std::move(process)), m_backend(std::move(backend)) {}

    // JACK joins the ports within a period or two of opening them: asks for the master tune
    // until an answer comes (a synthesizer set to "Off" answers nothing; then waits a while).
    void waitForConnection(std::optional<BYTE> setting) {
        // 17 is the setting for off. No request would be answered, so a fixed wait has to do.
        if (setting == 17) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return;
        }
        // Forty tries of 50 ms each give the ports about two seconds to be joined.
        for (int tries = 0; tries < 40; ++tries) {
            // The request must carry a number the synthesizer obeys: its own if it has one,
            // otherwise 0. Setting 6 makes the third byte 0x36, while 16, which stands for all,
            // uses 0x30.
            const BYTE nibble = setting && *setting < 16 ? *setting : 0;
            send(Bytes{0xF0, 0x43, static_cast<BYTE>(0x30 | nibble), 0x4C, 0x00, 0x00, 0x00, 0xF7});
            if (next(50)) {
                // Earlier tries may be answered late. Reading on until 100 ms pass without a
                // message keeps such an answer from being taken for the reply to a test's first
                // request.
                while (next(100)) {
                }
                return;
            }
        }
        throw std::runtime_error("cs1x-sim does not answer over JACK");
    }

private:
    std::unique_ptr<testsupport::SimProcess> m_process;
    std::shared_ptr<platform::MidiBackend> m_backend;
};

std::optional<std::size_t> indexOf(const std::vector<std::string>& names, const std::string& name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return i;
    return std::nullopt;
}

} // namespace

// The simulator lives inside the test and needs nothing from the system, so this way never gives a
// reason to skip.
Way fixtureWay() {
    return {"Fixture", [](const SynthSetup& setup, std::string&) -> std::unique_ptr<Connection> {
                return std::make_unique<FixtureConnection>(setup);
            }};
}

Way deviceWay() {
    return {"BuiltInDevice",
            [](const SynthSetup& setup, std::string& skip) -> std::unique_ptr<Connection> {
                auto backend = sim::makeVirtualCS1xBackend(optionsFor(setup));
                MMRESULT error = 0;
                auto sink = std::make_unique<CollectingSink>();
                auto out = backend->openOutput(0, error);
                auto in = backend->openInput(0, *sink, error);
                // A device that does not open makes the test skip here, whereas over JACK it makes
                // the test fail.
                if (!out || !in) {
                    skip = "the built-in device did not open";
                    return nullptr;
                }
                // Moving the pointer leaves the sink itself where it is, so the reference given to
                // the input device stays good.
                return std::make_unique<BuiltInConnection>(backend, std::move(out), std::move(in),
                                                           std::move(sink));
            }};
}

// Returns null with a reason only if JACK cannot be used; later failures throw. If process is
// given, it receives a pointer to the child, which the connection owns, so it must not be used
// after the connection is gone.
std::unique_ptr<Connection> connectSimOverJack(const SynthSetup& setup,
                                               const std::vector<std::string>& extraArgs,
                                               std::string& skip,
                                               testsupport::SimProcess** process) {
    skip = testsupport::jackUnavailableReason();
    if (!skip.empty())
        return nullptr;
    static int serial = 0;
    // The process id keeps test programs that run side by side apart, and the serial number does
    // so for connections within one program, as in cs1x-sim-4711-0 and cs1x-sim-4711-1.
    const std::string client =
        "cs1x-sim-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    std::vector<std::string> args = {"--system", "jack", "--client", client, "--port", "synth"};
    if (setup.deviceSetting) {
        const BYTE d = *setup.deviceSetting;
        args.push_back("--device");
        // The command line counts devices from 1, the setting from 0: 5 is passed as "6".
        args.push_back(d == 16 ? "all" : d == 17 ? "off" : std::to_string(d + 1));
    }
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // From here on, with the JACK server running, a failure is the test's failure.
    auto child = std::make_unique<testsupport::SimProcess>(args);
    if (!child->waitUntilListening(10000))
        throw std::runtime_error("cs1x-sim did not create its JACK ports: " + child->output());
    // The ports as the program's device services list them.
    const std::string inName = client + ":synth in";
    const std::string outName = client + "-out:synth out";
    std::shared_ptr<platform::MidiBackend> backend;
    std::optional<std::size_t> outIndex, inIndex;
    // Up to 100 tries, 50 ms apart. Each makes a new backend and looks up both names in it, and
    // the backend that listed both is the one opened below, because the indexes count in its
    // lists.
    for (int tries = 0; tries < 100 && (!outIndex || !inIndex); ++tries) {
        backend = platform::makeSystemMidiBackend(platform::MidiSystem::Jack);
        outIndex = indexOf(backend->outputNames(), inName);
        inIndex = indexOf(backend->inputNames(), outName);
        if (!outIndex || !inIndex)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!outIndex || !inIndex)
        throw std::runtime_error("the JACK ports of cs1x-sim are not listed");
    MMRESULT error = 0;
    auto sink = std::make_unique<CollectingSink>();
    auto out = backend->openOutput(*outIndex, error);
    auto in = backend->openInput(*inIndex, *sink, error);
    if (!out || !in)
        throw std::runtime_error("the JACK ports of cs1x-sim did not open (error " +
                                 std::to_string(error) + ")");
    // Has to come before child is moved into the connection, after which child.get() would be
    // null.
    if (process)
        *process = child.get();
    auto c = std::make_unique<JackConnection>(std::move(child), backend, std::move(out),
                                              std::move(in), std::move(sink));
    c->waitForConnection(setup.deviceSetting);
    return c;
}

Way jackWay() {
    return {"Jack", [](const SynthSetup& setup, std::string& skip) {
                // With an unlimited wire the tests do not wait for the pace of a real MIDI cable.
                return connectSimOverJack(setup, {"--wire", "unlimited"}, skip, nullptr);
            }};
}

} // namespace contract
