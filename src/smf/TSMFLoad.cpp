// Reading Standard MIDI Files and raw SysEx files into TSMF.

#include "smf/EMemory.h"
#include "smf/ESMF.h"
#include "smf/FileStream.h"
#include "smf/ProgressDisplay.h"
#include "smf/StatusText.h"
#include "smf/THugeByteArray.h"
#include "smf/TSMF.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>

namespace {

std::string fileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

std::uint32_t bigEndian32(const std::array<std::uint8_t, 4>& b) {
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           b[3];
}

std::uint16_t bigEndian16(const std::uint8_t* b) {
    return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

// Chunk-level reading of a MIDI file: ids, lengths and bodies, never beyond the file's end.
class ChunkReader {
public:
    explicit ChunkReader(FileStream& file) : m_file(file), m_size(file.size()) {}

    // Reads a 4-byte id or length; false at the end of the file.
    bool read4(std::array<std::uint8_t, 4>& out) { return m_file.read(out.data(), 4) == 4; }
    // Moves to the next track chunk, skipping chunks of other ids; false at the end of the file.
    bool findTrackChunk() {
        std::array<std::uint8_t, 4> id{};
        std::array<std::uint8_t, 4> length{};
        for (;;) {
            if (!read4(id))
                return false;
            if (std::memcmp(id.data(), "MTrk", 4) == 0)
                return true;
            if (!read4(length) || !skip(bigEndian32(length)))
                return false;
        }
    }
    // Bytes of a chunk of declared length that the file still holds.
    std::int64_t available(std::uint32_t declared) const {
        if (m_size < 0)
            return declared;
        const std::int64_t left = m_size - m_file.position();
        return std::max<std::int64_t>(0, std::min<std::int64_t>(declared, left));
    }
    bool skip(std::uint32_t bytes) {
        if (m_size >= 0 && m_file.position() + std::int64_t{bytes} > m_size)
            return false; // the chunk runs past the end of the file
        return m_file.seekBy(bytes);
    }

private:
    FileStream& m_file;
    std::int64_t m_size;
};

} // namespace

void TSMF::LoadFromFile(const std::string& path, ProgressDisplay* progress) {
    if (progress)
        progress->setPosition(0);
    if (m_trackCount > 0)
        Clear();
    m_tracksNotRead = 0;
    m_eventsSkipped = 0;
    SetFileName(fileNameOf(path));
    try {
        readMidiFile(path, progress);
    } catch (const ESMF&) {
        Clear();
        throw;
    } catch (const EMemory&) {
        Clear();
        throw ESMF(smfstatus::MemoryError);
    } catch (const std::bad_alloc&) {
        Clear();
        throw ESMF(smfstatus::MemoryError);
    } catch (...) {
        Clear();
        throw;
    }
    invalidateTimeCaches();
    m_walk.clear();
    m_playListDirty = true;
}

void TSMF::readMidiFile(const std::string& path, ProgressDisplay* progress) {
    FileStream file(path, FileStream::Mode::Read);
    if (!file.isOpen())
        throw ESMF(smfstatus::CannotOpen);
    ChunkReader chunks(file);

    std::array<std::uint8_t, 4> word{};
    if (!chunks.read4(word) || std::memcmp(word.data(), "MThd", 4) != 0)
        throw ESMF(smfstatus::NotSmf);
    if (!chunks.read4(word) || bigEndian32(word) != 6)
        throw ESMF(smfstatus::NotSmf);
    std::array<std::uint8_t, 6> header{};
    if (file.read(header.data(), header.size()) != header.size())
        throw ESMF(smfstatus::Corrupt);
    const std::uint16_t format = bigEndian16(&header[0]);
    const std::uint32_t declared = bigEndian16(&header[2]);
    const std::uint16_t division = bigEndian16(&header[4]);
    if (format > 2)
        throw ESMF(smfstatus::Type3);
    if (division > 0x7FFF)
        throw ESMF(smfstatus::Smpte);
    if (division == 0)
        throw ESMF(smfstatus::Corrupt); // no ticks per quarter note: no time can be told
    m_format = format;
    m_division = division;

    const int share = declared == 0 ? 100 : static_cast<int>(100 / declared);
    std::uint32_t chunksSeen = 0;
    do {
        if (!chunks.findTrackChunk())
            break;
        if (!chunks.read4(word))
            break;
        const std::uint32_t declaredLength = bigEndian32(word);
        ++chunksSeen;
        if (m_trackCount >= kMaxTracks) {
            // The object holds no more tracks: count the chunks left over.
            ++m_tracksNotRead;
            if (!chunks.skip(declaredLength))
                break;
            continue;
        }
        if (progress)
            progress->setPosition(
                declared > 1 ? static_cast<int>(m_trackCount * 100 / (declared - 1)) : 0);
        // A chunk that claims more than the file holds is read as far as the file goes.
        const std::int64_t length = chunks.available(declaredLength);
        if (length > std::numeric_limits<std::int32_t>::max())
            throw EMemory(kAllocFailedText);
        std::unique_ptr<TTrack> track;
        if (length > 0) {
            THugeByteArray bytes(static_cast<std::int32_t>(length));
            const std::size_t got = file.read(bytes.Data(), static_cast<std::size_t>(length));
            track = TTrack::CreateFromData(bytes, static_cast<std::int32_t>(got), progress, share);
            m_eventsSkipped += static_cast<std::uint32_t>(track->SkippedEvents());
        } else {
            track = std::make_unique<TTrack>();
        }
        m_tracks[m_trackCount++] = std::move(track);
    } while (chunksSeen != declared);

    if (m_trackCount == 0 && declared > 0)
        throw ESMF(smfstatus::Corrupt); // the file declares tracks and holds none
    if (progress)
        progress->setPosition(100);
}

void TSMF::LoadSysExFile(const std::string& path) {
    if (m_fileName.empty())
        SetFileName(fileNameOf(path));
    FileStream file(path, FileStream::Mode::Read);
    if (!file.isOpen())
        throw ESMF("Could not open " + path);
    const std::int64_t size = file.size();
    if (size < 0 || size > std::numeric_limits<std::int32_t>::max())
        throw ESMF("Error while reading " + path + " from disk.");
    THugeByteArray bytes(static_cast<std::int32_t>(size));
    if (file.read(bytes.Data(), static_cast<std::size_t>(size)) != static_cast<std::size_t>(size))
        throw ESMF("Error while reading " + path + " from disk.");

    auto track = std::make_unique<TTrack>();
    const std::int64_t s = size;
    std::int64_t position = 0;
    for (;;) {
        // The next message: from an F0 to its F7 (included); one without F7 runs to the byte
        // before the file's last byte. Bytes outside messages are ignored.
        while (position < s - 2 && bytes.GetByte(static_cast<std::int32_t>(position)) != 0xF0)
            ++position;
        if (position >= s - 2)
            break;
        std::int64_t n = 1;
        while (position + n < s - 1 &&
               bytes.GetByte(static_cast<std::int32_t>(position + n)) != 0xF7)
            ++n;
        if (position + n < s && bytes.GetByte(static_cast<std::int32_t>(position + n)) == 0xF7)
            ++n;
        track->AddSysExFromHuge(1, &bytes, static_cast<std::int32_t>(position),
                                static_cast<std::uint32_t>(n));
        position += n;
    }
    if (!AddTrack(std::move(track)))
        throw ESMF("Could not add Track.");
    invalidateTimeCaches();
    m_playListDirty = true;
}
