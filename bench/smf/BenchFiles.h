#pragma once
// The files the benchmark reads: generated songs of a given size and the stress files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

using Bytes = std::vector<std::uint8_t>;

// A typical multi-track song (format 1, 480 ticks per quarter, 16 tracks: a conductor track and
// 15 tracks of notes with running status, controllers and pitch bends) of about `bytes` bytes.
Bytes typicalSong(std::size_t bytes, unsigned seed);
// Like typicalSong, with a tempo change at every bar.
Bytes tempoEveryBar(std::size_t bytes, unsigned seed);
// `tracks` track chunks of about equal size.
Bytes manyTracks(std::size_t bytes, int tracks, unsigned seed);
// A third of the events are SysEx: parameter changes, bulk dumps, continuation packets.
Bytes heavySysEx(std::size_t bytes, unsigned seed);
// Text, lyric and marker events of up to 20 KB among the notes.
Bytes longMeta(std::size_t bytes, unsigned seed);
// The small song of the library's byte-exact test.
Bytes tinySong();

void writeBytes(const std::string& path, const Bytes& bytes);

} // namespace bench
