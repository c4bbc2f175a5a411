// Benchmark of the MIDI file library against libsmf, mido and a plain scan: every file is
// loaded, walked (merged walk with the milliseconds of every event), written and freed by each;
// the libraries must first agree on event counts and song length. Prints MB/s and ns per event
// per stage, the ratios, memory per event, and the goals.
//
// usage: smf_bench [--quick] [--no-mido] [--mido-max-mb N] [--libsmf-max-mb N]
//                  [--libsmf-stage-limit S] [--keep-heap] [--keep DIR]
//   --quick               the small files only (1 MB instead of 16 and 64 MB)
//   --keep-heap           freed memory stays with the process (times without fresh-page costs);
//                         without it every pass starts with memory fresh from the system, and
//                         the loads of the corpus and the largest typical song are timed again
//                         at the end with the memory kept (cold and warm loads)
//   --mido-max-mb N       files above N MB are not given to mido (default 16.5: its objects
//                         need several GB)
//   --libsmf-stage-limit  seconds a libsmf stage may take before it is stopped (default 300)

#include "BenchFiles.h"
#include "LibsmfPeer.h"
#include "PlainScan.h"
#include "Report.h"

#include "smf/EventMask.h"
#include "smf/TSMF.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace bench;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMaxTracks = 101;

// Whether each pass starts with the freed memory given back to the system, so that what it
// allocates comes fresh from the system (cold), or with the memory the process already holds.
bool g_coldPasses = true;

void beforePass() {
    if (g_coldPasses)
        malloc_trim(0);
}

double since(Clock::time_point& mark) {
    const auto now = Clock::now();
    const double s = std::chrono::duration<double>(now - mark).count();
    mark = now;
    return s;
}

void keepBest(Stages& best, const Stages& pass, bool first) {
    if (first) {
        best = pass;
        return;
    }
    best.load = std::min(best.load, pass.load);
    best.walk = std::min(best.walk, pass.walk);
    best.write = std::min(best.write, pass.write);
    best.free = std::min(best.free, pass.free);
}

void add(Stages& sum, const Stages& s) {
    sum.load += s.load;
    sum.walk += s.walk;
    sum.write += s.write;
    sum.free += s.free;
}

// Repetitions: enough for about `budget` seconds, within 1..maxReps.
int repsFor(double onePass, double budget, int maxReps) {
    if (onePass <= 0)
        return maxReps;
    return std::clamp(static_cast<int>(budget / onePass), 1, maxReps);
}

long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

struct Input {
    std::string name;
    std::vector<std::string> paths;
};

// One pass of the library: load, walk with milliseconds, write, free.
Stages oursPass(const std::string& in, const std::string& out, LibRun& run, Case& c) {
    Stages pass;
    beforePass();
    auto mark = Clock::now();
    auto smf = std::make_unique<TSMF>();
    smf->LoadFromFile(in);
    pass.load = since(mark);
    // Events as read (the walk's conversions add the default tempo to a song without one).
    std::uint64_t read = 0;
    for (int i = 0; i < smf->TrackCount(); ++i)
        read += static_cast<std::uint64_t>(smf->GetTrack(i)->Count());
    mark = Clock::now();
    std::uint64_t events = 0;
    std::int64_t sink = 0;
    for (PTrackEvent e = smf->FindFirst(emAll, kAllChannels); e;
         e = smf->FindNext(emAll, kAllChannels)) {
        sink += smf->TicksToMs(e->Time);
        ++events;
    }
    pass.walk = since(mark);
    smf->SaveToFile(out);
    pass.write = since(mark);
    run.events = read;
    run.ticks = smf->GetLengthTicks();
    run.ms = smf->LengthMs();
    run.ran = sink >= 0 && events >= read;
    c.tracks += smf->TrackCount() + static_cast<int>(smf->tracksNotRead());
    c.comparedTracks += smf->TrackCount();
    c.tempoChanges += smf->TempoList().size();
    mark = Clock::now();
    smf.reset();
    pass.free = since(mark);
    return pass;
}

// Global memory the tracks hold, and the resident set's growth, while one file is loaded.
void measureMemory(const std::string& in, double& poolBytes, double& rssBytes) {
    malloc_trim(0);
    const long before = residentBytes();
    auto smf = std::make_unique<TSMF>();
    smf->LoadFromFile(in);
    const long after = residentBytes();
    std::size_t pools = 0;
    for (int i = 0; i < smf->TrackCount(); ++i) {
        const TTrack& t = *smf->GetTrack(i);
        pools += t.Events().BytesHeld() + t.DataPool().BytesHeld();
    }
    poolBytes += static_cast<double>(pools);
    rssBytes += static_cast<double>(after - before);
}

