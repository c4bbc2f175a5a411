// How long the largest SysEx files take: the whole user bank, the current performance and the
// utility (897 dumps) saved as a raw SysEx file and as a MIDI file through the temporary file,
// and opened again: read, listed and stored.

#include "cs1x/PerformanceData.h"
#include "cs1x/files/SysExFiles.h"
#include "cs1x/store/DumpStore.h"
#include "smf/TSMF.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Nothing is asked and nothing sent: the items are those in Selected.
class Silent final : public cs1x::FileView {};

struct Files {
    Files() : files(engine, view) {
        bank = std::make_unique<cs1x::TBank>();
        for (int p = 0; p < cs1x::PerformanceCount; ++p)
            cs1x::InitBankSlot(*bank, p);
        current = (*bank)[0];
        cs1x::InitUtility(utility);
        engine.UserBank = bank.get();
        engine.EditBuffer = &current;
        engine.UtilityImage = &utility;
        engine.Selected.fill(true);
        dir = fs::temp_directory_path() / ("lorimbel-bench-files-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    ~Files() { fs::remove_all(dir); }

    cs1x::DumpStore engine;
    Silent view;
    cs1x::SysExFiles files;
    std::unique_ptr<cs1x::TBank> bank;
    cs1x::TPerformanceImage current{};
    cs1x::TUtilityImage utility{};
    fs::path dir;
};

void saveEverything(benchmark::State& state) {
    Files f;
    const int filter = int(state.range(0));
    const std::string path =
        (f.dir / (filter == cs1x::FilterMidi ? "all.mid" : "all.syx")).string();
    for (auto _ : state)
        f.files.WriteItems(path, filter);
    state.counters["bytes"] = double(fs::file_size(path));
}

void openEverything(benchmark::State& state) {
    Files f;
    const int filter = int(state.range(0));
    const std::string path =
        (f.dir / (filter == cs1x::FilterMidi ? "all.mid" : "all.syx")).string();
    f.files.WriteItems(path, filter);
    std::size_t listed = 0;
    for (auto _ : state) {
        std::unique_ptr<TSMF> smf = f.files.OpenSmfFile(cs1x::FileKindAll, path);
        cs1x::FileItemLines lines;
        f.files.ListFileItems(*smf, cs1x::FileKindAll, lines);
        f.files.LoadFileItems(*smf, cs1x::FileKindAll);
        listed = lines.size();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["lines"] = double(listed);
}

} // namespace

BENCHMARK(saveEverything)
    ->Arg(cs1x::FilterSysEx)
    ->Arg(cs1x::FilterMidi)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(openEverything)
    ->Arg(cs1x::FilterSysEx)
    ->Arg(cs1x::FilterMidi)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
