// How long a large settings file takes to read: a file of 100,000 keys (one section, or spread
// over many sections) read from disk into the profile, then into the settings record, as
// start-up does. Reading is linear in the file's size.

#include "platform/ProfileFile.h"
#include "shell/SettingsRecord.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

// `keys` keys spread over `sections` sections, the settings table's keys among them.
std::string largeFile(int keys, int sections) {
    std::string text = "[Settings]\nSendSpeed=80\nMidiIn=Virtual CS1x\n[Last]\nMKChord=3\n";
    const int perSection = keys / sections;
    for (int s = 0; s < sections; ++s) {
        text += "[Section " + std::to_string(s) + "]\n";
        for (int k = 0; k < perSection; ++k)
            text +=
                "Key" + std::to_string(k) + "=value " + std::to_string(s * perSection + k) + "\n";
    }
    return text;
}

void readLargeFile(benchmark::State& state) {
    const int keys = int(state.range(0));
    const int sections = int(state.range(1));
    QTemporaryDir dir;
    const std::string path = dir.filePath("Lorimbel.ini").toStdString();
    std::ofstream(path, std::ios::binary) << largeFile(keys, sections);
    for (auto _ : state) {
        platform::ProfileFile file(path);
        file.load();
        shell::SettingsRecord record;
        record.read(file);
        benchmark::DoNotOptimize(record.SendSpeed.value);
    }
    state.counters["keys/s"] =
        benchmark::Counter(double(keys) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Reading, then writing back through the record, as start-up and exit do.
void readAndWriteLargeFile(benchmark::State& state) {
    const std::string text = largeFile(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        platform::ProfileFile file("unused.ini");
        file.loadText(text);
        shell::SettingsRecord record;
        record.read(file);
        record.MKChord.collect(7);
        record.write(file);
        benchmark::DoNotOptimize(file.text().size());
    }
}

} // namespace

BENCHMARK(readLargeFile)->Args({100000, 1})->Args({100000, 1000})->Unit(benchmark::kMillisecond);
BENCHMARK(readAndWriteLargeFile)
    ->Args({100000, 1})
    ->Args({100000, 1000})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
