#pragma once
// What the program makes of the MIDI the synthesizer sends (and of what a played MIDI file
// holds): the bank-select memory of received program changes, and received SysEx written into
// the utility image and the edit buffer. No windows: the result says what the screens show
// again, and the control panel shows it. GUI thread.

#include "cs1x/TPerformanceImage.h"

#include "platform/Types.h"

#include <cstdint>
#include <optional>
#include <span>

namespace cs1x {

// The word and long parameters of the input notification for the synthesizer's announcement of
// a dump started at its panel (message bytes 3..4 and 5..8: 4C 08 04 04, any byte, F7).
bool isBulkDumpTrigger(WORD lastWParam, DWORD lastLParam);

// The bank-select memory of received MIDI: the last bank select MSB and LSB on the transmit
// channel (128: none), taken by the next program change.
enum class ReceivedBank { Unchanged, Preset, User };
// Controller 0 (MSB) or 32 (LSB) is remembered; true when it was one of them.
bool rememberBankSelect(BYTE& msb, BYTE& lsb, BYTE controller, BYTE value);
// A program change: the bank that MSB 63 with LSB 64 or 65 names; both memories are empty
// afterwards.
ReceivedBank bankOfProgramChange(BYTE& msb, BYTE& lsb);

// Where received SysEx is written.
struct IncomingStores {
    TUtilityImage& utility;
    TPerformanceImage& editBuffer;
    // The program's device number 0..15.
    BYTE deviceNumber = 0;
};

// What the screens show again after one received SysEx message; the stores hold its values.
struct IncomingSysEx {
    // The master volume 0..127 (universal or XG master volume); the panel's bar goes to
    // 127 - volume.
    std::optional<int> masterVolume;
    // The XG master tune 0..2047 for the utility window's bar.
    std::optional<int> masterTune;
    // A system parameter was stored: the utility window and the scene buttons show the image.
    std::optional<BYTE> utilityAddress;
    // A performance parameter changed: layer 0 for the common part, 1..4 for a layer, and its
    // address.
    struct Parameter {
        int layer = 0;
        BYTE address = 0;
        bool operator==(const Parameter&) const = default;
    };
    std::optional<Parameter> parameter;
    // A bulk dump replaced a block of the edit buffer: the editor's refresh code 1..7.
    int refreshCode = 0;
    // The arpeggiator switch arrived at its system address (50 00 2D) and was taken as the
    // performance parameter: the message now carries 60h as its address high byte.
    bool arpeggiatorSwitch = false;
};

// Interprets one received SysEx message (starting with F0): stores what it carries into the
// utility image and the edit buffer and says what to show. Messages for another device number
// (unless the synthesizer's own setting is "All"), addresses outside the tables, and values
// that are no 7-bit data bytes are ignored. A dump longer than its block is cut at the block's
// size; the copy ends before the first byte that is no data byte (the closing F7), so the
// block image never holds one. The arpeggiator switch at its system address rewrites byte 4
// of `message` to 60h, so whoever records it after keeps the performance address.
IncomingSysEx receiveSysEx(std::span<BYTE> message, IncomingStores stores);

} // namespace cs1x
