// Micro benchmarks of the MIDI file library: time conversions against the size of the tempo
// map (they must grow like log n, not n), in walk order and at random, and one step of the
// merged walk against the number of tracks.

#include "smf/EventMask.h"
#include "smf/TSMF.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

// A song with `changes` tempo changes, 480 ticks apart, and one long note.
std::unique_ptr<TSMF> tempoSong(int changes) {
    // Each tempo change lies 480 ticks after the one before, cycling through 60 to 179 BPM. The
    // note ends one interval past the last change: 8 changes fall on ticks 0 to 3360 and the
    // note-off on 3840, so lookups also hit the last tempo's stretch.
    auto smf = std::make_unique<TSMF>(1, 480);
    auto conductor = std::make_unique<TTrack>();
    for (int i = 0; i < changes; ++i)
        conductor->AddTempo(i == 0 ? 0 : 480, 60.0 + i % 120);
    auto notes = std::make_unique<TTrack>();
    notes->AddShortMsg(0, 0x90, 60, 100);
    notes->AddShortMsg(480 * changes, 0x80, 60, 0);
    smf->AddTrack(std::move(conductor));
    smf->AddTrack(std::move(notes));
    smf->BuildTempoMap();
    return smf;
}

void TicksToMsRandom(benchmark::State& state) {
    auto smf = tempoSong(static_cast<int>(state.range(0)));
    const std::int32_t length = smf->GetLengthTicks();
    // The fixed seed repeats the same ticks in each run. They are drawn before the timed loop, so
    // the generator's cost stays out of the result.
    std::mt19937 random(1);
    std::vector<std::int32_t> ticks(4096);
    for (auto& t : ticks)
        t = static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(length));
    // The table has 4096 entries, a power of two, so the mask 4095 wraps the index without a
    // division.
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(smf->TicksToMs(ticks[i++ & 4095]));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(TicksToMsRandom)->RangeMultiplier(8)->Range(1, 1 << 18)->Complexity(benchmark::oLogN);

void TicksToMsInOrder(benchmark::State& state) {
    auto smf = tempoSong(static_cast<int>(state.range(0)));
    const std::int32_t length = smf->GetLengthTicks();
    std::int32_t t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(smf->TicksToMs(t));
        // Steps of 7 ticks give about 69 calls per 480-tick tempo stretch, so most calls stay in
        // the stretch of the call before. The jump back to 0 happens once per pass.
        t = t + 7 < length ? t + 7 : 0;
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(TicksToMsInOrder)->RangeMultiplier(8)->Range(1, 1 << 18)->Complexity(benchmark::o1);

void TempoAtRandom(benchmark::State& state) {
    auto smf = tempoSong(static_cast<int>(state.range(0)));
    const std::int32_t length = smf->GetLengthTicks();
    std::mt19937 random(2);
    std::vector<std::int32_t> ticks(4096);
    for (auto& t : ticks)
        t = static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(length));
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(smf->TempoAt(ticks[i++ & 4095]));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(TempoAtRandom)->RangeMultiplier(8)->Range(1, 1 << 18)->Complexity(benchmark::oLogN);

void MergedWalkStep(benchmark::State& state) {
    TSMF smf(1, 480);
    const int tracks = static_cast<int>(state.range(0));
    std::mt19937 random(3);
    for (int t = 0; t < tracks; ++t) {
        auto track = std::make_unique<TTrack>();
        // Dividing by the track count keeps the total near 20000 events (20001 for 1 track, 20099
        // for 101), so the runs differ in tracks to merge and hardly in song length.
        for (int k = 0; k < 20000 / tracks + 1; ++k)
            track->AddShortMsg(static_cast<std::int32_t>(random() % 50), 0x90, 60, 1);
        smf.AddTrack(std::move(track));
    }
    PTrackEvent e = smf.FindFirst(emAll, kAllChannels);
    for (auto _ : state) {
        e = smf.FindNext(emAll, kAllChannels);
        // A null event marks the end of the walk. The restart is timed too, but it is spread over
        // some 20000 steps.
        if (!e)
            e = smf.FindFirst(emAll, kAllChannels);
        benchmark::DoNotOptimize(e);
    }
    state.SetComplexityN(tracks);
}
BENCHMARK(MergedWalkStep)->RangeMultiplier(2)->Range(1, 101)->Complexity(benchmark::oLogN);

} // namespace

BENCHMARK_MAIN();
