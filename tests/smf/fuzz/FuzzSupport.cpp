/*
 * Puts fuzz bytes where the library can open them by path, then checks that a loaded song survives
 * being saved and read again. Events are copied into plain values, track by track or as one merged
 * walk, so two songs compare by content and not by pointer. FindFirst and FindNext keep the walk's
 * position outside the caller, so a merged walk must finish before the next one on the same song
 * starts. A mismatch aborts the process, which is how the fuzzer notices it.
 */
#include "FuzzSupport.h"

#include "smf/ESMF.h"
#include "smf/EventMask.h"
#include "smf/StatusText.h"
#include "smf/TSMF.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

struct Flat {
    std::int32_t time;
    std::uint8_t status, data1, data2;
    std::vector<std::uint8_t> bytes;
    bool operator==(const Flat&) const = default;
};

// Clears the fields that carry no meaning for the status, so leftovers in them cannot make equal
// events differ: a program change 0xC0 with Data1 5 and Data2 7 becomes 5, 0.
Flat flat(const TTrackEvent& e) {
    Flat f{e.Time, e.Status, e.Data1, hasOneDataByte(e.Status) ? std::uint8_t{0} : e.Data2, {}};
    if (e.Status >= 0xF0 && e.DataPtr)
        f.bytes.assign(e.DataPtr, e.DataPtr + e.Length);
    // SysEx content is compared through bytes alone; a meta event keeps data1, which holds its
    // type.
    if (e.Status >= 0xF0 && e.Status != 0xFF)
        f.data1 = f.data2 = 0;
    return f;
}

std::vector<std::vector<Flat>> perTrack(const TSMF& smf) {
    std::vector<std::vector<Flat>> out;
    for (int t = 0; t < smf.TrackCount(); ++t) {
        out.emplace_back();
        for (const TTrackEvent* e = smf.GetTrack(t)->Head(); e; e = e->Next)
            out.back().push_back(flat(*e));
    }
    return out;
}

std::vector<Flat> merged(TSMF& smf) {
    std::vector<Flat> out;
    for (PTrackEvent e = smf.FindFirst(emAll, kAllChannels); e;
         e = smf.FindNext(emAll, kAllChannels))
        if (!isEndOfTrack(*e))
            out.push_back(flat(*e));
    return out;
}

// Whether two events that follow each other in a chunk lie further apart than a delta time can
// say (a file read with messages dropped between them can hold such a gap). The chunk's end
// lies at the latest end of a track.
bool gapBeyondDelta(TSMF& smf) {
    // Four groups of 7 bits, 268,435,455 ticks.
    constexpr std::int64_t kLargestDelta = 0x0FFFFFFF;
    auto beyond = [&](const std::vector<std::int64_t>& times) {
        for (std::size_t i = 1; i < times.size(); ++i)
            if (times[i] - times[i - 1] > kLargestDelta)
                return true;
        // The first delta counts from tick 0, so the first time is itself a gap.
        return !times.empty() && times.front() > kLargestDelta;
    };
    // Outside format 0 each track has its own chunk, so only gaps within a track count; format 0
    // puts all tracks in one chunk and needs the merged times.
    if (smf.Format() != 0) {
        for (int t = 0; t < smf.TrackCount(); ++t) {
            std::vector<std::int64_t> times;
            for (const TTrackEvent* e = smf.GetTrack(t)->Head(); e; e = e->Next)
                times.push_back(e->Time);
            if (beyond(times))
                return true;
        }
        return false;
    }
    std::vector<std::int64_t> times;
    std::int64_t end = 0;
    for (PTrackEvent e = smf.FindFirst(emAll, kAllChannels); e;
         e = smf.FindNext(emAll, kAllChannels)) {
        if (isEndOfTrack(*e))
            end = std::max<std::int64_t>(end, e->Time);
        else
            times.push_back(e->Time);
    }
    // With events at 0 and 100 and track ends at 50 and 300, the list closes with 300. Ends before
    // the last event add a gap of 0.
    times.push_back(std::max(end, times.empty() ? 0 : times.back()));
    return beyond(times);
}

void fail(const char* what) {
    std::fprintf(stderr, "round trip: %s\n", what);
    std::abort();
}

} // namespace

MemoryFile::MemoryFile(const std::uint8_t* data, std::size_t size)
    : m_fd(memfd_create("smf-fuzz", 0)) {
    if (m_fd < 0)
        std::abort();
    // A short write counts as failure, and an empty file skips the call, so data may be null when
    // size is 0.
    if (size > 0 && write(m_fd, data, size) != static_cast<ssize_t>(size))
        std::abort();
    // Opening this path gives a new file position at the start, although the write above left m_fd
    // at the end.
    m_path = "/proc/self/fd/" + std::to_string(m_fd);
}

MemoryFile::~MemoryFile() {
    close(m_fd);
}

void checkRoundTrip(TSMF& smf) {
    MemoryFile out(nullptr, 0);
    try {
        smf.SaveToFile(out.path());
    } catch (const ESMF& e) {
        // Such a song cannot be written; it must be refused with the time error, nothing else.
        if (e.code() == smfstatus::TimeAccess && gapBeyondDelta(smf))
            return;
        fail(e.what());
    }
    TSMF again;
    again.LoadFromFile(out.path());
    if (again.Format() != smf.Format() || again.Division() != smf.Division())
        fail("header");
    // Format 0 joins several tracks into one chunk, so their boundaries are lost and only the
    // merged order can match. A single track takes the stricter comparison, end of track included.
    if (smf.Format() == 0 && smf.TrackCount() != 1) {
        if (merged(again) != merged(smf))
            fail("merged events");
    } else if (perTrack(again) != perTrack(smf)) {
        fail("track events");
    }
    // The merged comparison leaves out end of track events, so a moved end would show only here.
    if (again.GetLengthTicks() != smf.GetLengthTicks())
        fail("length");
}

void exerciseConversions(TSMF& smf) {
    // The 64-bit first operand widens the whole sum, so adding 32-bit results cannot overflow.
    std::int64_t sink = std::int64_t{smf.LengthMs()} + smf.LengthMsScaled() + smf.CurrentTempo();
    for (PTrackEvent e = smf.FindFirst(emAll, kAllChannels); e;
         e = smf.FindNext(emAll, kAllChannels))
        sink += std::int64_t{smf.TicksToMs(e->Time)} + smf.TempoAt(e->Time) +
                smf.TempoAtScaled(e->Time);
    // The mask keeps the argument within 0 to 1,048,575, even when sink is negative.
    sink += smf.MsToTicks(static_cast<std::int32_t>(sink & 0xFFFFF));
    // The factor stays set on the caller's song; only the conversions below run with it.
    smf.SetTempoFactor(37.5);
    sink += smf.TicksToMsScaled(smf.GetLengthTicks() / 2);
    sink += static_cast<std::int64_t>(smf.CurrentBPMScaled() + smf.BPMAt(smf.GetLengthTicks()));
    if (sink == 0x7123456789)
        std::fputs("", stderr); // keeps the results alive
}
