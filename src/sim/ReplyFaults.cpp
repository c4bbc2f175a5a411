/*
 * Decides message by message which configured faults strike: apply for what goes out,
 * damageReceived and applyIncoming for what comes in. They share the generator m_random, so the
 * outcome for a seed depends on the order of the calls and of the draws inside them; adding or
 * moving a draw shifts the choices after it. damageReceived also carries the fill level of the
 * input buffer from call to call.
 */
#include "sim/ReplyFaults.h"

#include "cs1x/SysExConstants.h"

#include <algorithm>

namespace sim {

// The seed is read from m_options because `options` has been moved from by then; m_options must
// stay declared before m_random.
ReplyFaults::ReplyFaults(FaultOptions options)
    : m_options(std::move(options)), m_random(m_options.seed) {}

bool ReplyFaults::draw(double share) {
    // A share of 0 uses up no random number, so a fault that is off leaves the other draws as they
    // were. A share of 1 always strikes, since the drawn value stays below 1.
    if (share <= 0)
        return false;
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_random) < share;
}

BlockRef ReplyFaults::otherBlock(BlockRef asked) {
    if (asked.item == cs1x::ItemUtility)
        return {cs1x::ItemCurrent, 0};
    // The modulo wraps at the end: block 6 of the edit buffer gives block 0.
    if (asked.item == cs1x::ItemCurrent)
        return {cs1x::ItemCurrent, (asked.index + 1) % 7};
    return {(asked.item + 1) % cs1x::PerformanceCount, asked.index};
}

std::optional<Outgoing> ReplyFaults::apply(Outgoing message, const VirtualSynth& synth,
                                           unsigned& extraDelayMs) {
    extraDelayMs = 0;
    if (!message.block)
        return message;
    const BlockRef asked = *message.block;
    const auto& silent = m_options.silentBlocks;
    if (std::find(silent.begin(), silent.end(), asked) != silent.end())
        return std::nullopt;
    if (draw(m_options.dropShare))
        return std::nullopt;
    if (draw(m_options.wrongBlockShare)) {
        // The substitute is asked for with the low nibble of the original's third byte. When
        // dumpOf gives nothing, the original goes on, and either one can still be corrupted or
        // delayed below.
        const BYTE nibble = static_cast<BYTE>(message.bytes[2] & 0x0F);
        if (auto other = synth.dumpOf(otherBlock(asked), nibble))
            message = std::move(*other);
    }
    if (draw(m_options.corruptShare)) {
        // One data byte changes; the checksum stays as it was, so it no longer matches.
        const std::size_t data = message.bytes.size() - cs1x::BlockFrameSize;
        const std::size_t at = cs1x::BlockHeaderSize +
                               std::uniform_int_distribution<std::size_t>(0, data - 1)(m_random);
        // Adding 1 within 7 bits always gives another value that is still a data byte: 7F becomes
        // 00.
        message.bytes[at] = static_cast<BYTE>((message.bytes[at] + 1) & 0x7F);
    }
    if (draw(m_options.delayShare))
        extraDelayMs = m_options.delayMs;
    return message;
}

bool ReplyFaults::damageReceived(std::vector<BYTE>& message, std::int64_t nowMs) {
    const unsigned rate = m_options.inputBytesPerSecond;
    if (rate == 0 || message.empty())
        return false;
    // The buffer empties at the input's rate between messages.
    const double drained = static_cast<double>(nowMs - m_inputAtMs) * rate / 1000.0;
    // At 3125 bytes/s, a level of 64 falls by 31.25 in 10 ms to 32.75, which leaves room for 31.25
    // of 64 bytes: 20 bytes fit, 40 do not. The inner max keeps a time that runs backwards from
    // filling the buffer.
    m_inputLevel = std::max(0.0, m_inputLevel - std::max(0.0, drained));
    m_inputAtMs = nowMs;
    const double room = static_cast<double>(m_options.inputBufferBytes) - m_inputLevel;
    const auto length = static_cast<double>(message.size());
    m_inputLevel = std::min(m_inputLevel + length, static_cast<double>(m_options.inputBufferBytes));
    if (length <= room || !draw(m_options.inputCorruptShare))
        return false;
    // Only a SysEx long enough to carry data is damaged: the byte after its header.
    if (message.front() != cs1x::SysExStart || message.size() < cs1x::BlockFrameSize + 1)
        return false;
    const std::size_t data = message.size() - cs1x::BlockFrameSize;
    const std::size_t at =
        cs1x::BlockHeaderSize + std::uniform_int_distribution<std::size_t>(0, data - 1)(m_random);
    message[at] = static_cast<BYTE>((message[at] + 1) & 0x7F);
    return true;
}

std::optional<std::vector<BYTE>> ReplyFaults::applyIncoming(std::span<const BYTE> message) {
    std::vector<BYTE> bytes(message.begin(), message.end());
    // The size test must come first: it guards the indexing after it and leaves at least one data
    // byte to change.
    const bool bulkDump = bytes.size() > cs1x::BlockFrameSize && bytes[1] == cs1x::YamahaId &&
                          (bytes[2] & 0xF0) == cs1x::BulkDumpStatus &&
                          bytes[3] == cs1x::Cs1xModelId;
    if (!bulkDump)
        return bytes;
    const auto block = blockAtAddress(bytes[6], bytes[7], bytes[8]);
    if (!block)
        return bytes;
    const auto& lost = m_options.lostBlocks;
    if (std::find(lost.begin(), lost.end(), *block) != lost.end())
        return std::nullopt;
    if (draw(m_options.receiveCorruptShare)) {
        const std::size_t data = bytes.size() - cs1x::BlockFrameSize;
        const std::size_t at = cs1x::BlockHeaderSize +
                               std::uniform_int_distribution<std::size_t>(0, data - 1)(m_random);
        bytes[at] = static_cast<BYTE>((bytes[at] + 1) & 0x7F);
        // The checksum covers count, address and data (bytes 4 .. the last data byte).
        unsigned sum = 0;
        for (std::size_t i = 4; i < bytes.size() - 2; ++i)
            sum += bytes[i];
        // Sum and checksum together give 0 in the low 7 bits: a sum of 421 leaves 37, so the
        // checksum is 91. The outer mask turns 128 into 0 when the sum leaves nothing.
        bytes[bytes.size() - 2] = static_cast<BYTE>((128 - (sum & 0x7F)) & 0x7F);
    }
    return bytes;
}

} // namespace sim
