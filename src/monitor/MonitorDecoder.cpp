#include "monitor/MonitorDecoder.h"

#include "cs1x/TConstantTables.h"
#include "cs1x/params/LayerRules.h"
#include "monitor/ParameterText.h"

#include <cstdio>

namespace monitor {

const std::array<const char*, MessageKindCount> MessageKindNames{
    "Notes",  "Controllers",     "Program changes", "Pitch bend and pressure",
    "System", "CS1x parameters", "CS1x bulk dumps", "CS1x dump requests",
    "XG",     "Universal",       "Other SysEx"};

namespace {

constexpr BYTE kYamaha = 0x43;
constexpr BYTE kCs1xModel = 0x4B;
constexpr BYTE kXgModel = 0x4C;

// Byte 2 is not compared because it holds the message kind in its high and the device number in
// its low four bits. The length test is what lets callers read b[2] without one of their own.
bool isYamaha(std::span<const BYTE> b, BYTE model) {
    return b.size() >= 4 && b[0] == 0xF0 && b[1] == kYamaha && b[3] == model;
}
// The panel's announcement of a bulk dump it starts: F0 43 xx 4C 08 04 04 xx F7.
bool isDumpAnnouncement(std::span<const BYTE> b) {
    // Byte 7 may be anything. The model byte is the XG one, so such a message also passes the XG
    // test and has to be recognised before it.
    return b.size() == 9 && isYamaha(b, kXgModel) && b[4] == 0x08 && b[5] == 0x04 && b[6] == 0x04 &&
           b[8] == 0xF7;
}

std::string hex2(int v) {
    char text[4];
    // The mask keeps the value to two digits, which with the terminator fit the buffer; a negative
    // int would otherwise print eight.
    std::snprintf(text, sizeof text, "%02X", v & 0xFF);
    return text;
}
std::string channelText(BYTE status) {
    // Channels count from 0 in the status byte and from 1 in the text: 0x93 gives "ch 4".
    return "ch " + std::to_string((status & 0x0F) + 1);
}
std::string noteText(int note) {
    return editor::NoteName(note) + " (" + std::to_string(note) + ")";
}
std::string deviceText(BYTE b) {
    return "dev " + std::to_string((b & 0x0F) + 1);
}

// Controllers 96..127 lie beyond the program's table of names.
const char* highControllerName(int cc) {
    switch (cc) {
    case 96:
        return "Data Increment";
    case 97:
        return "Data Decrement";
    case 98:
        return "NRPN LSB";
    case 99:
        return "NRPN MSB";
    case 100:
        return "RPN LSB";
    case 101:
        return "RPN MSB";
    case 120:
        return "All Sound Off";
    case 121:
        return "Reset All Controllers";
    case 122:
        return "Local Control";
    case 123:
        return "All Notes Off";
    case 124:
        return "Omni Off";
    case 125:
        return "Omni On";
    case 126:
        return "Mono On";
    case 127:
        return "Poly On";
    default:
        // Reached for 102..119, and for a malformed data byte above 127.
        return "--";
    }
}

std::string controllerName(int cc, const cs1x::TConstantTables* tables) {
    if (cc >= cs1x::ControllerNameCount)
        return highControllerName(cc);
    // Without a name the line still shows the controller's number; channelMessage then leaves out
    // the extra space.
    if (!tables || std::size_t(cc) >= tables->ControllerNames.size())
        return "";
    // The table's items read "007: Channel Volume MSB".
    const std::string& item = tables->ControllerNames[std::size_t(cc)];
    // In "007: Channel Volume MSB" the separator is found at 3, so the name starts at 5. An item
    // without a separator is shown whole.
    const auto colon = item.find(": ");
    return colon == std::string::npos ? item : item.substr(colon + 2);
}

std::string channelMessage(std::span<const BYTE> b, const cs1x::TConstantTables* tables) {
    // The caller has made sure that there is a status byte and that it lies in 0x80..0xEF. Data
    // bytes missing from a short message count as 0.
    const BYTE status = b[0];
    const int d1 = b.size() > 1 ? b[1] : 0;
    const int d2 = b.size() > 2 ? b[2] : 0;
    const std::string ch = channelText(status);
    switch (status & 0xF0) {
    case 0x80:
        return "Note Off " + ch + " " + noteText(d1) + " vel " + std::to_string(d2);
    case 0x90:
        return "Note On " + ch + " " + noteText(d1) + " vel " + std::to_string(d2);
    case 0xA0:
        return "Key Pressure " + ch + " " + noteText(d1) + " " + std::to_string(d2);
    case 0xB0: {
        std::string name = controllerName(d1, tables);
        return "Control Change " + ch + " " + std::to_string(d1) + (name.empty() ? "" : " ") +
               name + " = " + std::to_string(d2);
    }
    case 0xC0:
        return "Program Change " + ch + " " + std::to_string(d1);
    case 0xD0:
        return "Channel Pressure " + ch + " " + std::to_string(d1);
    default: {
        // Fourteen bits, low seven first, with the centre at 8192: bytes 0 and 64 give 0, 127 and
        // 127 give +8191, 0 and 0 give -8192.
        const int bend = d1 + d2 * 128 - 8192;
        return "Pitch Bend " + ch + " " + (bend > 0 ? "+" : "") + std::to_string(bend);
    }
    }
}

std::string systemMessage(std::span<const BYTE> b) {
    const int d1 = b.size() > 1 ? b[1] : 0;
    const int d2 = b.size() > 2 ? b[2] : 0;
    switch (b[0]) {
    case 0xF1:
        return "MTC Quarter Frame " + std::to_string(d1);
    case 0xF2:
        // The low seven bits come first: bytes 16 and 2 give 16 + 256 = 272.
        return "Song Position " + std::to_string(d1 + d2 * 128);
    case 0xF3:
        return "Song Select " + std::to_string(d1);
    case 0xF6:
        return "Tune Request";
    case 0xF8:
        return "Timing Clock";
    case 0xFA:
        return "Start";
    case 0xFB:
        return "Continue";
    case 0xFC:
        return "Stop";
    case 0xFE:
        return "Active Sensing";
    case 0xFF:
        return "System Reset";
    default:
        // F4, F5, F9 and FD have no name here and show their status byte.
        return "System " + hex2(b[0]);
    }
}

// "PFM Nr.5 Layer 2" for a block address of the current or a user performance, or the utility.
std::string blockText(BYTE high, BYTE mid, BYTE low) {
    if (high == 0x50)
        return "Utility";
    std::string item;
    int layer = 0;
    if (high == 0x60) {
        item = "Current";
        // The current performance has its layer in the middle byte, so 60 02 is "Current Layer 2".
        // A user performance needs that byte for its number, counted from 0, and has the layer in
        // the high byte: 72 04 is "PFM Nr.5 Layer 2".
        layer = mid & 7;
    } else if ((high & 0xF0) == 0x70) {
        item = "PFM Nr." + std::to_string(mid + 1);
        layer = high & 7;
    } else {
        return "address " + hex2(high) + " " + hex2(mid) + " " + hex2(low);
    }
    if (layer > 0)
        return item + " Layer " + std::to_string(layer);
    // Layer 0 means the part shared by all layers, where the low byte tells the blocks apart. For
    // a real layer the low byte is not shown.
    switch (low) {
    case 0x00:
        return item + " Common";
    case 0x30:
        return item + " Effect";
    case 0x50:
        return item + " Controller";
    default:
        return item + " address " + hex2(high) + " " + hex2(mid) + " " + hex2(low);
    }
}

std::string cs1xMessage(std::span<const BYTE> b, const cs1x::TConstantTables* tables,
                        const std::optional<std::array<BYTE, 2>>& variationType) {
    const BYTE kind = b[2] & 0xF0;
    const std::string dev = deviceText(b[2]);
    if (kind == 0x00 && b.size() >= 9) {
        // The count the message states about itself, in two seven-bit halves, high first: 01 00
        // means 128. It is not compared with the bytes that arrived.
        const int count = b[4] * 128 + b[5];
        return "CS1x Bulk Dump " + dev + " " + blockText(b[6], b[7], b[8]) + ", " +
               std::to_string(count) + " data bytes";
    }
    if (kind == 0x20 && b.size() >= 7)
        return "CS1x Dump Request " + dev + " " + blockText(b[4], b[5], b[6]);
    if (kind == 0x30 && b.size() >= 7)
        return "CS1x Parameter Request " + dev + " " + hex2(b[4]) + " " + hex2(b[5]) + " " +
               hex2(b[6]);
    if (kind == 0x10 && b.size() >= 9) {
        const BYTE high = b[4], mid = b[5], low = b[6];
        // The data bytes between the address and F7.
        std::size_t end = b.size();
        // A message cut by the ring or sent in parts may lack its F7; its last byte is then data
        // and must stay. F0 43 10 4B 60 00 34 05 01 F7 has 10 bytes, end becomes 9, and the data
        // is 05 01. With at least 9 bytes there is always one data byte left.
        if (b[end - 1] == 0xF7)
            --end;
        const std::span<const BYTE> data = b.subspan(7, end > 7 ? end - 7 : 0);
        std::string raw;
        for (BYTE d : data)
            raw += (raw.empty() ? "" : " ") + hex2(d);
        const std::string head = "CS1x Parameter " + dev + " ";
        // Only addresses of the current performance are looked up by name. When the lookup finds
        // nothing, control falls through to the plain address and raw bytes below.
        if (high == 0x60)
            if (auto p = DescribeParameter(mid, low, data, tables, variationType))
                return head + p->Page + ": " + p->Name + " = " + p->Value;
        if (high == 0x50 && mid == 0x00)
            return head + "Utility " + hex2(low) + " = " + raw;
        return head + hex2(high) + " " + hex2(mid) + " " + hex2(low) + " = " + raw;
    }
    // Also the end for messages too short for the fields of their kind, so none of the reads above
    // can run past the span.
    return "CS1x SysEx " + dev + ", " + std::to_string(b.size()) + " bytes";
}

std::string xgMessage(std::span<const BYTE> b) {
    if (isDumpAnnouncement(b))
        return "CS1x Bulk Dump announced by the panel";
    const BYTE kind = b[2] & 0xF0;
    const std::string dev = deviceText(b[2]);
    if (kind == 0x10 && b.size() >= 8) {
        const BYTE high = b[4], mid = b[5], low = b[6];
        // Seven bytes up to the address, four data bytes and F7 make 12. A message of another
        // length to this address is shown as a plain parameter.
        if (high == 0 && mid == 0 && low == 0 && b.size() == 12) {
            // The value comes in four-bit pieces, high first, taken from the last three data
            // bytes: 4, 0, 0 gives 4 * 256 = 1024.
            const int tune = (b[8] & 0x0F) << 8 | (b[9] & 0x0F) << 4 | (b[10] & 0x0F);
            return "XG Master Tune " + dev + " = " + std::to_string(tune);
        }
        if (high == 0 && mid == 0 && low == 0x7E)
            return "XG System On " + dev;
        return "XG Parameter " + dev + " " + hex2(high) + " " + hex2(mid) + " " + hex2(low);
    }
    if (kind == 0x30 && b.size() >= 7) {
        if (b[4] == 0 && b[5] == 0 && b[6] == 0)
            return "XG Master Tune Request " + dev;
        return "XG Parameter Request " + dev + " " + hex2(b[4]) + " " + hex2(b[5]) + " " +
               hex2(b[6]);
    }
    if (kind == 0x00)
        return "XG Bulk Dump " + dev + ", " + std::to_string(b.size()) + " bytes";
    if (kind == 0x20)
        return "XG Dump Request " + dev;
    return "XG SysEx " + dev + ", " + std::to_string(b.size()) + " bytes";
}

std::string universalMessage(std::span<const BYTE> b) {
    // KindOf returns Universal only when byte 1 exists and is 7E or 7F, so not real time means 7E.
    const bool realTime = b[1] == 0x7F;
    // 7F addresses all devices and is left out of the text; other numbers are shown from 1.
    const std::string device =
        b.size() > 2 && b[2] != 0x7F ? " dev " + std::to_string(b[2] + 1) : "";
    // The volume has two seven-bit halves, low first; only the high one, byte 6, is shown. F0 7F
    // 7F 04 01 00 64 F7 gives 100.
    if (realTime && b.size() >= 7 && b[3] == 0x04 && b[4] == 0x01)
        return "Universal Master Volume" + device + " = " + std::to_string(b[6]);
    if (!realTime && b.size() >= 5 && b[3] == 0x09)
        return std::string(b[4] == 0x02 ? "GM System Off" : "GM System On") + device;
    if (!realTime && b.size() >= 5 && b[3] == 0x06 && b[4] == 0x01)
        return "Identity Request" + device;
    if (!realTime && b.size() >= 5 && b[3] == 0x06 && b[4] == 0x02)
        return "Identity Reply" + device;
    return std::string(realTime ? "Universal Real Time" : "Universal Non-Real Time") + device +
           (b.size() > 4 ? " " + hex2(b[3]) + " " + hex2(b[4]) : "") + ", " +
           std::to_string(b.size()) + " bytes";
}

} // namespace

// Sorts by content alone and accepts a span of any length, even an empty or truncated one.
MessageKind KindOf(std::span<const BYTE> b) {
    if (b.empty())
        return MessageKind::OtherSysEx;
    const BYTE status = b[0];
    if (status < 0x80) // the rest of a SysEx message that came in several parts
        return MessageKind::OtherSysEx;
    if (status < 0xF0) {
        switch (status & 0xF0) {
        case 0x80:
        case 0x90:
            return MessageKind::Note;
        case 0xB0:
            return MessageKind::Controller;
        case 0xC0:
            return MessageKind::Program;
        // Key pressure, channel pressure and pitch bend.
        default:
            return MessageKind::BendPressure;
        }
    }
    // F7 at the start marks a further part of a SysEx message, so it is not counted with the
    // system messages.
    if (status != 0xF0)
        return status == 0xF7 ? MessageKind::OtherSysEx : MessageKind::System;
    if (isYamaha(b, kCs1xModel)) {
        switch (b[2] & 0xF0) {
        case 0x00:
            return MessageKind::Cs1xBulkDump;
        case 0x20:
            return MessageKind::Cs1xDumpRequest;
        case 0x10:
        case 0x30:
            return MessageKind::Cs1xParameter;
        default:
            // DescribeMessage still names these as CS1x SysEx, although they are filed under the
            // other SysEx messages.
            return MessageKind::OtherSysEx;
        }
    }
    // This has to come before the XG test, which would match the announcement too.
    if (isDumpAnnouncement(b))
        return MessageKind::Cs1xBulkDump;
    if (isYamaha(b, kXgModel))
        return MessageKind::Xg;
    if (b.size() >= 2 && (b[1] == 0x7E || b[1] == 0x7F))
        return MessageKind::Universal;
    return MessageKind::OtherSysEx;
}

// An empty result means that this message does not set the type, not that the type is unknown.
std::optional<std::array<BYTE, 2>> VariationTypeSet(std::span<const BYTE> b) {
    if (!isYamaha(b, kCs1xModel))
        return std::nullopt;
    // In the bulk dump the data starts at byte 9 with address 30, so address 34 is at 9 + 4 = 13
    // and its low half at 14.
    const BYTE kind = b[2] & 0xF0;
    // F0 43 1n 4B 60 00 34 msb lsb F7
    if (kind == 0x10 && b.size() >= 10 && b[4] == 0x60 && b[5] == 0x00 && b[6] == 0x34)
        return std::array<BYTE, 2>{b[7], b[8]};
    // The current effect block: its data begins at address 30, so the type lies at data 4, 5.
    if (kind == 0x00 && b.size() >= 16 && b[6] == 0x60 && b[7] == 0x00 && b[8] == 0x30)
        return std::array<BYTE, 2>{b[13], b[14]};
    return std::nullopt;
}

bool IsVariationParameter(std::span<const BYTE> b) {
    if (!isYamaha(b, kCs1xModel) || (b[2] & 0xF0) != 0x10 || b.size() < 9 || b[4] != 0x60 ||
        b[5] != 0x00)
        return false;
    // Twelve addresses directly behind the type at 34 and 35. A change of the type itself is not
    // one of them.
    return b[6] >= 0x36 && b[6] <= 0x41;
}

// The order of the tests matters: each one removes a range of first bytes, so that only F0 and F7
// reach KindOf.
std::string DescribeMessage(std::span<const BYTE> b, const cs1x::TConstantTables* tables,
                            const std::optional<std::array<BYTE, 2>>& variationType) {
    if (b.empty())
        return "(empty)";
    if (b[0] < 0x80)
        return "SysEx continued, " + std::to_string(b.size()) + " bytes";
    if (b[0] < 0xF0)
        return channelMessage(b, tables);
    if (b[0] > 0xF0 && b[0] != 0xF7)
        return systemMessage(b);
    switch (KindOf(b)) {
    case MessageKind::Cs1xBulkDump:
    case MessageKind::Cs1xDumpRequest:
    case MessageKind::Cs1xParameter:
        // The announcement is filed as a CS1x bulk dump but has the XG layout, and only xgMessage
        // knows its text.
        return isDumpAnnouncement(b) ? xgMessage(b) : cs1xMessage(b, tables, variationType);
    case MessageKind::Xg:
        return xgMessage(b);
    case MessageKind::Universal:
        return universalMessage(b);
    default:
        break;
    }
    // Catches CS1x messages of a kind that KindOf does not know.
    if (b[0] == 0xF0 && b.size() >= 4 && b[1] == kYamaha && b[3] == kCs1xModel)
        return cs1xMessage(b, tables, variationType);
    return std::string(b[0] == 0xF7 ? "SysEx continued" : "SysEx") + ", " +
           std::to_string(b.size()) + " bytes";
}

std::string HexText(std::span<const BYTE> bytes) {
    std::string text;
    // Two digits and a space for each byte, so the text grows without another allocation.
    text.reserve(bytes.size() * 3);
    for (BYTE b : bytes) {
        if (!text.empty())
            text += ' ';
        text += hex2(b);
    }
    return text;
}

std::string TimeText(DWORD ms) {
    char text[32];
    // Minutes are not folded into hours and may take more than two digits: 3725004 ms gives
    // 62:05.004.
    std::snprintf(text, sizeof text, "%02u:%02u.%03u", unsigned(ms / 60000),
                  unsigned(ms / 1000 % 60), unsigned(ms % 1000));
    return text;
}

std::string MessageLine(const MonitorMessage& message, DWORD origin,
                        const cs1x::TConstantTables* tables) {
    std::string line = TimeText(message.Time - origin);
    if (!message.Note.empty())
        return line + "  ---  " + message.Note;
    line += message.Direction == platform::MidiDirection::Out ? "  Out  " : "  In   ";
    line += DescribeMessage(message.Bytes, tables, message.VariationType);
    if (message.Length > message.Bytes.size())
        line += " (first " + std::to_string(message.Bytes.size()) + " of " +
                std::to_string(message.Length) + " bytes kept)";
    return line;
}

} // namespace monitor
