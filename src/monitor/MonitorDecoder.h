#pragma once
// What the MIDI monitor shows of one message: its kind (for the filter) and its decoded text,
// channel messages with note and controller names, CS1x parameter changes with the editor's
// page, name and shown value, bulk dumps with their item and block, dump requests, XG and
// universal messages.

#include "monitor/MonitorCapture.h"
#include "platform/Types.h"

#include <array>
#include <optional>
#include <span>
#include <string>

namespace cs1x {
struct TConstantTables;
}

namespace monitor {

enum class MessageKind {
    Note,          // note on and off
    Controller,    // control change
    Program,       // program change
    BendPressure,  // pitch bend, channel and key pressure
    System,        // system common and real time
    Cs1xParameter, // CS1x parameter change and parameter request
    Cs1xBulkDump,  // CS1x bulk dump and the panel's announcement of one
    Cs1xDumpRequest,
    Xg,        // XG messages (model 4C)
    Universal, // universal real time and non-real time
    OtherSysEx,
};
constexpr int MessageKindCount = 11;
// The filter's name of each kind, in the order above.
extern const std::array<const char*, MessageKindCount> MessageKindNames;

MessageKind KindOf(std::span<const BYTE> bytes);

// The decoded text. `tables` gives the controller names and the variation parameters' names
// (for `variationType`, MSB and LSB); without them controllers and variation parameters show
// their number only.
std::string DescribeMessage(std::span<const BYTE> bytes, const cs1x::TConstantTables* tables,
                            const std::optional<std::array<BYTE, 2>>& variationType = std::nullopt);
// The variation type (MSB, LSB) a message sets: a parameter change of the current
// performance's variation type or a bulk dump of its effect block; nothing for another.
std::optional<std::array<BYTE, 2>> VariationTypeSet(std::span<const BYTE> bytes);
// True for a parameter change of a variation parameter (P1..P5, P10) of the current performance.
bool IsVariationParameter(std::span<const BYTE> bytes);

// The raw bytes in hexadecimal, "F0 43 10 4B ...".
std::string HexText(std::span<const BYTE> bytes);
// Milliseconds as "mm:ss.mmm" (minutes go on past 59).
std::string TimeText(DWORD ms);
// One line of the monitor: time since `origin`, direction, decoded text.
std::string MessageLine(const MonitorMessage& message, DWORD origin,
                        const cs1x::TConstantTables* tables);

} // namespace monitor
