#include "LoopbackPlayerRun.h"

#include "BenchSongs.h"

#include "platform/Clock.h"
#include "platform/LoopbackBackend.h"
#include "platform/Messages.h"
#include "platform/MmTimer.h"
#include "platform/mmsystem.h"
#include "smf/EventMask.h"
#include "smf/TSMF.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sched.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;
using Message = std::vector<BYTE>;

std::int64_t nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
        .count();
}

std::set<int> taskIds() {
    std::set<int> ids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                ids.insert(std::atoi(entry->d_name));
        closedir(dir);
    }
    return ids;
}

// Nanoseconds a thread of this process has run.
std::int64_t threadCpuNs(int tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    std::int64_t ns = 0;
    in >> ns;
    return ns;
}

struct Stats {
    double p50 = 0, p99 = 0, p999 = 0, max = 0, min = 0;
};

// Mean of the middle 80 %: the lateness within a second takes a few discrete values (where an
// event falls between two ticks), so its median jumps between them when their mix changes a
// little; this mean moves only when the schedule itself moves, and late outliers do not pull it.
double trimmedMean(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t cut = v.size() / 10;
    double sum = 0;
    for (std::size_t i = cut; i < v.size() - cut; ++i)
        sum += v[i];
    return sum / double(v.size() - 2 * cut);
}

Stats stats(std::vector<double> v) {
    Stats s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    auto at = [&](double q) {
        return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
    };
    s.p50 = at(0.5);
    s.p99 = at(0.99);
    s.p999 = at(0.999);
    s.max = v.back();
    s.min = v.front();
    return s;
}

// A timer of the same period that only notes when it runs.
struct Probe {
    std::vector<std::int64_t> ticks;
    std::atomic<std::size_t> count{0};
    std::int64_t startUs = 0;
};

void probeTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* probe = reinterpret_cast<Probe*>(user);
    const std::size_t n = probe->count.load(std::memory_order_relaxed);
    if (n < probe->ticks.size()) {
        probe->ticks[n] = nowUs();
        probe->count.store(n + 1, std::memory_order_release);
    }
}

} // namespace

