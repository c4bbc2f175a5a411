#include "LibsmfPeer.h"

#include <algorithm>
#include <chrono>

#ifdef SMF_BENCH_HAVE_LIBSMF
#include <smf.h>
#endif

namespace bench {

#ifdef SMF_BENCH_HAVE_LIBSMF

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point& mark) {
    const auto now = Clock::now();
    const double s = std::chrono::duration<double>(now - mark).count();
    mark = now;
    return s;
}

void quiet(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

} // namespace

bool libsmfAvailable() {
    return true;
}

bool libsmfPass(const std::string& in, const std::string& out, int maxTracks, LibRun& run,
                Stages& pass) {
    static const bool silenced = (g_log_set_default_handler(quiet, nullptr), true);
    (void)silenced;
    auto mark = Clock::now();
    smf_t* smf = smf_load(in.c_str());
    pass.load = since(mark);
    if (!smf)
        return false;
    // Counted as read (saving may change the tracks).
    run.events = 0;
    run.ticks = 0;
    run.ms = 0;
    const int tracks = std::min(smf->number_of_tracks, maxTracks);
    for (int i = 1; i <= tracks; ++i) {
        smf_track_t* track = smf_get_track_by_number(smf, i);
        run.events += static_cast<std::uint64_t>(track->number_of_events);
        if (smf_event_t* last = smf_track_get_last_event(track)) {
            run.ticks = std::max<std::int64_t>(run.ticks, last->time_pulses);
            run.ms = std::max(run.ms, last->time_seconds * 1000.0);
        }
    }
    mark = Clock::now();
    double sink = 0;
    std::uint64_t walked = 0;
    smf_rewind(smf);
    for (smf_event_t* e = smf_get_next_event(smf); e; e = smf_get_next_event(smf)) {
        sink += e->time_seconds;
        ++walked;
    }
    pass.walk = since(mark);
    const int saved = smf_save(smf, out.c_str());
    pass.write = since(mark);

    mark = Clock::now();
    smf_delete(smf);
    pass.free = since(mark);
    run.ran = saved == 0 && sink >= 0 && walked > 0;
    return run.ran;
}

#else

bool libsmfAvailable() {
    return false;
}
bool libsmfPass(const std::string&, const std::string&, int, LibRun& run, Stages&) {
    run.note = "libsmf not found at build time (Debian libsmf-dev)";
    return false;
}

#endif

} // namespace bench
