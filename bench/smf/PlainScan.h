#pragma once
// The floor the library is compared with: read the file with one read and store every event
// (time, status, data bytes, where its data lies) in one vector, with no checks beyond staying
// inside the bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct PlainEvent {
    std::uint32_t time;
    std::uint32_t offset; // of SysEx and meta data in the file bytes
    std::uint32_t length;
    std::uint8_t status, data1, data2, track;
};

struct PlainFile {
    std::vector<std::uint8_t> bytes;
    std::vector<PlainEvent> events;
};

// Reads and scans the file.
void plainScan(const std::string& path, PlainFile& file);

} // namespace bench