Stages plainPass(const std::string& in, const std::string& out, LibRun& run) {
    Stages pass;
    beforePass();
    auto mark = Clock::now();
    auto file = std::make_unique<PlainFile>();
    plainScan(in, *file);
    pass.load = since(mark);
    std::uint64_t sink = 0;
    for (const PlainEvent& e : file->events)
        sink += e.time * 125u / 240u; // a fixed-tempo conversion: the floor of a walk
    pass.walk = since(mark);
    if (std::FILE* f = std::fopen(out.c_str(), "wb")) {
        std::fwrite(file->bytes.data(), 1, file->bytes.size(), f);
        std::fclose(f);
    }
    pass.write = since(mark);
    run.events = file->events.size();
    run.ran = sink != 1;
    mark = Clock::now();
    file.reset();
    pass.free = since(mark);
    return pass;
}

// Measures one library over all files of an input: the best pass per file, summed.
template <typename PassFn>
void measure(const Input& input, LibRun& total, double budget, int maxReps, PassFn pass) {
    total = LibRun{};
    total.ran = true;
    for (const std::string& path : input.paths) {
        LibRun run;
        Stages best;
        Stages first = pass(path, run);
        if (!run.ran) {
            total.ran = false;
            return;
        }
        keepBest(best, first, true);
        const int reps =
            repsFor(first.load + first.walk + first.write + first.free, budget, maxReps);
        for (int r = 1; r < reps; ++r) {
            LibRun again;
            keepBest(best, pass(path, again), false);
        }
        add(total.time, best);
        total.events += run.events;
        total.ticks = std::max(total.ticks, run.ticks);
        total.ms += run.ms;
    }
    // Lengths of several files are compared summed, ticks as the longest.
    if (input.paths.size() > 1)
        total.ticks = -1;
}

// mido over all files of an input, in one Python process.
void measureMido(const Input& input, const std::string& out, LibRun& total) {
    const std::string python = SMF_BENCH_PYTHON;
    if (std::system((python + " -c 'import mido' >/dev/null 2>&1").c_str()) != 0) {
        total.note = "mido is not importable by " + python + " (Debian python3-mido)";
        return;
    }
    std::uint64_t bytes = 0;
    for (const auto& p : input.paths)
        bytes += fs::file_size(p);
    const int reps = bytes < 1000000 ? 3 : 1;
    const std::string list = out + ".list";
    std::string command = python + " " + SMF_BENCH_MIDO_SCRIPT + " '" + out + "' " +
                          std::to_string(kMaxTracks) + " " + std::to_string(reps);
    for (const auto& p : input.paths)
        command += " '" + p + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        total.note = "cannot start " + python;
        return;
    }
    total = LibRun{};
    total.ran = true;
    char line[8192];
    std::size_t files = 0;
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream fields(line);
        std::string path, events;
        std::getline(fields, path, '\t');
        std::getline(fields, events, '\t');
        if (events == "ERROR") {
            total.ran = false;
            std::getline(fields, total.note);
            continue;
        }
        long long ticks = 0;
        double ms = 0;
        Stages s;
        fields >> ticks >> ms >> s.load >> s.walk >> s.write >> s.free;
        total.events += std::stoull(events);
        total.ticks = std::max<std::int64_t>(total.ticks, ticks);
        total.ms = ms < 0 || total.ms < 0 ? -1 : total.ms + ms;
        add(total.time, s);
        ++files;
    }
    pclose(pipe);
    if (files != input.paths.size() && total.note.empty()) {
        total.ran = false;
        total.note = "mido did not answer for every file";
    }
    if (input.paths.size() > 1)
        total.ticks = -1;
}

} // namespace

