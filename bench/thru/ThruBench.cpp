// Thru on JACK, on the path the control panel's Thru takes: the input port hands what arrives
// to the window thread, which sends each short message straight back out through the output
// port (PutShort). A JACK client of the benchmark's own sends notes to "Lorimbel In" at 1,000
// notes a second (a note-on and, half a millisecond later, its note-off: 2,000 messages a
// second), each at a frame of its own, and notes the frame at which each comes back from
// "Lorimbel Out": the latency Thru adds. For each period (64, 256 and 1024 frames at 48 kHz)
// the benchmark starts a JACK server of its own on the dummy driver; side by side the old
// writing (the first frame of the period that finds a message, short messages spaced to 3125
// bytes a second) and the frame-stamped writing (a live message at the first frame it can
// have), without load and with busy loops on every core.
//
// Asserts nothing about time. Built with the program; run by hand:
//
//   bench_thru [--seconds N] [--rate NOTES_PER_SECOND] [--async]
//   --seconds: per run (default 5)
//   --rate:    notes a second (default 1000)
//   --async:   the JACK servers in asynchronous mode (default synchronous, as the tests' own)
//
// Needs jackd (jackd2).

#include "CpuLoad.h"
#include "JackDummyServer.h"
#include "TimingFigures.h"

#include "midi/TMidiEvent.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "platform/Clock.h"
#include "platform/JackMidiBackend.h"
#include "platform/Messages.h"
#include "platform/mmsystem.h"
#include "support/JackTimedPeer.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

using Message = std::vector<unsigned char>;

template <typename Caps, typename Count, typename GetCaps>
int deviceNamed(const std::string& name, Count count, GetCaps getCaps) {
    for (UINT i = 0; i < count(); ++i) {
        Caps caps{};
        if (getCaps(i, &caps, sizeof caps) == MMSYSERR_NOERROR && name == caps.szPname)
            return int(i);
    }
    throw std::runtime_error("the benchmark's port " + name + " is not listed");
}

struct ThruFigures {
    std::size_t sent = 0, lost = 0, reordered = 0;
    int xruns = 0;
    double p50 = 0, p99 = 0, max = 0; // added latency, ms
};

