#include "BenchSongs.h"

#include "smf/TTrack.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace bench {
namespace {

constexpr std::int32_t kBaseTempo = 480000; // 2,000 ticks a second
constexpr std::int32_t kFastTempo = 440000;
constexpr int kTempoSectionSeconds = 5;

// The conductor track: a tempo every five seconds; returns the tick where the last section
// ends. Each section lasts a whole number of milliseconds, so every section of one tempo puts
// its events at the same places between the timer's ticks and their timing compares like for
// like.
std::int32_t addTempoSections(Song& song, TTrack& conductor, int seconds, bool steady) {
    double us = 0;
    std::int32_t tick = 0;
    std::int32_t lastTempoTick = 0;
    const int sections = (seconds + kTempoSectionSeconds - 1) / kTempoSectionSeconds;
    for (int s = 0; s < sections; ++s) {
        const std::int32_t tempo = s % 2 && !steady ? kFastTempo : kBaseTempo;
        song.tempos.push_back({tick, tempo, us});
        conductor.AddTempo(tick - lastTempoTick, 60'000'000.0 / tempo);
        lastTempoTick = tick;
        const std::int64_t wholeMsStep =
            1000LL * kDivision / std::gcd(std::int64_t(tempo), 1000LL * kDivision);
        const auto sectionTicks = std::int32_t(
            std::llround(double(kTempoSectionSeconds) * 1e6 * kDivision / tempo / wholeMsStep) *
            wholeMsStep);
        us += double(sectionTicks) * tempo / kDivision;
        tick += sectionTicks;
    }
    return tick;
}

} // namespace

double Song::idealUs(double tick) const {
    const TempoSegment* seg = &tempos.front();
    for (const TempoSegment& s : tempos)
        if (s.tick <= tick)
            seg = &s;
    return seg->startUs + (tick - seg->tick) * double(seg->tempo) / kDivision;
}

Song makeDenseSong(int seconds, bool steady) {
    Song song;
    song.smf = std::make_unique<TSMF>(1, kDivision);
    auto conductor = std::make_unique<TTrack>();
    auto notes = std::make_unique<TTrack>();
    const std::int32_t end = addTempoSections(song, *conductor, seconds, steady);
    const std::int32_t songTicks = std::int32_t(double(seconds) * 2000.0);
    for (std::int32_t t = 1; t < std::min(songTicks, end); ++t) {
        const int k = (t - 1) / 2; // note-on at odd ticks, its note-off one tick later
        const BYTE channel = BYTE(k % 16);
        const BYTE key = BYTE(36 + k % 48);
        if (t % 2)
            notes->AddShortMsg(1, 0x90 | channel, key, BYTE(1 + k % 126));
        else
            notes->AddShortMsg(1, 0x80 | channel, key, 0);
    }
    song.smf->AddTrack(std::move(conductor));
    song.smf->AddTrack(std::move(notes));
    return song;
}

Song makeChordSong(int seconds, bool steady) {
    Song song;
    song.smf = std::make_unique<TSMF>(1, kDivision);
    auto conductor = std::make_unique<TTrack>();
    auto chords = std::make_unique<TTrack>();
    auto melody = std::make_unique<TTrack>();
    const std::int32_t end = addTempoSections(song, *conductor, seconds, steady);
    const std::int32_t songTicks = std::min(end, std::int32_t(double(seconds) * 2000.0));
    constexpr std::int32_t kChordTicks = 100; // 50 ms at the base tempo
    std::int32_t last = 0;
    BYTE previous[4] = {};
    for (std::int32_t t = kChordTicks, n = 0; t + kChordTicks < songTicks; t += kChordTicks, ++n) {
        const BYTE channel = BYTE(n % 8);
        const BYTE root = BYTE(40 + n % 24);
        for (int i = 0; i < 4; ++i) {
            if (n > 0)
                chords->AddShortMsg(i == 0 ? t - last : 0, 0x80 | BYTE((n - 1) % 8), previous[i],
                                    0);
            else if (i == 0)
                chords->AddShortMsg(t - last, 0xB0 | channel, 7, 100);
            previous[i] = BYTE(root + i * 4);
        }
        for (int i = 0; i < 4; ++i)
            chords->AddShortMsg(0, 0x90 | channel, previous[i], BYTE(60 + i * 10));
        last = t;
    }
    std::int32_t lastMelody = 0;
    for (std::int32_t t = 25, n = 0; t < songTicks - kChordTicks; t += 25, ++n) {
        if (t % kChordTicks == 0)
            continue;
        const BYTE key = BYTE(72 + n % 12);
        melody->AddShortMsg(t - lastMelody, 0x99, key, 100);
        melody->AddShortMsg(5, 0x89, key, 0);
        lastMelody = t + 5;
    }
    song.smf->AddTrack(std::move(conductor));
    song.smf->AddTrack(std::move(chords));
    song.smf->AddTrack(std::move(melody));
    return song;
}

} // namespace bench