int main(int argc, char** argv) {
    bool quick = false, withMido = true, keepHeap = false;
    double midoMaxMb = 16.5;
    double libsmfMaxMb = 1e9;
    double libsmfStageLimit = 300;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick")
            quick = true;
        else if (arg == "--keep-heap")
            keepHeap = true;
        else if (arg == "--no-mido")
            withMido = false;
        else if (arg == "--mido-max-mb" && i + 1 < argc)
            midoMaxMb = std::atof(argv[++i]);
        else if (arg == "--libsmf-max-mb" && i + 1 < argc)
            libsmfMaxMb = std::atof(argv[++i]);
        else if (arg == "--libsmf-stage-limit" && i + 1 < argc)
            libsmfStageLimit = std::atof(argv[++i]);
        else if (arg == "--keep" && i + 1 < argc)
            keep = argv[++i];
        else {
            std::fprintf(
                stderr,
                "usage: smf_bench [--quick] [--no-mido] [--mido-max-mb N] "
                "[--libsmf-max-mb N] [--libsmf-stage-limit S] [--keep-heap] [--keep DIR]\n");
            return 2;
        }
    }
    // Freed memory stays with the process, as in a program that has held files before: the
    // times then leave out the operating system's cost of handing out fresh pages.
    auto keepMemory = [] {
        g_coldPasses = false;
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
    };
    if (keepHeap)
        keepMemory();
    std::string dirPattern = (fs::temp_directory_path() / "smf-bench-XXXXXX").string();
    const fs::path dir = keep.empty() ? fs::path(mkdtemp(dirPattern.data())) : fs::path(keep);
    fs::create_directories(dir);
    const std::string out = (dir / "written.mid").string();

    std::vector<Input> inputs;
    auto generated = [&](const std::string& name, const Bytes& bytes) {
        std::string file = name;
        std::replace(file.begin(), file.end(), ' ', '-');
        const std::string path = (dir / (file + ".mid")).string();
        writeBytes(path, bytes);
        inputs.push_back({name, {path}});
    };
    generated("tiny", tinySong());
    Input corpus{"corpus (real files)", {}};
    for (const auto& entry : fs::recursive_directory_iterator(SMF_BENCH_CORPUS)) {
        // The songs; the small conformance files (MIDI*.mid) are tests, not music.
        if (entry.path().extension() != ".mid" ||
            entry.path().filename().string().rfind("MIDI", 0) == 0)
            continue;
        try {
            TSMF probe;
            probe.LoadFromFile(entry.path().string());
            corpus.paths.push_back(entry.path().string());
        } catch (const std::exception&) {
            // broken on purpose: not a song to time
        }
    }
    std::sort(corpus.paths.begin(), corpus.paths.end());
    inputs.push_back(corpus);
    const std::size_t MB = 1 << 20;
    generated("typical 1 MB", typicalSong(1 * MB, 1));
    if (!quick) {
        generated("typical 16 MB", typicalSong(16 * MB, 2));
        generated("typical 64 MB", typicalSong(64 * MB, 3));
    }
    const std::size_t stress = quick ? 1 * MB : 4 * MB;
    generated("stress tempo every bar", tempoEveryBar(stress, 4));
    generated("stress 500 tracks", manyTracks(stress, 500, 5));
    generated("stress heavy SysEx", heavySysEx(stress, 6));
    generated("stress long meta", longMeta(stress, 7));

    std::printf("MIDI file library benchmark: lorimbel against libsmf%s, mido%s and a plain scan\n",
                libsmfAvailable() ? "" : " (absent)", withMido ? "" : " (off)");
    std::printf("files in %s; times are the best of repeated passes from the page cache\n",
                dir.c_str());
    std::printf("memory: %s\n", keepHeap ? "freed memory stays with the process (--keep-heap)"
                                         : "every pass starts with memory fresh from the system");
    std::vector<Case> cases;
    for (const Input& input : inputs) {
        Case c;
        c.name = input.name;
        for (const auto& p : input.paths)
            c.bytes += fs::file_size(p);
        const double budget = c.bytes > 8 * MB ? 3.0 : 1.0;
        const double perFile = budget / static_cast<double>(input.paths.size());
        {
            // Counts of tracks and tempo changes come from one pass.
            LibRun once;
            Case counting;
            for (const auto& p : input.paths)
                oursPass(p, out, once, counting);
            c.tracks = counting.tracks;
            c.comparedTracks = counting.comparedTracks;
            c.tempoChanges = counting.tempoChanges;
        }
        Case scratch;
        measure(input, c.ours, perFile, 2000,
                [&](const std::string& p, LibRun& r) { return oursPass(p, out, r, scratch); });
        double pool = 0, rss = 0;
        for (const auto& p : input.paths)
            measureMemory(p, pool, rss);
        c.poolBytesPerEvent = pool / static_cast<double>(c.ours.events);
        c.rssBytesPerEvent = rss / static_cast<double>(c.ours.events);
        measure(input, c.plain, perFile, 2000,
                [&](const std::string& p, LibRun& r) { return plainPass(p, out, r); });
        if (libsmfAvailable() && c.bytes > libsmfMaxMb * MB)
            c.libsmf.note = "not run above --libsmf-max-mb";
        else
            measureLibsmf(input.paths, out, kMaxTracks, perFile, 200, libsmfStageLimit, c.libsmf);
        if (!withMido)
            c.mido.note = "switched off";
        else if (c.bytes > midoMaxMb * MB)
            c.mido.note = "not run above --mido-max-mb (" + std::to_string(midoMaxMb) +
                          " MB): its objects need several GB";
        else
            measureMido(input, out, c.mido);
        printCase(c);
        std::fflush(stdout);
        cases.push_back(c);
    }
    if (!keepHeap) {
        // The same loads again with the memory of earlier passes kept by the process.
        keepMemory();
        for (Case& c : cases) {
            if (c.name != "corpus (real files)" && c.name != largestTypical(cases))
                continue;
            const Input& input = *std::find_if(inputs.begin(), inputs.end(),
                                               [&](const Input& i) { return i.name == c.name; });
            const double perFile =
                (c.bytes > 8 * MB ? 3.0 : 1.0) / static_cast<double>(input.paths.size());
            Case scratch;
            LibRun ours, plain;
            measure(input, ours, perFile, 2000,
                    [&](const std::string& p, LibRun& r) { return oursPass(p, out, r, scratch); });
            measure(input, plain, perFile, 2000,
                    [&](const std::string& p, LibRun& r) { return plainPass(p, out, r); });
            c.warmLoad = ours.time.load;
            c.warmPlainLoad = plain.time.load;
        }
    }
    printGoals(cases);
    if (keep.empty())
        fs::remove_all(dir);
    return 0;
}
