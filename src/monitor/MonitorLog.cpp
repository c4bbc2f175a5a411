#include "monitor/MonitorLog.h"

#include "cs1x/ECs1xError.h"
#include "cs1x/files/ReplacingFile.h"

namespace monitor {

bool MonitorFilter::Passes(const MonitorMessage& message) const {
    if (!message.Note.empty())
        return true;
    if (!(message.Direction == platform::MidiDirection::Out ? Out : In))
        return false;
    return Kinds[std::size_t(KindOf(message.Bytes))];
}

std::size_t MonitorLog::Drain(MonitorCapture& capture) {
    return capture.Drain([this](MonitorMessage&& message) {
        if (m_paused)
            ++m_skipped;
        else
            Add(std::move(message));
    });
}

void MonitorLog::AddNote(DWORD time, std::string text) {
    MonitorMessage note;
    note.Time = time;
    note.Note = std::move(text);
    Add(std::move(note));
}

void MonitorLog::Add(MonitorMessage message) {
    if (!m_hasOrigin) {
        m_origin = message.Time;
        m_hasOrigin = true;
    }
    if (message.Note.empty())
        ++(message.Direction == platform::MidiDirection::Out ? m_totalOut : m_totalIn);
    if (auto type = VariationTypeSet(message.Bytes))
        m_variationType = type;
    else if (IsVariationParameter(message.Bytes))
        message.VariationType = m_variationType;
    if (m_messages.size() >= m_capacity)
        m_messages.pop_front();
    m_messages.push_back(std::move(message));
    ++m_endSerial;
}

// m_endSerial stays, so FirstSerial() catches up with EndSerial() and a serial held from before
// can't name a newer message. The variation type stays too.
void MonitorLog::Clear() {
    m_messages.clear();
    m_totalOut = m_totalIn = m_skipped = 0;
    m_hasOrigin = false;
    m_origin = 0;
}

namespace {
void writeAll(const std::string& path, const std::string& bytes) {
    cs1x::ReplacingFile file(path);
    if (!file.created())
        throw cs1x::ECs1xError("Error creating File");
    if (!file.write(bytes.data(), bytes.size()) || !file.replaceTarget())
        throw cs1x::ECs1xError("Error writing File");
}
} // namespace

void MonitorLog::SaveSysEx(const std::string& path, const MonitorFilter& filter) const {
    std::string bytes;
    // front() needs at least one byte, hence the empty test before it.
    for (const MonitorMessage& message : m_messages)
        if (!message.Bytes.empty() && message.Bytes.front() == 0xF0 && filter.Passes(message))
            bytes.append(message.Bytes.begin(), message.Bytes.end());
    writeAll(path, bytes);
}

void MonitorLog::SaveText(const std::string& path, const MonitorFilter& filter,
                          const cs1x::TConstantTables* tables) const {
    std::string text;
    for (const MonitorMessage& message : m_messages)
        if (filter.Passes(message)) {
            text += MessageLine(message, m_origin, tables);
            if (message.Note.empty()) {
                text += "    ";
                text += HexText(message.Bytes);
            }
            text += '\n';
        }
    writeAll(path, text);
}

} // namespace monitor
