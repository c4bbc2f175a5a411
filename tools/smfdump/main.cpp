// smfdump: prints the events of a Standard MIDI File one per line in merged time order (track,
// tick, milliseconds, status, data in hex, meta type and text), then the summary: the tracks
// not read and the events skipped, if any, and a line of counts and length. With
// --rewrite OUT it also writes the file again through the library; with --syx it reads a raw
// SysEx file instead. A file that cannot be read ends the program with its status text.

#include "EventLine.h"

#include "smf/EventMask.h"
#include "smf/TSMF.h"

#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kUsage = "usage: smfdump [--syx] [--rewrite OUT] FILE\n";

struct Options {
    std::string input;
    std::string rewrite;
    bool sysEx = false;
};

bool parseArguments(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rewrite" && i + 1 < argc)
            options.rewrite = argv[++i];
        else if (arg == "--syx")
            options.sysEx = true;
        else if (!arg.empty() && arg[0] != '-' && options.input.empty())
            options.input = arg;
        else
            return false;
    }
    return !options.input.empty();
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseArguments(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    TSMF smf;
    try {
        if (options.sysEx)
            smf.LoadSysExFile(options.input);
        else
            smf.LoadFromFile(options.input);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    if (!options.rewrite.empty()) {
        try {
            smf.SaveToFile(options.rewrite);
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "%s\n", failure.what());
            return 3;
        }
    }

    // The events as read; the conversions afterwards may add the default tempo to the song.
    std::vector<std::pair<int, const TTrackEvent*>> events;
    for (PTrackEvent e = smf.FindFirst(emAll, kAllChannels); e;
         e = smf.FindNext(emAll, kAllChannels))
        events.emplace_back(smf.lastFoundTrack(), e);

    std::string out;
    for (const auto& [track, event] : events) {
        out += eventLine(track, *event, smf.TicksToMs(event->Time));
        out += '\n';
        if (out.size() > (1 << 16)) {
            std::fputs(out.c_str(), stdout);
            out.clear();
        }
    }
    std::fputs(out.c_str(), stdout);
    if (smf.tracksNotRead() > 0)
        std::printf("tracks not read: %u (at most %zu tracks are held)\n", smf.tracksNotRead(),
                    TSMF::kMaxTracks);
    if (smf.eventsSkipped() > 0)
        std::printf("events skipped: %u (system common and real-time messages, which a MIDI file "
                    "cannot carry)\n",
                    smf.eventsSkipped());
    std::printf("format %u, division %u, tracks %u, events %zu, length %d ticks, %d ms\n",
                smf.Format(), smf.Division(), smf.TrackCount(), events.size(), smf.GetLengthTicks(),
                smf.LengthMs());
    return 0;
}
