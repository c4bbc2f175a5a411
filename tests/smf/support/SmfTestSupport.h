#pragma once
// Helpers of the MIDI file library's tests: test data paths, temporary files, hand-made MIDI
// bytes and comparable snapshots of a file's events.

#include "smf/TSMF.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace smftest {

using Bytes = std::vector<std::uint8_t>;

// Folder of the project's MIDI test files.
std::filesystem::path dataDir();
// Every .mid file below the test data folder, sorted.
std::vector<std::filesystem::path> corpusFiles();

// A temporary folder, removed with its contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path path() const { return m_path; }
    // A path in the folder.
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

void writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);

// Big-endian and variable-length numbers as a MIDI file holds them.
Bytes be16(std::uint16_t value);
Bytes be32(std::uint32_t value);
Bytes vlq(std::uint32_t value);
Bytes concat(std::initializer_list<Bytes> parts);
// "MThd" with length 6, format, track count and division.
Bytes header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division);
// A chunk: id, its length, the body.
Bytes chunk(const std::string& id, const Bytes& body);
// A track chunk whose body is the given events.
Bytes track(const Bytes& events);
// A whole file: header (track count = number of bodies) and one track chunk per body.
Bytes midiFile(std::uint16_t format, std::uint16_t division, const std::vector<Bytes>& bodies);

// One event as compared between files: time, status, data bytes (for channel messages the one
// or two data bytes, for SysEx and meta events the stored data).
struct EventRecord {
    std::int32_t time;
    std::uint8_t status;
    std::uint8_t type; // meta type, 0 for others
    Bytes data;
    bool operator==(const EventRecord&) const = default;
};
std::ostream& operator<<(std::ostream& out, const EventRecord& event);

EventRecord recordOf(const TTrackEvent& event);
// The events of one track from Head, end of track included.
std::vector<EventRecord> trackEvents(const TTrack& track);
// The events of every track.
std::vector<std::vector<EventRecord>> fileEvents(const TSMF& smf);
// The merged walk over all tracks with the given filter.
std::vector<EventRecord> mergedEvents(TSMF& smf, std::uint16_t mask, std::uint8_t channel);

// Loads a file from bytes written to a temporary file.
void loadBytes(TSMF& smf, const Bytes& bytes);

} // namespace smftest
