// Writing TSMF as a Standard MIDI File.

#include "smf/ChunkWriter.h"
#include "smf/ESMF.h"
#include "smf/EventMask.h"
#include "smf/FileStream.h"
#include "smf/StatusText.h"
#include "smf/TSMF.h"

#include <array>
#include <filesystem>

namespace {

void put16(std::uint8_t* out, std::uint16_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 8);
    out[1] = static_cast<std::uint8_t>(value);
}

} // namespace

void TSMF::SaveToFile(const std::string& path) {
    SetFileName(std::filesystem::path(path).filename().string());
    FileStream file(path, FileStream::Mode::Write);
    if (!file.isOpen())
        throw ESMF(smfstatus::CannotSave);

    // Format 0 is one chunk of all tracks merged; formats 1 and 2 write one chunk per track.
    const bool merged = m_format == 0;
    const std::uint16_t chunkCount = merged ? 1 : m_trackCount;
    std::array<std::uint8_t, 14> header = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    put16(&header[8], m_format);
    put16(&header[10], chunkCount);
    put16(&header[12], m_division);
    if (!file.write(header.data(), header.size()))
        throw ESMF(smfstatus::DiskFull);

    if (merged) {
        // Every track's end of track is left out of the merged events; one closes the chunk,
        // at the latest of them, so that no event is cut off on reading.
        ChunkWriter chunk(file);
        MergedWalk walk;
        std::array<const TTrack*, kMaxTracks> tracks{};
        for (std::size_t i = 0; i < m_trackCount; ++i)
            tracks[i] = m_tracks[i].get();
        walk.start(tracks.data(), m_trackCount, emAll, kAllChannels);
        std::int32_t end = 0;
        for (PTrackEvent e = walk.next(emAll, kAllChannels); e;
             e = walk.next(emAll, kAllChannels)) {
            if (isEndOfTrack(*e))
                end = std::max(end, e->Time);
            else
                chunk.write(*e);
        }
        chunk.writeEndOfTrack(end);
        chunk.finish();
    } else {
        for (std::size_t i = 0; i < m_trackCount; ++i) {
            ChunkWriter chunk(file);
            for (const TTrackEvent* e = m_tracks[i]->Head(); e; e = e->Next)
                chunk.write(*e);
            chunk.finish();
        }
    }
    if (!file.close())
        throw ESMF(smfstatus::DiskFull);
}
