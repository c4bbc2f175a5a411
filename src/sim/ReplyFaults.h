#pragma once
// The faults a virtual CS1x makes on purpose in the bulk dumps it sends, drawn from a seeded
// random generator so that a test run repeats exactly.

#include "sim/SimOptions.h"
#include "sim/VirtualSynth.h"

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <vector>

namespace sim {

class ReplyFaults {
public:
    explicit ReplyFaults(FaultOptions options);

    // What becomes of one outgoing message: nothing (dropped or silent), the message as it
    // was, another block, or the message with one byte changed. `extraDelayMs` is set for a
    // delayed message. Messages that are not bulk dumps pass unchanged.
    std::optional<Outgoing> apply(Outgoing message, const VirtualSynth& synth,
                                  unsigned& extraDelayMs);

    // What becomes of one incoming message before the synthesizer takes it: nothing (lost), the
    // message as it was, or a bulk dump with one data byte changed and its checksum made to
    // match. Messages that are not bulk dumps of a block pass unchanged.
    std::optional<std::vector<BYTE>> applyIncoming(std::span<const BYTE> message);

    // The block a wrong answer carries instead of `asked`: the same block of the next user
    // performance, the next block of the edit buffer, or the edit buffer's common block for
    // the utility.
    static BlockRef otherBlock(BlockRef asked);

    // What the synthesizer's input makes of one complete message from the program that is
    // complete at `nowMs`: the message as it came, or, when it came faster than the input
    // takes (FaultOptions::inputBytesPerSecond), a SysEx with one data byte changed.
    // `message` is changed in place; true when it was damaged.
    bool damageReceived(std::vector<BYTE>& message, std::int64_t nowMs);

private:
    bool draw(double share);

    FaultOptions m_options;
    std::mt19937 m_random;
    // Bytes waiting in the synthesizer's input buffer, as of m_inputAtMs.
    double m_inputLevel = 0;
    std::int64_t m_inputAtMs = 0;
};

} // namespace sim
