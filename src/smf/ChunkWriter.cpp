/*
 * Turns events into track bytes in a buffer that goes to the file once it holds 64 KiB. The
 * constructor puts the chunk head at the file's current position, write() and writeEndOfTrack()
 * append in time order, and finish() goes back to fill in the length. The previous time and the
 * running status carry over from event to event, so one writer serves one chunk.
 */
#include "smf/ChunkWriter.h"

#include "smf/ESMF.h"
#include "smf/FileStream.h"
#include "smf/StatusText.h"
#include "smf/TTrackEvent.h"

#include <array>

namespace {

constexpr std::size_t kFlushBytes = 1 << 16;
constexpr std::uint32_t kLargestVlq = 0x0FFFFFFF;

} // namespace

ChunkWriter::ChunkWriter(FileStream& file) : m_file(file), m_lengthPosition(0) {
    m_buffer.reserve(kFlushBytes + 64);
    static constexpr std::array<std::uint8_t, 8> head = {'M', 'T', 'r', 'k', 0, 0, 0, 0};
    // The length field follows the four letters. A failed position() gives -1, which makes the sum
    // less than 4.
    m_lengthPosition = m_file.position() + 4;
    if (m_lengthPosition < 4 || !m_file.write(head.data(), head.size()))
        throw ESMF(smfstatus::DiskFull);
}

void ChunkWriter::putVlq(std::uint32_t value) {
    std::uint8_t groups[4];
    int n = 0;
    do {
        groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0 && n < 4);
    // The groups were gathered lowest first and go out highest first, with the top bit set on all
    // but the last: 200 gives 0x48 and 1, written as 0x81 0x48.
    while (n > 1)
        m_buffer.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
    m_buffer.push_back(groups[0]);
}

void ChunkWriter::writeDelta(std::int32_t time) {
    // Taken in 64 bits, since the difference of two 32-bit times can overflow 32 bits.
    const std::int64_t delta = std::int64_t{time} - m_previousTime;
    if (delta < 0 || delta > kLargestVlq)
        throw ESMF(smfstatus::TimeAccess);
    putVlq(static_cast<std::uint32_t>(delta));
    m_previousTime = time;
}

void ChunkWriter::write(const TTrackEvent& event) {
    const std::uint8_t status = event.Status;
    // Returns before writeDelta(), so the next event's delta still counts from the last event
    // written.
    if (status < 0x80)
        return;
    writeDelta(event.Time);
    if (status != m_runningStatus)
        m_buffer.push_back(status);
    if (status < 0xF0) {
        m_runningStatus = status;
        m_buffer.push_back(event.Data1 & 0x7F);
        if (!hasOneDataByte(status))
            m_buffer.push_back(event.Data2 & 0x7F);
    } else {
        // No status byte equals 0, so the next event writes its status in full.
        m_runningStatus = 0;
        const std::uint8_t* data = event.DataPtr;
        std::uint32_t length = data ? event.Length : 0;
        if (status == 0xFF) {
            m_buffer.push_back(event.Data1);
        } else if (length > 0) {
            // The stored status byte was written as the event's status.
            ++data;
            --length;
        }
        putVlq(length);
        if (length > 0) {
            flushIfFull();
            if (length >= kFlushBytes) {
                // Large data bypasses the buffer, so the bytes already waiting there must go out
                // first to keep the order.
                flush();
                if (!m_file.write(data, length))
                    throw ESMF(smfstatus::DiskFull);
                m_written += length;
            } else {
                m_buffer.insert(m_buffer.end(), data, data + length);
            }
        }
    }
    flushIfFull();
}

void ChunkWriter::writeEndOfTrack(std::int32_t time) {
    writeDelta(time < m_previousTime ? m_previousTime : time);
    m_buffer.insert(m_buffer.end(), {kMetaStatus, kMetaEndOfTrack, 0});
    m_runningStatus = 0;
}

void ChunkWriter::flushIfFull() {
    if (m_buffer.size() >= kFlushBytes)
        flush();
}

void ChunkWriter::flush() {
    if (!m_file.write(m_buffer.data(), m_buffer.size()))
        throw ESMF(smfstatus::DiskFull);
    // Counts only what follows the eight head bytes, as the chunk length requires.
    m_written += m_buffer.size();
    m_buffer.clear();
}

void ChunkWriter::finish() {
    flush();
    // A chunk holds at least its end-of-track event; less means the bytes did not arrive.
    if (m_written < 3 || m_written > 0xFFFFFFFFu)
        throw ESMF(smfstatus::DiskFull);
    const auto length = static_cast<std::uint32_t>(m_written);
    const std::array<std::uint8_t, 4> bytes = {
        static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
        static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    // Ends at the end of the file again, so that whatever is written next follows this chunk.
    if (!m_file.seekTo(m_lengthPosition) || !m_file.write(bytes.data(), bytes.size()) ||
        !m_file.seekToEnd())
        throw ESMF(smfstatus::DiskFull);
}
