#pragma once
// How a virtual CS1x behaves beyond the synthesizer itself: how fast and how late it answers,
// and the faults it makes on purpose for tests.

#include "platform/Types.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

// The speed of a real MIDI cable: 31250 baud, 3125 bytes per second.
constexpr unsigned MidiWireBytesPerSecond = 3125;

// One block of the synthesizer's memory: item 0..127 user performance, 128 the edit buffer,
// 129 the utility; index 0..6 common, effect, controller, layers 1..4 (0 for the utility).
struct BlockRef {
    int item = 0;
    int index = 0;
    bool operator==(const BlockRef&) const = default;
};

// Faults in the bulk dumps the synthesizer sends (answers to requests and its panel's dump
// all). Shares are 0..1 and drawn from a random generator seeded with `seed`, so a run repeats.
struct FaultOptions {
    double dropShare = 0;       // dumps that are never sent
    double wrongBlockShare = 0; // dumps that carry another block than the one asked for
    double corruptShare = 0;    // dumps with one data byte changed (checksum left as it was)
    double delayShare = 0;      // dumps sent `delayMs` later than the others
    unsigned delayMs = 0;
    std::uint32_t seed = 1;
    std::vector<BlockRef> silentBlocks; // blocks the synthesizer never sends
    // Faults in the bulk dumps the synthesizer receives (a send to it), from the same
    // generator: dumps stored with one data byte changed, as a garbled cable whose checksum
    // still matched would leave them; and blocks whose dumps are lost on the way in.
    double receiveCorruptShare = 0;
    std::vector<BlockRef> lostBlocks;

    // Faults in what the synthesizer receives: its input takes `inputBytesPerSecond` (0: any
    // rate) and holds `inputBufferBytes` more; a message that arrives while the buffer has no
    // room for it is damaged (one data byte changed, the checksum left as it was) with the
    // share `inputCorruptShare`, drawn from the same seeded generator.
    unsigned inputBytesPerSecond = 0;
    unsigned inputBufferBytes = 64;
    double inputCorruptShare = 1;

    bool any() const {
        return dropShare > 0 || wrongBlockShare > 0 || corruptShare > 0 ||
               (delayShare > 0 && delayMs > 0) || !silentBlocks.empty() ||
               (inputBytesPerSecond > 0 && inputCorruptShare > 0) || receiveCorruptShare > 0 ||
               !lostBlocks.empty();
    }
};

struct SimOptions {
    // The synthesizer's device-number setting: 0..15 = "1".."16", 16 = "All", 17 = "Off".
    // Unset: the utility default ("All").
    std::optional<BYTE> deviceSetting;
    // Time from a request to the start of its answer.
    unsigned latencyMs = 0;
    // Bytes per second of the synthesizer's MIDI wire, both ways: MidiWireBytesPerSecond for a
    // real cable; 0 for none, messages are handed on at once (for tests).
    unsigned wireBytesPerSecond = 0;
    FaultOptions faults;
};

} // namespace sim
