/*
 * Times libsmf at loading, walking, saving and freeing MIDI files in a forked child process, so
 * that a failed assertion, a crash or an endless stage costs only the child. The child runs passes
 * over each file and sends a Message down a pipe as each stage ends; the parent keeps the shortest
 * time per stage and adds these up over the files. Without SMF_BENCH_HAVE_LIBSMF, the same
 * functions only report that the library is not there.
 */
#include "LibsmfPeer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <limits>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef SMF_BENCH_HAVE_LIBSMF
#include <smf.h>
#endif

namespace bench {

#ifdef SMF_BENCH_HAVE_LIBSMF

namespace {

using Clock = std::chrono::steady_clock;

// Returns the seconds since mark and moves mark to now. pass sets the mark again after each send,
// so neither the pipe nor the counting enters a stage's time.
double since(Clock::time_point& mark) {
    const auto now = Clock::now();
    const double s = std::chrono::duration<double>(now - mark).count();
    mark = now;
    return s;
}

void quiet(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// What the child reports: one stage of a pass (with the counts after the load), or the end.
struct Message {
    enum Kind : int { Load, Walk, Write, Free, Done } kind;
    int file;
    bool read;
    std::uint64_t events;
    std::int64_t ticks;
    double ms;
    double seconds;
};

// The struct crosses the pipe as raw bytes, which works because both ends are the same program
// after the fork; a pointer in it would mean nothing to the parent.
bool send(int fd, const Message& m) {
    return write(fd, &m, sizeof m) == static_cast<ssize_t>(sizeof m);
}

// One pass over a file; each stage is reported as soon as it has ended.
void pass(int fd, int file, const std::string& in, const std::string& out, int maxTracks) {
    Message m{Message::Load, file, false, 0, 0, 0, 0};
    auto mark = Clock::now();
    smf_t* smf = smf_load(in.c_str());
    m.seconds = since(mark);
    if (!smf) {
        send(fd, m);
        return;
    }
    // Counted as read (saving may change the tracks).
    const int tracks = std::min(smf->number_of_tracks, maxTracks);
    // libsmf numbers tracks from 1.
    for (int i = 1; i <= tracks; ++i) {
        smf_track_t* track = smf_get_track_by_number(smf, i);
        m.events += static_cast<std::uint64_t>(track->number_of_events);
        if (smf_event_t* last = smf_track_get_last_event(track)) {
            m.ticks = std::max<std::int64_t>(m.ticks, last->time_pulses);
            m.ms = std::max(m.ms, last->time_seconds * 1000.0);
        }
    }
    m.read = true;
    send(fd, m);
    mark = Clock::now();
    // The sum, tested after the loop, gives the walk a result that depends on the events visited.
    double sink = 0;
    smf_rewind(smf);
    for (smf_event_t* e = smf_get_next_event(smf); e; e = smf_get_next_event(smf))
        sink += e->time_seconds;
    m.kind = Message::Walk;
    m.seconds = since(mark);
    m.read = sink >= 0;
    send(fd, m);
    mark = Clock::now();
    m.read = smf_save(smf, out.c_str()) == 0;
    m.kind = Message::Write;
    m.seconds = since(mark);
    send(fd, m);
    mark = Clock::now();
    smf_delete(smf);
    m.kind = Message::Free;
    m.seconds = since(mark);
    send(fd, m);
}

void child(int fd, const std::vector<std::string>& paths, const std::string& out, int maxTracks,
           double budget, int maxReps) {
    g_log_set_default_handler(quiet, nullptr);
    for (int file = 0; file < static_cast<int>(paths.size()); ++file) {
        const auto start = Clock::now();
        pass(fd, file, paths[static_cast<std::size_t>(file)], out, maxTracks);
        auto first = Clock::now();
        const double one = std::chrono::duration<double>(first - start).count();
        // The first pass sets the number of passes: a budget of 2 s and a pass of 0.3 s give 6 in
        // all, the first included. maxReps must be at least 1, as clamp needs its bounds in order.
        const int reps = std::clamp(static_cast<int>(budget / std::max(one, 1e-9)), 1, maxReps);
        for (int r = 1; r < reps; ++r)
            pass(fd, file, paths[static_cast<std::size_t>(file)], out, maxTracks);
    }
    send(fd, Message{Message::Done, 0, true, 0, 0, 0, 0});
}

} // namespace

bool libsmfAvailable() {
    return true;
}

void measureLibsmf(const std::vector<std::string>& paths, const std::string& out, int maxTracks,
                   double budget, int maxReps, double stageLimit, LibRun& total) {
    total = LibRun{};
    int fds[2];
    if (pipe(fds) != 0) {
        total.note = "cannot make a pipe";
        return;
    }
    // Buffered output would otherwise be copied into the child and could appear twice.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        child(fds[1], paths, out, maxTracks, budget, maxReps);
        // Leaves without running the parent's exit handlers and static destructors.
        _exit(0);
    }
    // With the parent's own write end open, a dead child would never give end of file, and a crash
    // would show up as a time-out.
    close(fds[1]);
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Infinity marks a stage that was never reported; finished turns it into NaN below.
    std::vector<Stages> best(paths.size(), Stages{inf, inf, inf, inf});
    std::vector<Message> counts(paths.size(), Message{});
    bool done = false, readAll = true;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        // The wait starts anew for each message, so the limit, in seconds, holds for one stage and
        // not for the whole run.
        if (poll(&p, 1, static_cast<int>(stageLimit * 1000)) <= 0) {
            total.note = "a libsmf stage did not finish within " +
                         std::to_string(static_cast<int>(stageLimit)) +
                         " s (its save and free remove and search events one by one in arrays)";
            kill(pid, SIGKILL);
            break;
        }
        Message m{};
        if (read(fds[0], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) {
            total.note = "libsmf stopped with a failed assertion or a crash on this input";
            break;
        }
        if (m.kind == Message::Done) {
            done = true;
            break;
        }
        readAll = readAll && m.read;
        Stages& b = best[static_cast<std::size_t>(m.file)];
        switch (m.kind) {
        case Message::Load:
            counts[static_cast<std::size_t>(m.file)] = m;
            b.load = std::min(b.load, m.seconds);
            break;
        case Message::Walk:
            b.walk = std::min(b.walk, m.seconds);
            break;
        case Message::Write:
            b.write = std::min(b.write, m.seconds);
            break;
        // Only Free is left here, as Done has already ended the loop.
        default:
            b.free = std::min(b.free, m.seconds);
        }
    }
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    if (!readAll && total.note.empty())
        total.note = "libsmf could not read every file";
    // A measurement of one file cut short (time limit, assertion) still gives the stages that
    // ended.
    const bool partial = !done && readAll && paths.size() == 1 && best[0].load != inf;
    // With several files, one missing stage would spoil the sums, so a run cut short then gives no
    // figures, just the note.
    if (!(done && readAll) && !partial)
        return;
    total.ran = true;
    auto finished = [inf](double s) { return s == inf ? std::nan("") : s; };
    for (std::size_t i = 0; i < paths.size(); ++i) {
        total.events += counts[i].events;
        total.ticks = std::max(total.ticks, counts[i].ticks);
        total.ms += counts[i].ms;
        total.time.load += finished(best[i].load);
        total.time.walk += finished(best[i].walk);
        total.time.write += finished(best[i].write);
        total.time.free += finished(best[i].free);
    }
    // The highest tick means little across files whose divisions may differ, so -1 takes its
    // place; events and milliseconds remain sums.
    if (paths.size() > 1)
        total.ticks = -1;
}

#else

bool libsmfAvailable() {
    return false;
}

void measureLibsmf(const std::vector<std::string>&, const std::string&, int, double, int, double,
                   LibRun& total) {
    total = LibRun{};
    total.note = "libsmf not found at build time (Debian libsmf-dev)";
}

#endif

} // namespace bench
