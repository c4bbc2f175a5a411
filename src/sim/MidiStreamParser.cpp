/*
 * Builds each MIDI message in m_buffer and copies it to m_out once it is complete. That split lets
 * a real-time byte go out through m_out while another message is still half built. The partial
 * message, the running status and m_expected are members, so a message may be spread over several
 * feed calls.
 */
#include "sim/MidiStreamParser.h"

#include <algorithm>

namespace sim {

std::size_t MidiStreamParser::dataBytesOf(BYTE status) {
    switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
        return 1;
    case 0xF0:
        return status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
    default:
        return 2;
    }
}

bool MidiStreamParser::take(BYTE b) {
    if (b >= 0xF8) { // real time: a message of its own, anywhere
        m_out[0] = b;
        m_outLength = 1;
        return true;
    }
    if (b == 0xF7) {
        if (!m_inSysEx)
            return false;
        m_inSysEx = false;
        if (m_overflow) {
            ++m_dropped;
            return false;
        }
        m_buffer[m_length++] = b;
        std::copy_n(m_buffer.begin(), m_length, m_out.begin());
        m_outLength = m_length;
        m_length = 0;
        return true;
    }
    if (b & 0x80) {
        if (m_inSysEx) // another status before F7: the SysEx was cut short
            ++m_dropped;
        m_inSysEx = b == 0xF0;
        m_overflow = false;
        m_length = 0;
        m_buffer[m_length++] = b;
        if (m_inSysEx)
            return false;
        // The statuses F1 to F6 clear it, so stray data bytes after their message are ignored.
        m_runningStatus = b < 0xF0 ? b : 0;
        m_expected = dataBytesOf(b);
        if (m_expected == 0) {
            m_out[0] = b;
            m_outLength = 1;
            m_length = 0;
            return true;
        }
        return false;
    }
    // A data byte.
    if (m_inSysEx) {
        // m_length stops at 1023, so F7 still fits as byte 1024.
        if (m_length + 1 >= Capacity) // keep room for F7
            m_overflow = true;
        else
            m_buffer[m_length++] = b;
        return false;
    }
    // In 90 3C 40 3E 40 the 3E finds m_length 0, so 90 is put back in front of it and the second
    // message becomes 90 3E 40.
    if (m_length == 0) { // running status
        if (m_runningStatus == 0)
            return false;
        m_buffer[m_length++] = m_runningStatus;
        m_expected = dataBytesOf(m_runningStatus);
    }
    m_buffer[m_length++] = b;
    if (m_length < m_expected + 1)
        return false;
    std::copy_n(m_buffer.begin(), m_length, m_out.begin());
    m_outLength = m_length;
    m_length = 0;
    return true;
}

} // namespace sim
