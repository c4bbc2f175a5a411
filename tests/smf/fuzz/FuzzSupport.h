#pragma once
// Helpers of the MIDI file library's fuzz targets: fuzz input as a file, and the check that a
// file written by the library reads back with the same events.

#include <cstddef>
#include <cstdint>
#include <string>

class TSMF;

// An in-memory file holding the given bytes (or empty), reachable by path while it lives.
class MemoryFile {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    const std::string& path() const { return m_path; }

private:
    int m_fd;
    std::string m_path;
};

// Writes the object, reads the file again and stops the program when the events differ.
void checkRoundTrip(TSMF& smf);
// Runs every conversion over the object's events (looking for crashes and sanitizer reports).
void exerciseConversions(TSMF& smf);
