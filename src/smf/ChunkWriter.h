#pragma once
// Encodes the events of one track chunk: delta times, running status for channel messages
// (cleared after SysEx and meta events), meta and SysEx lengths. The bytes go to a FileStream
// in large pieces; the chunk's length is filled in at the end.

#include <cstdint>
#include <vector>

class FileStream;
struct TTrackEvent;

class ChunkWriter {
public:
    // Writes "MTrk" and a placeholder length. Throws ESMF (disk full) when the file refuses.
    explicit ChunkWriter(FileStream& file);

    // Appends one event. Events with a status byte below 0x80 are not MIDI events and are left
    // out; data bytes of channel messages are written with 7 bits. Throws ESMF with the time
    // access text for a time before the previous event or a gap that a delta time cannot hold.
    void write(const TTrackEvent& event);
    // Appends an end-of-track event at the given time (not before the last event).
    void writeEndOfTrack(std::int32_t time);
    // Writes what is left, then the chunk's length. Throws ESMF (disk full).
    void finish();

private:
    void writeDelta(std::int32_t time);
    void putVlq(std::uint32_t value);
    void flushIfFull();
    void flush();

    FileStream& m_file;
    std::vector<std::uint8_t> m_buffer;
    std::int64_t m_lengthPosition;
    std::uint64_t m_written = 0;
    std::int32_t m_previousTime = 0;
    std::uint8_t m_runningStatus = 0;
};