ThruFigures runThru(bool stamped, bool load, int seconds, int rate) {
    platform::setShortMessagePacing(!stamped);
    // Two clients of the benchmark's own, one that sends and one that notes the arrivals:
    // with one client for both, the ports would close a loop in JACK's graph, and what goes
    // back into it would arrive a period later than the program wrote it.
    testing_support::JackTimedPeer source("bench-in-" + std::to_string(getpid()));
    testing_support::JackTimedPeer peer("bench-out-" + std::to_string(getpid()));
    auto backend = platform::makeJackMidiBackend(
        "Lorimbel", platform::JackMidiOptions{.frameStamping = stamped});
    platform::addMidiBackend(backend);
    ThruFigures f;
    {
        TMidiOutput out;
        TMidiInput in;
        out.SetDeviceID(
            deviceNamed<MIDIOUTCAPS>(peer.inName(), midiOutGetNumDevs, midiOutGetDevCaps));
        in.SetDeviceID(
            deviceNamed<MIDIINCAPS>(source.outName(), midiInGetNumDevs, midiInGetDevCaps));
        if (!out.Open() || !in.Open())
            throw std::runtime_error("cannot open the program's ports");
        // Thru as the control panel does it: every short message read goes straight out.
        in.OnMidiInput = [&](TMidiInput* port) {
            while (auto e = port->ReadEvent())
                if (e->Status != 0xF0)
                    out.PutShort(e->Status, e->Data1, e->Data2);
        };
        in.Start();

        // Both connections carry data once one message makes the round.
        const Message probe{0xB0, 0x7B, 0x00};
        for (int tries = 0; peer.count() == 0 && tries < 200; ++tries) {
            source.send(probe, 0);
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
            while (peer.count() == 0 && std::chrono::steady_clock::now() < until)
                platform::waitForMessages(2);
        }
        if (peer.count() == 0)
            throw std::runtime_error("nothing comes back through Thru");
        for (int i = 0; i < 20; ++i)
            platform::waitForMessages(10);
        peer.clear();

        const int notes = seconds * rate;
        const std::int64_t startUs = platform::monotonicUs() + 200000;
        const double stepUs = 1e6 / rate;
        std::vector<Message> sent;
        std::vector<double> sentUs;
        for (int i = 0; i < notes; ++i) {
            const std::int64_t at = startUs + std::int64_t(i * stepUs);
            const BYTE key = BYTE(i % 128), velocity = BYTE(1 + (i / 128) % 127);
            const BYTE channel = BYTE(i % 16);
            sent.push_back({BYTE(0x90 | channel), key, velocity});
            sentUs.push_back(double(at));
            sent.push_back({BYTE(0x80 | channel), key, 0});
            sentUs.push_back(double(at + std::int64_t(stepUs / 2)));
        }
        const int xrunsBefore = peer.xruns();
        {
            bench::CpuLoad busy(load);
            for (std::size_t i = 0; i < sent.size(); ++i)
                source.send(sent[i], std::int64_t(sentUs[i]));
            const auto until = std::chrono::steady_clock::now() +
                               std::chrono::seconds(seconds + 2 + (stamped ? 0 : 3 * seconds));
            while (peer.count() < sent.size() && std::chrono::steady_clock::now() < until)
                platform::waitForMessages(5);
        }
        f.xruns = peer.xruns() - xrunsBefore;
        std::vector<Message> arrived;
        std::vector<double> arrivedUs;
        for (const auto& a : peer.arrivals()) {
            arrived.push_back(a.bytes);
            arrivedUs.push_back(double(a.timeUs));
        }
        const bench::Matching matching = bench::matchInOrder(sent, arrived);
        std::vector<double> latency;
        for (std::size_t i = 0; i < sent.size(); ++i)
            if (matching.matched[i] >= 0)
                latency.push_back((arrivedUs[std::size_t(matching.matched[i])] - sentUs[i]) /
                                  1000.0);
        const bench::Percentiles p = bench::percentiles(latency);
        f.sent = sent.size();
        f.lost = matching.lost;
        f.reordered = matching.reordered;
        f.p50 = p.p50;
        f.p99 = p.p99;
        f.max = p.max;
        in.Close();
        out.Close();
    }
    platform::removeMidiBackend(backend.get());
    platform::setShortMessagePacing(false);
    return f;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int seconds = 5;
    int rate = 1000;
    bool async = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--rate") == 0 && i + 1 < argc)
            rate = std::clamp(std::atoi(argv[++i]), 10, 4000);
        else if (std::strcmp(argv[i], "--async") == 0)
            async = true;
    }
    std::printf("Thru benchmark: JACK dummy server (%s), 48 kHz, %d notes a second for %d s per "
                "run, %u cores\n",
                async ? "asynchronous" : "synchronous", rate, seconds,
                std::thread::hardware_concurrency());
    const std::vector<int> w{7, 5, 14, 7, 6, 5, 8, 8, 8, 9, 6};
    std::puts(bench::row({"period", "load", "writing", "sent", "lost", "reord", "p50 ms", "p99 ms",
                          "max ms", "1 period", "xruns"},
                         w)
                  .c_str());
    for (unsigned period : {64u, 256u, 1024u}) {
        try {
            bench::JackDummyServer server(period, async);
            if (!server.realTime())
                std::printf("(the server of %u frames runs without real-time priority)\n", period);
            const double periodMs = period * 1000.0 / 48000;
            for (bool load : {false, true})
                for (bool stamped : {false, true}) {
                    const ThruFigures f = runThru(stamped, load, seconds, rate);
                    std::puts(bench::row({std::to_string(period), load ? "busy" : "idle",
                                          stamped ? "frame-stamped" : "frame 0 (old)",
                                          std::to_string(f.sent), std::to_string(f.lost),
                                          std::to_string(f.reordered), bench::fixed(f.p50, 3),
                                          bench::fixed(f.p99, 3), bench::fixed(f.max, 3),
                                          bench::fixed(periodMs, 3), std::to_string(f.xruns)},
                                         w)
                                  .c_str());
                    std::fflush(stdout);
                }
        } catch (const std::exception& e) {
            std::printf("%-7u %s\n", period, e.what());
        }
    }
    return 0;
}
