#pragma once
// The MIDI monitor's record: the last 50,000 messages taken from the capture, the filter by
// kind and direction, pause and clear, and saving what the filter lets through as a SysEx
// file or as text. No widgets: the monitor window shows and asks, and calls these.

#include "monitor/MonitorCapture.h"
#include "monitor/MonitorDecoder.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>

namespace cs1x {
struct TConstantTables;
}

namespace monitor {

struct MonitorFilter {
    bool Out = true;
    bool In = true;
    std::array<bool, MessageKindCount> Kinds{true, true, true, true, true, true,
                                             true, true, true, true, true};
    bool Passes(const MonitorMessage& message) const;
};

class MonitorLog {
public:
    static constexpr std::size_t DefaultCapacity = 50000;

    explicit MonitorLog(std::size_t capacity = DefaultCapacity) : m_capacity(capacity) {}

    // Takes what waits in the capture; while paused it is let go uncounted in the record.
    // Returns the number of messages added. GUI thread.
    std::size_t Drain(MonitorCapture& capture);
    // A line of the program's own into the record, at `time` (timeGetTime), among the
    // messages (MonitorMessage::Note).
    void AddNote(DWORD time, std::string text);
    // One message into the record (the oldest goes when it is full). A variation parameter
    // change is given the variation type last set by a message before it.
    void Add(MonitorMessage message);
    void Clear();
    void SetPaused(bool paused) noexcept { m_paused = paused; }
    bool Paused() const noexcept { return m_paused; }

    // The kept messages, oldest first.
    const std::deque<MonitorMessage>& Messages() const noexcept { return m_messages; }
    std::size_t Capacity() const noexcept { return m_capacity; }
    // Messages recorded since the start or the last Clear, in each direction (also those that
    // no longer fit), and those let go while paused.
    std::uint64_t TotalOut() const noexcept { return m_totalOut; }
    std::uint64_t TotalIn() const noexcept { return m_totalIn; }
    std::uint64_t Skipped() const noexcept { return m_skipped; }
    // Every message recorded gets the next serial number: the oldest kept has FirstSerial(),
    // the next to come EndSerial(). A view follows the record by them.
    std::uint64_t FirstSerial() const noexcept { return m_endSerial - m_messages.size(); }
    std::uint64_t EndSerial() const noexcept { return m_endSerial; }
    const MonitorMessage& BySerial(std::uint64_t serial) const {
        return m_messages[std::size_t(serial - FirstSerial())];
    }
    // The time the shown times count from: the first message after the start or a Clear.
    DWORD Origin() const noexcept { return m_origin; }

    // Saves the SysEx messages the filter lets through, raw, one after another (a .syx
    // file); or every message it lets through as lines of text. The file is written beside
    // the target and renamed over it, so a failed save leaves an existing file as it was.
    // Throws cs1x::ECs1xError "Error creating File" or "Error writing File" on failure.
    void SaveSysEx(const std::string& path, const MonitorFilter& filter) const;
    void SaveText(const std::string& path, const MonitorFilter& filter,
                  const cs1x::TConstantTables* tables) const;

private:
    std::size_t m_capacity;
    std::deque<MonitorMessage> m_messages;
    std::uint64_t m_totalOut = 0, m_totalIn = 0, m_skipped = 0;
    std::uint64_t m_endSerial = 0;
    DWORD m_origin = 0;
    // The variation type last set by a message recorded, for naming variation parameters.
    std::optional<std::array<BYTE, 2>> m_variationType;
    bool m_hasOrigin = false;
    bool m_paused = false;
};

} // namespace monitor
