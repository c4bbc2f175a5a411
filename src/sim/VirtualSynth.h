#pragma once
// The stand-in synthesizer: a model of the CS1x's memory and of how it answers. It takes
// complete messages (parameter changes, bulk dumps, dump requests, bank select and program
// change, XG master tune and volume) and produces the messages it sends back; its panel can be
// worked by method calls. No threads, no time: the Simulator around it does that.

#include "sim/SimOptions.h"
#include "sim/SynthMemory.h"

#include "platform/Types.h"

#include <optional>
#include <span>
#include <vector>

namespace sim {

// A message the synthesizer sends. Bulk dumps say which block they carry.
struct Outgoing {
    std::vector<BYTE> bytes;
    std::optional<BlockRef> block;
};

class VirtualSynth {
public:
    explicit VirtualSynth(std::optional<BYTE> deviceSetting = std::nullopt);

    // One complete message from the program. Anything it does not understand, or that is not
    // addressed to its device setting, changes nothing.
    void receive(std::span<const BYTE> message);

    // The panel: selecting a performance (sent as bank select and program change on the
    // transmit channel), turning knob 1..6 (its controller on the transmit channel), editing
    // a parameter (sent as a parameter change), and "dump all": the announcement, then the
    // 128 user performances block by block, then the utility.
    void panelSelectPerformance(PerformanceBankKind bank, int program);
    void panelKnob(int knob, BYTE value);
    void panelParameterChange(BYTE high, BYTE mid, BYTE low, BYTE value);
    void panelDumpAll();

    // The bulk dump of one block as the synthesizer sends it, or nothing for a block that does
    // not exist. `requestNibble` is the device nibble of the request it answers.
    std::optional<Outgoing> dumpOf(BlockRef ref, BYTE requestNibble = 0) const;

    // Messages produced since the last call, in order.
    std::vector<Outgoing> takeOutput();

    // The memory, for tests to look at and change directly.
    SynthMemory& memory() { return m_memory; }
    const SynthMemory& memory() const { return m_memory; }

private:
    void receiveChannel(std::span<const BYTE> m);
    void receiveSysEx(std::span<const BYTE> m);
    void receiveBulkDump(std::span<const BYTE> m);
    void receiveParameterChange(std::span<const BYTE> m);
    void receiveDumpRequest(std::span<const BYTE> m);
    void receiveXg(std::span<const BYTE> m);
    void writeParameter(BYTE high, BYTE mid, int low, BYTE value);
    void selectPerformance(PerformanceBankKind bank, int program);

    bool accepts(BYTE nibble) const;
    BYTE replyNibble(BYTE requestNibble) const;
    BYTE transmitChannel() const;
    void send(std::vector<BYTE> bytes, std::optional<BlockRef> block = std::nullopt);

    SynthMemory m_memory;
    BYTE m_bankMsb = 63;
    BYTE m_bankLsb = 65;
    std::vector<Outgoing> m_output;
};

// The block a three-byte address names, and its data size; nothing for an address that is no
// block.
std::optional<BlockRef> blockAtAddress(BYTE high, BYTE mid, BYTE low);

} // namespace sim
