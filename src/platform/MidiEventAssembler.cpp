#include "platform/MidiEventAssembler.h"

#include <cstring>

namespace platform::internal {

MidiEventAssembler::MidiEventAssembler() : m_sysEx(std::make_unique<BYTE[]>(kMaxSysEx)) {}

void MidiEventAssembler::reset() noexcept {
    m_length = 0;
    m_inSysEx = false;
    m_overflow = false;
}

void MidiEventAssembler::take(const BYTE* data, std::size_t size, MidiInputSink& sink) noexcept {
    if (size == 0)
        return;
    if (size == 1 && data[0] >= 0xF8) {
        sink.receive(data, 1);
        return;
    }
    const bool continues = m_inSysEx && (data[0] < 0x80 || data[0] == 0xF7);
    if (data[0] != 0xF0 && !continues) {
        // Any other status ends an unfinished SysEx message, which is lost.
        m_inSysEx = false;
        sink.receive(data, size);
        return;
    }
    if (data[0] == 0xF0) {
        m_length = 0;
        m_overflow = false;
        m_inSysEx = true;
    }
    if (m_length + size > kMaxSysEx)
        m_overflow = true;
    else if (!m_overflow) {
        std::memcpy(m_sysEx.get() + m_length, data, size);
        m_length += size;
    }
    if (data[size - 1] == 0xF7) {
        if (!m_overflow)
            sink.receive(m_sysEx.get(), m_length);
        m_inSysEx = false;
    }
}

} // namespace platform::internal
