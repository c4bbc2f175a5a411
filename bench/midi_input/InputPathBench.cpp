// Input path: messages per second from the loopback device through the callback, the event
// ring and ReadEvent on the GUI thread, and the latency from injection to the port's handler.
// Prints figures; asserts nothing about time.

#include "midi/TMidiEvent.h"
#include "midi/TMidiInput.h"
#include "platform/LoopbackBackend.h"
#include "platform/Messages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Holds the loopback device and a port opened on it. The handler counts into `received` while
// waitFor runs the message loop, so the benchmarks see progress only by waiting. It captures
// `this`, so a Fixture must stay where it was built.
struct Fixture {
    std::shared_ptr<platform::LoopbackBackend> loop = std::make_shared<platform::LoopbackBackend>();
    std::unique_ptr<TMidiInput> m_port;
    std::size_t received = 0;
    Clock::time_point lastHandled;

    Fixture() {
        platform::addMidiBackend(loop);
        m_port = std::make_unique<TMidiInput>(); // created after the device is there
        TMidiInput& port = *m_port;
        port.SetDeviceID(0);
        if (!port.Open())
            std::fprintf(stderr, "cannot open the loopback input\n");
        port.Start();
        // Reads until the ring is empty, so one call may count many messages; the time is taken
        // after the last of them.
        port.OnMidiInput = [this](TMidiInput* p) {
            while (auto e = p->ReadEvent())
                ++received;
            lastHandled = Clock::now();
        };
    }
    void waitFor(std::size_t count) {
        // `count` is a total since construction, not a number of further messages, and the wait
        // has no time limit.
        while (received < count)
            platform::waitForMessages(1);
    }
};

void throughput(Fixture& f, const char* what, const std::vector<std::vector<BYTE>>& burst,
                int rounds) {
    std::size_t start = f.received;
    auto t0 = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        f.loop->injectBurst(burst);
        // Each burst is fully handled before the next is injected, so at most one is under way.
        // The second run starts at 200,000 received and first waits for 200,400.
        f.waitFor(start + burst.size() * std::size_t(r + 1));
    }
    double s = seconds(Clock::now() - t0);
    std::size_t n = burst.size() * std::size_t(rounds);
    std::printf("%-28s %9zu messages  %8.3f s  %12.0f messages/s\n", what, n, s, double(n) / s);
}

void latency(Fixture& f, int samples) {
    std::vector<double> us;
    us.reserve(std::size_t(samples));
    for (int i = 0; i < samples; ++i) {
        std::size_t before = f.received;
        auto t0 = Clock::now();
        f.loop->injectShort(0x90, BYTE(i % 128), 100);
        // Waiting for each message before sending the next keeps queueing out of the figure.
        f.waitFor(before + 1);
        // Uses the time noted in the handler, which leaves out the return from the message loop.
        us.push_back(std::chrono::duration<double, std::micro>(f.lastHandled - t0).count());
    }
    std::sort(us.begin(), us.end());
    // Needs sorted values and at least one sample. The index is cut to a whole number: with 2000
    // samples p50 is element 999 and p99 element 1979.
    auto at = [&](double q) { return us[std::size_t(q * double(us.size() - 1))]; };
    std::printf("latency injection -> handler: p50 %.1f us  p99 %.1f us  max %.1f us (%d samples)\n",
                at(0.5), at(0.99), us.back(), samples);
}

} // namespace

int main() {
    Fixture f;
    std::vector<std::vector<BYTE>> shorts(1000, std::vector<BYTE>{0x90, 60, 100});
    std::vector<std::vector<BYTE>> dumps(
        400, std::vector<BYTE>{0xF0, 0x43, 0x00, 0x4B, 0x00, 0x2E, 0x60, 0x00, 0x00, 0x20, 0x20,
                               0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x00, 0xF7});
    throughput(f, "short messages", shorts, 200);
    throughput(f, "SysEx dumps (19 bytes)", dumps, 100);
    latency(f, 2000);
    // The port is closed while its device is still registered.
    f.m_port->Close();
    platform::removeMidiBackend(f.loop.get());
    return 0;
}
