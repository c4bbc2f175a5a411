#pragma once
// Results of the benchmark and their printing: per file and library the best time of each
// stage, the counts the libraries agree on, MB/s, ns per event and the ratios.

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Seconds of one pass over a file, the best of the repetitions.
struct Stages {
    double load = 0, walk = 0, write = 0, free = 0;
};

struct LibRun {
    bool ran = false;
    std::string note;         // why it did not run
    std::uint64_t events = 0; // events read (ends of track included), over the compared tracks
    std::int64_t ticks = 0;   // song length in ticks over the compared tracks
    double ms = 0;            // song length in milliseconds
    Stages time;
};

struct Case {
    std::string name;
    std::uint64_t bytes = 0;
    int tracks = 0;         // track chunks in the file
    int comparedTracks = 0; // tracks all three libraries are compared on
    std::uint64_t tempoChanges = 0;
    LibRun ours, libsmf, mido, plain;
    double poolBytesPerEvent = 0; // global memory held by the tracks
    double rssBytesPerEvent = 0;  // growth of the resident set while the file is held
    // Best load with the memory of earlier passes kept by the process (0: not measured), ours
    // and the plain scan's; the stages above start with memory fresh from the system.
    double warmLoad = 0, warmPlainLoad = 0;
};

// Whether the libraries that ran agree on events and length; prints the disagreement.
bool checkAgreement(const Case& c);
void printCase(const Case& c);
// Name of the largest typical song among the cases ("typical 16 MB" in a full run).
std::string largestTypical(const std::vector<Case>& cases);
// Summary lines of the goals.
void printGoals(const std::vector<Case>& cases);

} // namespace bench