LoopbackFigures runPlayerOnLoopback(int period, int seconds, bool steady, bool notify) {
    auto loopback = std::make_shared<platform::LoopbackBackend>();
    platform::addMidiBackend(loopback);
    HMIDIOUT out = 0;
    if (midiOutOpen(&out, 0, nullptr, 0, 0) != MMSYSERR_NOERROR) {
        std::fprintf(stderr, "cannot open the loopback output\n");
        std::exit(1);
    }
    Song song = makeDenseSong(seconds, steady);
    TSMF& smf = *song.smf;
    smf.SetMidiOut(out);
    smf.SetPeriod(WORD(period));
    smf.SetSendClock(true);
    // The player window always attaches its virtual-play handler, so the timer posts every
    // short message it plays; so does the benchmark (its cost is the timer thread's too).
    std::size_t reported = 0;
    if (notify)
        smf.SetOnMidiEvent([&reported](TSMF&, BYTE, BYTE, BYTE) { ++reported; });
    smf.RebuildPlayList();

    // The events the song must send, in order, with their ideal times.
    std::vector<Message> expected;
    std::vector<double> idealUs;
    for (PTrackEvent e = smf.FindFirst(emAll, 16); e; e = smf.FindNext(emAll, 16)) {
        if (e->Status >= 0x80 && e->Status <= 0xEF) {
            expected.push_back({e->Status, e->Data1, e->Data2});
            idealUs.push_back(song.idealUs(e->Time));
        }
    }

    const std::set<int> before = taskIds();
    const std::int64_t playUs = nowUs();
    smf.Play();
    int timerTid = 0;
    for (int id : taskIds())
        if (!before.count(id))
            timerTid = id;
    const std::int64_t cpu0 = timerTid ? threadCpuNs(timerTid) : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(5)); // the thread sets its own policy
    const char* policy =
        timerTid && sched_getscheduler(timerTid) == SCHED_FIFO ? "real-time" : "normal priority";

    Probe probe;
    probe.ticks.resize(std::size_t(seconds + 5) * 1000 / std::size_t(period) + 16);
    probe.startUs = nowUs();
    const std::set<int> beforeProbe = taskIds();
    const UINT probeId = timeSetEvent(UINT(period), 1, probeTick, DWORD_PTR(&probe), TIME_PERIODIC);
    int probeTid = 0;
    for (int id : taskIds())
        if (!beforeProbe.count(id))
            probeTid = id;
    const std::int64_t probeCpu0 = probeTid ? threadCpuNs(probeTid) : 0;

    // Tick 0 lies at StartTime of the millisecond clock: its full value in microseconds.
    const auto playMs = std::uint32_t(playUs / 1000);
    const auto startMs = std::uint32_t(smf.Block().StartTime.load());
    const double originUs =
        double(playUs / 1000 - std::int64_t(std::int32_t(playMs - startMs))) * 1000.0;

    std::int64_t cpu1 = cpu0;
    std::int64_t probeCpu1 = probeCpu0;
    const auto wallStart = Clock::now();
    while (!smf.Stopped()) {
        platform::waitForMessages(20);
        if (timerTid && smf.IsPlaying()) {
            cpu1 = threadCpuNs(timerTid);
            if (probeTid)
                probeCpu1 = threadCpuNs(probeTid);
        }
    }
    const double wallS = std::chrono::duration<double>(Clock::now() - wallStart).count();
    timeKillEvent(probeId);
    while (!platform::outputPlayedAll(out))
        platform::waitForMessages(5);

    // What arrived: song events, the clocks, and the stop's resets.
    std::vector<Message> got;
    std::vector<double> lateUs;
    std::vector<double> clockUs;
    std::size_t next = 0;
    std::size_t mismatches = 0;
    std::size_t silenced = 0;
    for (const auto& sent : loopback->sent()) {
        if (sent.bytes.size() == 1) {
            if (sent.bytes[0] == 0xF8)
                clockUs.push_back(double(sent.timeUs));
            continue;
        }
        if (sent.bytes.size() == 3 && (sent.bytes[0] & 0xF0) == 0xB0 && sent.bytes[1] == 121)
            continue; // the stop's controller resets
        if (next == expected.size() && sent.bytes.size() == 3 && (sent.bytes[0] & 0xF0) == 0x90 &&
            sent.bytes[2] == 0) {
            ++silenced; // the stop's note-offs
            continue;
        }
        if (next < expected.size()) {
            if (sent.bytes != expected[next])
                ++mismatches;
            lateUs.push_back(double(sent.timeUs) - (originUs + idealUs[next]));
            ++next;
        } else {
            ++mismatches;
        }
    }
    const std::size_t lost = expected.size() - next;

    // Drift: the lateness of the last second against that of the same second of the first
    // section with the same tempo (the events there lie alike between the ticks, so only a
    // moved schedule tells them apart), or against the first second when that is the same
    // section. And the lateness per tempo section.
    const double endUs = idealUs.empty() ? 0 : idealUs[next ? next - 1 : 0];
    auto sectionOf = [&](double us) {
        std::size_t k = song.tempos.size() - 1;
        while (k > 0 && song.tempos[k].startUs > us)
            --k;
        return k;
    };
    const std::size_t lastSection = sectionOf(endUs);
    std::size_t referenceSection = 0;
    while (song.tempos[referenceSection].tempo != song.tempos[lastSection].tempo)
        ++referenceSection;
    double referenceEndUs =
        endUs - song.tempos[lastSection].startUs + song.tempos[referenceSection].startUs;
    if (referenceSection == lastSection)
        referenceEndUs = 1e6;
    std::vector<double> first, last;
    std::vector<std::vector<double>> sections(song.tempos.size());
    for (std::size_t i = 0; i < lateUs.size(); ++i) {
        if (idealUs[i] > referenceEndUs - 1e6 && idealUs[i] <= referenceEndUs)
            first.push_back(lateUs[i]);
        if (idealUs[i] > endUs - 1e6)
            last.push_back(lateUs[i]);
        sections[sectionOf(idealUs[i])].push_back(lateUs[i]);
    }
    const double drift = trimmedMean(last) - trimmedMean(first);

    // Timing clock: interval errors against the ideal interval at the tempo in force.
    std::vector<double> clockErr;
    for (std::size_t k = 1; k < clockUs.size(); ++k) {
        const double ideal =
            song.idealUs(double(k) * kDivision / 24) - song.idealUs(double(k - 1) * kDivision / 24);
        clockErr.push_back(std::fabs((clockUs[k] - clockUs[k - 1]) - ideal));
    }

    // Probe jitter: how far each tick lies from the grid of the period, placed where the
    // ticks typically come (the median phase; placed by the first tick alone, a first tick
    // that came late would count as the jitter of every other one). A tick more than a period
    // after the one before means the timer skipped one; those are counted apart.
    std::vector<double> phase;
    std::size_t skipped = 0;
    const std::size_t probes = probe.count.load(std::memory_order_acquire);
    const double periodUs = period * 1000.0;
    auto wrap = [&](double us) { return us - std::nearbyint(us / periodUs) * periodUs; };
    for (std::size_t k = 0; k < probes; ++k) {
        phase.push_back(wrap(double(probe.ticks[k] - probe.ticks[0])));
        if (k > 0 && double(probe.ticks[k] - probe.ticks[k - 1]) > 1.5 * periodUs)
            ++skipped;
    }
    const double typical = stats(phase).p50;
    std::vector<double> jitter;
    for (double p : phase)
        jitter.push_back(std::fabs(wrap(p - typical)));

    const Stats late = stats(lateUs);
    const Stats jit = stats(jitter);
    const Stats clk = stats(clockErr);
    const double p = period * 1000.0;
    std::printf("accuracy %d ms: %zu events (%.0f/s) over %.1f s, %zu clocks\n", period,
                expected.size(), double(expected.size()) / (endUs / 1e6), wallS, clockUs.size());
    std::printf("  event lateness   us: min %8.1f p50 %8.1f p99 %8.1f p99.9 %8.1f max %8.1f\n",
                late.min, late.p50, late.p99, late.p999, late.max);
    std::printf("  in periods         : min %8.3f p50 %8.3f p99 %8.3f p99.9 %8.3f max %8.3f\n",
                late.min / p, late.p50 / p, late.p99 / p, late.p999 / p, late.max / p);
    std::printf("  probe tick jitter us: p50 %7.1f p99 %7.1f p99.9 %7.1f max %7.1f (%zu ticks, "
                "%zu gaps over 1.5 periods)\n",
                jit.p50, jit.p99, jit.p999, jit.max, probes, skipped);
    std::printf("  drift (last s - same s of section %zu, mean of the middle 80 %% of "
                "lateness): %.1f us\n",
                referenceSection, drift);
    if (sections.size() > 1) {
        std::printf("  by tempo section    us:");
        for (const auto& section : sections)
            std::printf(" %.0f", trimmedMean(section));
        std::printf("\n");
    }
    std::printf("  clock interval error us: p50 %7.1f p99 %7.1f max %7.1f\n", clk.p50, clk.p99,
                clk.max);
    std::printf("  lost %zu, reordered, wrong or extra %zu, notes silenced at the end %zu, "
                "played messages posted %zu\n",
                lost, mismatches, silenced, reported);
    if (timerTid)
        std::printf("  timer thread CPU: %.2f %% of a core (%s); the probe, a timer that does "
                    "nothing: %.2f %%\n",
                    double(cpu1 - cpu0) / 1e9 / wallS * 100.0, policy,
                    double(probeCpu1 - probeCpu0) / 1e9 / wallS * 100.0);
    else
        std::printf("  timer thread CPU: thread not found\n");
    std::fflush(stdout);

    song.smf.reset();
    midiOutClose(out);
    platform::removeMidiBackend(loopback.get());
    LoopbackFigures figures;
    figures.events = expected.size();
    figures.lost = lost;
    figures.reordered = mismatches;
    figures.p50 = late.p50 / 1000.0;
    figures.p99 = late.p99 / 1000.0;
    figures.max = late.max / 1000.0;
    figures.driftMs = drift / 1000.0;
    return figures;
}

} // namespace bench
