/*
 * Builds one tab-separated listing line per track event: the numeric columns first, then status
 * and data through a shared hex helper. Channel messages return early; the rest go on to their
 * payload, and meta events add type and text.
 */
#include "EventLine.h"

#include <cstdio>

namespace {

void appendHex(std::string& out, std::uint8_t byte) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
}

// Text meta events (types 1..15) show their text; other bytes than printable ASCII as \xNN.
void appendText(std::string& out, const std::uint8_t* data, std::uint32_t length) {
    out += " \"";
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint8_t c = data[i];
        // Quote and backslash are escaped too, so a bare quote can only end the text: a quote byte
        // comes out as \x22.
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            appendHex(out, c);
        }
    }
    out += '"';
}

} // namespace

std::string eventLine(int track, const TTrackEvent& event, std::int32_t ms) {
    // Three 32-bit numbers of at most 11 characters, three tabs and the terminator need 37 bytes.
    char head[64];
    std::snprintf(head, sizeof head, "%d\t%d\t%d\t", track, event.Time, ms);
    std::string line = head;
    appendHex(line, event.Status);
    line += '\t';
    if (event.Status < 0xF0) {
        appendHex(line, event.Data1);
        if (!hasOneDataByte(event.Status)) {
            line += ' ';
            appendHex(line, event.Data2);
        }
        return line;
    }
    // With a null DataPtr the data column stays empty, whatever Length says.
    for (std::uint32_t i = 0; i < event.Length && event.DataPtr; ++i) {
        if (i > 0)
            line += ' ';
        appendHex(line, event.DataPtr[i]);
    }
    if (event.Status == kMetaStatus) {
        line += "\tmeta ";
        appendHex(line, event.Data1);
        if (event.Data1 >= 0x01 && event.Data1 <= 0x0F && event.DataPtr)
            appendText(line, event.DataPtr, event.Length);
    }
    return line;
}
