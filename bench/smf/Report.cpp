/*
 * Turns finished measurements into text on standard output. Each case is printed on its own, after
 * its peers' counts are checked against ours; a disagreement is reported but does not hold back
 * the timings. The goals come last because they compare cases with each other, finding them by
 * exact name, so a renamed case drops out of the summary without a message. Rates and ratios rest
 * on two small helpers that give 0 instead of dividing by zero, and a NaN time stands for a stage
 * that did not finish.
 */
#include "Report.h"

#include <cmath>
#include <cstdio>

namespace bench {
namespace {

// MB are millions of bytes here: 16,000,000 bytes in 0.1 s give 160. A NaN time fails the
// comparison and gives 0, so callers test for NaN themselves.
double mbps(const Case& c, double seconds) {
    return seconds > 0 ? c.bytes / seconds / 1e6 : 0;
}
// 1,000,000 events in 0.02 s give 20 ns. Unlike mbps, this passes a NaN time on.
double nsPerEvent(const LibRun& r, double seconds) {
    return r.events ? seconds * 1e9 / static_cast<double>(r.events) : 0;
}

void cell(const Case& c, const LibRun& r, double seconds) {
    if (!r.ran)
        std::printf(" %22s", "-");
    else if (std::isnan(seconds))
        std::printf(" %22s", "did not finish");
    else
        std::printf(" %9.1f MB/s %6.1f ns", mbps(c, seconds), nsPerEvent(r, seconds));
}

// How many times the peer takes per event what we take.
void ratio(const char* name, const LibRun& ours, const LibRun& peer, double oursS, double peerS) {
    // Prints nothing when either side has no usable time; a stage of ours that measured as zero
    // would otherwise be the divisor.
    if (!peer.ran || !ours.ran || oursS <= 0 || std::isnan(peerS))
        return;
    // Above 1 the peer is slower: 60 ns against our 20 ns prints 3.00x.
    std::printf("  %s %.2fx", name, nsPerEvent(peer, peerS) / nsPerEvent(ours, oursS));
}

// The pointer leads into the vector, so it holds only while the vector is not changed. Null is a
// normal result: a quick run has no 16 MB or 64 MB case.
const Case* find(const std::vector<Case>& cases, const std::string& name) {
    for (const Case& c : cases)
        if (c.name == name)
            return &c;
    return nullptr;
}

double perEvent(const Case& c, double Stages::*stage) {
    return nsPerEvent(c.ours, c.ours.time.*stage);
}

} // namespace

bool checkAgreement(const Case& c) {
    bool ok = true;
    // Half a millisecond for each stretch of constant tempo, one more than there are changes, plus
    // 2 ms: 3 tempo changes allow 0.5 * 4 + 2 = 4 ms.
    const double tolerance = 0.5 * static_cast<double>(c.tempoChanges + 1) + 2.0;
    for (const LibRun* peer : {&c.libsmf, &c.mido}) {
        if (!peer->ran)
            continue;
        const char* name = peer == &c.libsmf ? "libsmf" : "mido";
        // Events and ticks must match exactly. A negative length in milliseconds means the peer
        // gave none to compare. For inputs of several files the benchmark sets our ticks and
        // mido's to -1, so that test then passes between them.
        if (peer->events != c.ours.events || peer->ticks != c.ours.ticks ||
            (peer->ms >= 0 && std::fabs(peer->ms - c.ours.ms) > tolerance)) {
            ok = false;
            std::printf(
                "   DISAGREE with %s: events %llu vs %llu, ticks %lld vs %lld, ms %.1f vs %.1f\n",
                name, static_cast<unsigned long long>(peer->events),
                static_cast<unsigned long long>(c.ours.events), static_cast<long long>(peer->ticks),
                static_cast<long long>(c.ours.ticks), peer->ms, c.ours.ms);
        }
    }
    return ok;
}

void printCase(const Case& c) {
    std::printf("\n== %s: %.2f MB, %llu events, %d track chunks, %llu tempo changes\n",
                c.name.c_str(), c.bytes / 1e6, static_cast<unsigned long long>(c.ours.events),
                c.tracks, static_cast<unsigned long long>(c.tempoChanges));
    if (c.comparedTracks < c.tracks)
        std::printf("   compared over the first %d tracks: the library holds at most 101 and "
                    "reports the rest; MB/s count the whole file\n",
                    c.comparedTracks);
    // Called before the agreement line is begun, so that details of a disagreement stand on lines
    // of their own above it.
    const bool agree = checkAgreement(c);
    std::printf("   agreement: events lorimbel %llu",
                static_cast<unsigned long long>(c.ours.events));
    if (c.libsmf.ran)
        std::printf(", libsmf %llu", static_cast<unsigned long long>(c.libsmf.events));
    if (c.mido.ran)
        std::printf(", mido %llu", static_cast<unsigned long long>(c.mido.events));
    std::printf("; length %lld ticks, %.0f ms", static_cast<long long>(c.ours.ticks), c.ours.ms);
    if (c.libsmf.ran)
        std::printf(" (libsmf %.1f", c.libsmf.ms);
    // Whichever peer comes first opens the bracket, and it is closed below if either ran.
    if (c.mido.ran)
        std::printf("%s mido %.1f", c.libsmf.ran ? "," : " (", c.mido.ms);
    std::printf("%s -> %s\n", c.libsmf.ran || c.mido.ran ? ")" : "", agree ? "agree" : "DISAGREE");
    for (const LibRun* r : {&c.libsmf, &c.mido})
        if (!r->note.empty())
            std::printf("   %s: %s\n", r == &c.libsmf ? "libsmf" : "mido", r->note.c_str());

    std::printf("   %-6s %22s %22s %22s %22s\n", "stage", "lorimbel", "libsmf", "mido",
                "plain scan");
    // Pairs a label with a pointer to the Stages member, so one loop body can read the same stage
    // from every library's times.
    struct Row {
        const char* name;
        double Stages::*stage;
    };
    for (Row row : {Row{"load", &Stages::load}, Row{"walk", &Stages::walk},
                    Row{"write", &Stages::write}, Row{"free", &Stages::free}}) {
        std::printf("   %-6s", row.name);
        cell(c, c.ours, c.ours.time.*row.stage);
        cell(c, c.libsmf, c.libsmf.time.*row.stage);
        cell(c, c.mido, c.mido.time.*row.stage);
        cell(c, c.plain, c.plain.time.*row.stage);
        std::printf("\n");
    }
    for (Row row : {Row{"load", &Stages::load}, Row{"walk", &Stages::walk},
                    Row{"write", &Stages::write}, Row{"free", &Stages::free}}) {
        std::printf("   %-6s per event, peer / lorimbel:", row.name);
        ratio("libsmf", c.ours, c.libsmf, c.ours.time.*row.stage, c.libsmf.time.*row.stage);
        ratio("mido", c.ours, c.mido, c.ours.time.*row.stage, c.mido.time.*row.stage);
        ratio("plain", c.ours, c.plain, c.ours.time.*row.stage, c.plain.time.*row.stage);
        std::printf("\n");
    }
    std::printf("   memory: %.1f bytes/event in the tracks' global memory blocks, resident set "
                "+%.1f bytes/event\n",
                c.poolBytesPerEvent, c.rssBytesPerEvent);
}

std::string largestTypical(const std::vector<Case>& cases) {
    // The larger song is tried first; a quick run falls back to the 1 MB one.
    for (const char* name : {"typical 16 MB", "typical 1 MB"})
        if (find(cases, name))
            return name;
    return "";
}

void printGoals(const std::vector<Case>& cases) {
    std::printf("\n== goals\n");
    for (const std::string& name : {largestTypical(cases), std::string("corpus (real files)")}) {
        const Case* c = find(cases, name);
        if (!c || !c->ours.ran || !c->plain.ran)
            continue;
        // The plain scan's time per event over ours: 0.8 and more is at most 1.25 times its time.
        std::printf("   load %s: cold %.0f MB/s (plain %.2fx, goal >= 0.8)", name.c_str(),
                    mbps(*c, c->ours.time.load),
                    nsPerEvent(c->plain, c->plain.time.load) /
                        nsPerEvent(c->ours, c->ours.time.load));
        // Warm times stay 0 when the whole run kept its freed memory, and for cases that were not
        // loaded a second time.
        if (c->warmLoad > 0 && c->warmPlainLoad > 0)
            std::printf(", warm %.0f MB/s (plain %.2fx)", mbps(*c, c->warmLoad),
                        nsPerEvent(c->plain, c->warmPlainLoad) / nsPerEvent(c->ours, c->warmLoad));
        std::printf("\n");
    }
    if (const Case* c = find(cases, "corpus (real files)"))
        std::printf("   memory of the corpus: %.1f bytes/event held (goal <= 48), resident +%.1f\n",
                    c->poolBytesPerEvent, c->rssBytesPerEvent);
    if (const Case* c = find(cases, "typical 16 MB")) {
        std::printf("   parse 16 MB: %.0f MB/s (goal >= 150)", mbps(*c, c->ours.time.load));
        // Plain seconds are enough here, since both sides loaded the same file.
        if (c->libsmf.ran)
            std::printf(", %.1fx libsmf (goal ~5x)", c->libsmf.time.load / c->ours.time.load);
        if (c->mido.ran)
            std::printf(", %.0fx mido (goal > 100x)", c->mido.time.load / c->ours.time.load);
        std::printf("\n   walk with ms: %.1f ns/event (goal <= 40)\n", perEvent(*c, &Stages::walk));
        std::printf("   write: %.0f MB/s (goal >= 100)\n", mbps(*c, c->ours.time.write));
        std::printf("   memory: %.1f bytes/event held (goal <= 40), resident +%.1f\n",
                    c->poolBytesPerEvent, c->rssBytesPerEvent);
    }
    // Time per event should stay level as the song grows. If freeing took time with the square of
    // the events, the 16 MB figure would be about 16 times the 1 MB one.
    std::printf("   free per event:");
    for (const char* name : {"typical 1 MB", "typical 16 MB", "typical 64 MB"})
        if (const Case* c = find(cases, name))
            std::printf("  %s %.2f ns", name, perEvent(*c, &Stages::free));
    std::printf("  (linear: about equal)\n");
    // The ordinary song that the stress cases are measured against; without one there is no
    // baseline and the section is left out.
    const Case* plain = find(cases, "typical 16 MB");
    if (!plain)
        plain = find(cases, "typical 1 MB");
    if (!plain)
        return;
    std::printf("   stress per event against %s (goal <= 1.5x):\n", plain->name.c_str());
    for (const Case& c : cases) {
        // Searching backwards from position 0 can match only at the start, so this keeps names
        // that begin with "stress".
        if (c.name.rfind("stress", 0) != 0)
            continue;
        std::printf("     %-24s", c.name.c_str());
        // Each figure is the stress case's time per event over the baseline's: 30 ns against 20 ns
        // prints 1.50x, just at the goal.
        for (auto [name, stage] :
             {std::pair{"load", &Stages::load}, std::pair{"walk", &Stages::walk},
              std::pair{"write", &Stages::write}, std::pair{"free", &Stages::free}})
            std::printf("  %s %.2fx", name, perEvent(c, stage) / perEvent(*plain, stage));
        // Helps to read the ratios: events that carry long SysEx or meta data have more bytes to
        // move, which raises the time per event even at an equal MB/s.
        std::printf("   (bytes/event %.1f vs %.1f)\n",
                    static_cast<double>(c.bytes) / static_cast<double>(c.ours.events),
                    static_cast<double>(plain->bytes) / static_cast<double>(plain->ours.events));
    }
}

} // namespace bench
