// The player in real time, on the path a user's file takes.
//
// First table: JACK. For each period (64, 256 and 1024 frames at 48 kHz) the benchmark starts
// a JACK server of its own on the dummy driver, plays a song of chords and single notes with
// tempo changes through the player's timer, the output driver and the program's JACK client,
// into a JACK client of its own that notes the frame of every arrival, and compares each with
// the event's ideal moment by the tempo map. Side by side: the old writing (every message at the
// first frame of the period that finds it, short messages spaced to 3125 bytes a second) and
// the frame-stamped writing; without load and with busy loops on every core. Errors are around
// one constant latency (the median of arrival - ideal, printed as "latency"); drift is the mean
// error of the last second against the first.
//
// Second table: the recording loopback at each timer accuracy (1, 3, 6 ms), a dense song
// (2,000 events a second, timing clock on): lateness as the events reach the device, with
// details of the timer's jitter and drift.
//
// Asserts nothing about time. Built with the program; run by hand:
//
//   bench_player [--seconds N] [--steady] [--no-notify] [--jack-only | --loopback-only]
//                [--accuracy MS] [--async] [--period FRAMES]
//   --seconds:   per run (default 10; the full measurement, with drift over a minute, is 60)
//   --steady:    one tempo throughout, to tell the timer's own drift from that of tempo changes
//   --no-notify: no handler for the played messages on the loopback (the player window always
//                attaches one)
//   --accuracy:  the player's timer period for the JACK runs (default 3, the program's default)
//   --period:    only the JACK server of this period
//   --async:     the JACK servers in asynchronous mode (default synchronous, as the tests' own:
//                JACK's asynchronous mode drops or repeats the buffer of a client that is late)
//
// Needs jackd (jackd2) for the first table; without it, that table says so.

#include "JackDummyServer.h"
#include "JackPlayerRun.h"
#include "LoopbackPlayerRun.h"
#include "TimingFigures.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

namespace {

void jackTable(int seconds, int accuracy, bool steady, bool async, unsigned only) {
    const std::vector<int> w{7, 5, 14, 7, 6, 5, 7, 7, 7, 8, 8, 6};
    std::printf("\nJACK dummy server (%s), 48 kHz; song of chords, %d s per run, timer accuracy "
                "%d ms, %u cores\n",
                async ? "asynchronous" : "synchronous", seconds, accuracy,
                std::thread::hardware_concurrency());
    std::puts(bench::row({"period", "load", "writing", "events", "lost", "reord", "p50 ms",
                          "p99 ms", "max ms", "drift ms", "latency", "xruns"},
                         w)
                  .c_str());
    for (unsigned period : {64u, 256u, 1024u}) {
        if (only && period != only)
            continue;
        try {
            bench::JackDummyServer server(period, async);
            if (!server.realTime())
                std::printf("(the server of %u frames runs without real-time priority)\n", period);
            for (bool load : {false, true})
                for (bool stamped : {false, true}) {
                    bench::JackPlayerRun run;
                    run.seconds = seconds;
                    run.accuracyMs = accuracy;
                    run.stamped = stamped;
                    run.load = load;
                    run.steady = steady;
                    const bench::JackPlayerFigures f = bench::runPlayerOnJack(run);
                    std::puts(bench::row({std::to_string(period), load ? "busy" : "idle",
                                          stamped ? "frame-stamped" : "frame 0 (old)",
                                          std::to_string(f.events), std::to_string(f.lost),
                                          std::to_string(f.reordered), bench::fixed(f.p50, 3),
                                          bench::fixed(f.p99, 3), bench::fixed(f.max, 3),
                                          bench::fixed(f.driftMs, 3), bench::fixed(f.latencyMs, 2),
                                          std::to_string(f.xruns)},
                                         w)
                                  .c_str());
                    for (const auto& [atS, ms] : f.outliers)
                        std::printf("        off by %.3f ms: the event due %.3f s into the song\n",
                                    ms, atS);
                    std::fflush(stdout);
                }
        } catch (const std::exception& e) {
            std::printf("%-7u %s\n", period, e.what());
        }
    }
}

void loopbackTable(int seconds, bool steady, bool notify) {
    std::printf("\nrecording loopback: dense song, %d s per accuracy, %s, %s\n", seconds,
                steady ? "one tempo" : "tempo changes every 5 s",
                notify ? "played messages posted" : "no played messages posted");
    std::vector<std::pair<int, bench::LoopbackFigures>> results;
    for (int accuracy : {1, 3, 6})
        results.emplace_back(accuracy,
                             bench::runPlayerOnLoopback(accuracy, seconds, steady, notify));
    const std::vector<int> w{9, 7, 5, 6, 8, 8, 8, 9};
    std::puts("\nlateness at the loopback device");
    std::puts(
        bench::row(
            {"accuracy", "events", "lost", "reord", "p50 ms", "p99 ms", "max ms", "drift ms"}, w)
            .c_str());
    for (const auto& [accuracy, f] : results)
        std::puts(
            bench::row({std::to_string(accuracy) + " ms", std::to_string(f.events),
                        std::to_string(f.lost), std::to_string(f.reordered), bench::fixed(f.p50, 3),
                        bench::fixed(f.p99, 3), bench::fixed(f.max, 3), bench::fixed(f.driftMs, 3)},
                       w)
                .c_str());
}

} // namespace

int main(int argc, char** argv) {
    // The program's window thread runs an event loop; so does the benchmark, for the posted
    // messages to reach it the same way.
    QCoreApplication app(argc, argv);
    int seconds = 10;
    int accuracy = 3;
    bool steady = false;
    bool notify = true;
    bool jack = true;
    bool loopback = true;
    bool async = false;
    unsigned only = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::max(2, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--accuracy") == 0 && i + 1 < argc)
            accuracy = std::clamp(std::atoi(argv[++i]), 1, 6);
        else if (std::strcmp(argv[i], "--steady") == 0)
            steady = true;
        else if (std::strcmp(argv[i], "--no-notify") == 0)
            notify = false;
        else if (std::strcmp(argv[i], "--jack-only") == 0)
            loopback = false;
        else if (std::strcmp(argv[i], "--loopback-only") == 0)
            jack = false;
        else if (std::strcmp(argv[i], "--async") == 0)
            async = true;
        else if (std::strcmp(argv[i], "--period") == 0 && i + 1 < argc)
            only = unsigned(std::atoi(argv[++i]));
    }
    std::printf("player benchmark\n");
    if (jack)
        jackTable(seconds, accuracy, steady, async, only);
    if (loopback)
        loopbackTable(seconds, steady, notify);
    return 0;
}
