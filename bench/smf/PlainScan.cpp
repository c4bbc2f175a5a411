/*
 * Reads a whole MIDI file into memory, then goes over its track chunks once from front to back and
 * appends one fixed-size record per event. SysEx and meta data stay in the byte buffer and a
 * record holds only their offset and length, so the bytes must be kept as long as those records
 * are used.
 */
#include "PlainScan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace bench {

void plainScan(const std::string& path, PlainFile& file) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    file.bytes.resize(static_cast<std::size_t>(size));
    const std::size_t got = std::fread(file.bytes.data(), 1, file.bytes.size(), f);
    std::fclose(f);
    file.bytes.resize(got);
    file.events.clear();
    file.events.reserve(got / 3);

    const std::uint8_t* const base = file.bytes.data();
    const std::uint8_t* p = base + 14;
    const std::uint8_t* const end = base + got;
    std::uint8_t track = 0;
    while (end - p >= 8) {
        const std::uint32_t length = (std::uint32_t{p[4]} << 24) | (std::uint32_t{p[5]} << 16) |
                                     (std::uint32_t{p[6]} << 8) | p[7];
        const bool isTrack = std::memcmp(p, "MTrk", 4) == 0;
        p += 8;
        // The length is compared with the bytes left before it is added, so a chunk that claims
        // more than the file holds is cut at its end.
        const std::uint8_t* chunkEnd =
            static_cast<std::size_t>(end - p) < length ? end : p + length;
        if (isTrack) {
            std::uint32_t time = 0;
            std::uint8_t running = 0;
            while (p < chunkEnd) {
                std::uint32_t delta = 0;
                // Seven bits per byte, with the high bit set on all but the last: 83 60 gives (3
                // << 7) | 0x60 = 480 ticks.
                while (p < chunkEnd && (*p & 0x80))
                    delta = (delta << 7) | (*p++ & 0x7F);
                if (p == chunkEnd)
                    break;
                delta = (delta << 7) | *p++;
                time += delta;
                if (p == chunkEnd)
                    break;
                std::uint8_t status = *p;
                // Without the high bit this byte is already data, so p stays on it and the track's
                // last channel status applies.
                if (status & 0x80)
                    ++p;
                else
                    status = running;
                PlainEvent e{time, 0, 0, status, 0, 0, track};
                if (status >= 0xF0) {
                    if (status == 0xFF && p < chunkEnd)
                        e.data1 = *p++;
                    std::uint32_t n = 0;
                    while (p < chunkEnd && (*p & 0x80))
                        n = (n << 7) | (*p++ & 0x7F);
                    if (p < chunkEnd)
                        n = (n << 7) | *p++;
                    e.offset = static_cast<std::uint32_t>(p - base);
                    e.length = n;
                    p += std::min<std::size_t>(n, static_cast<std::size_t>(chunkEnd - p));
                } else {
                    running = status;
                    if (p < chunkEnd)
                        e.data1 = *p++;
                    // The mask maps both Cx and Dx to C0: these channel messages have one data
                    // byte.
                    if ((status & 0xE0) != 0xC0 && p < chunkEnd)
                        e.data2 = *p++;
                }
                file.events.push_back(e);
                if (status == 0xFF && e.data1 == 0x2F)
                    break;
            }
            ++track;
        }
        // Passes over chunks of other types and whatever follows an end of track event.
        p = chunkEnd;
    }
}

} // namespace bench
