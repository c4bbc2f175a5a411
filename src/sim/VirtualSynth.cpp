/*
 * Turns complete MIDI messages into changes of m_memory and queues the answers in m_output until
 * takeOutput() empties it. receive() splits channel messages from SysEx, and SysEx is split again
 * by model and by the high nibble of its third byte. A bulk dump is stored whole or not at all,
 * while a parameter change is written value by value. Device number and channels are read from the
 * utility bytes each time, so changing them affects the next message.
 */
#include "sim/VirtualSynth.h"

#include "cs1x/SysExConstants.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace sim {

using namespace cs1x;

namespace {

constexpr BYTE ControlChange = 0xB0;
constexpr BYTE ProgramChange = 0xC0;

// Makes the low seven bits of sum plus checksum zero. A sum of 200 leaves 72, so the result is 56,
// and 200 + 56 = 256. When the sum's low bits are already zero, the outer mask turns 128 into 0,
// keeping it a data byte.
BYTE checksumOf(std::span<const BYTE> countAddressData) {
    const unsigned sum = std::accumulate(countAddressData.begin(), countAddressData.end(), 0u);
    return static_cast<BYTE>((128 - (sum & 0x7F)) & 0x7F);
}

} // namespace

// User blocks put the layer in the high byte and the performance in mid; the edit buffer has one
// high byte and puts the layer in mid. Both are reduced to an item and a layer, where layer 0
// stands for the common, effect and controller blocks. For example, AddressUser + 2 with mid 5 and
// LowCommon gives item 5, index 4. dumpOf() does the reverse, so the two must change together.
std::optional<BlockRef> blockAtAddress(BYTE high, BYTE mid, BYTE low) {
    if (high == AddressUtility)
        return mid == 0 && low == 0 ? std::optional<BlockRef>(BlockRef{ItemUtility, 0})
                                    : std::nullopt;
    const bool current = high == AddressCurrent;
    const bool user = high >= AddressUser && high <= AddressUser + LayerCount;
    if ((!current && !user) || mid > 0x7F)
        return std::nullopt;
    const int item = current ? ItemCurrent : mid;
    const int layer = current ? mid : high - AddressUser;
    if (layer == 0) {
        if (low == LowCommon)
            return BlockRef{item, 0};
        if (low == LowEffect)
            return BlockRef{item, 1};
        if (low == LowController)
            return BlockRef{item, 2};
        return std::nullopt;
    }
    // The edit buffer's layer comes from mid and can be as high as 127, so it still needs this
    // limit.
    if (layer <= LayerCount && low == LowCommon)
        return BlockRef{item, 2 + layer};
    return std::nullopt;
}

VirtualSynth::VirtualSynth(std::optional<BYTE> deviceSetting) : m_memory(SynthMemory::factory()) {
    if (deviceSetting)
        m_memory.utility[UtilityDeviceNumber] = *deviceSetting;
}

// A setting below DeviceSettingAll must equal the nibble exactly; one above it refuses everything.
bool VirtualSynth::accepts(BYTE nibble) const {
    const BYTE setting = m_memory.utility[UtilityDeviceNumber];
    if (setting == DeviceSettingAll)
        return true;
    return setting < DeviceSettingAll && nibble == setting;
}

// A synthesizer with a number of its own answers with that number. Otherwise it echoes the
// requester's: asked with nibble 2 under DeviceSettingAll, it replies with 2.
BYTE VirtualSynth::replyNibble(BYTE requestNibble) const {
    const BYTE setting = m_memory.utility[UtilityDeviceNumber];
    return setting < DeviceSettingAll ? setting : static_cast<BYTE>(requestNibble & 0x0F);
}

BYTE VirtualSynth::transmitChannel() const {
    return static_cast<BYTE>(m_memory.utility[UtilityTransmitChannel] & 0x0F);
}

void VirtualSynth::send(std::vector<BYTE> bytes, std::optional<BlockRef> block) {
    m_output.push_back({std::move(bytes), block});
}

// Leaves an empty queue behind, so no message is handed out twice.
std::vector<Outgoing> VirtualSynth::takeOutput() {
    return std::exchange(m_output, {});
}

void VirtualSynth::receive(std::span<const BYTE> m) {
    if (m.empty() || m[0] < 0x80)
        return;
    if (m[0] == SysExStart)
        receiveSysEx(m);
    else if (m[0] < 0xF0)
        receiveChannel(m);
}

void VirtualSynth::receiveChannel(std::span<const BYTE> m) {
    if ((m[0] & 0x0F) != (m_memory.utility[UtilityReceiveChannel] & 0x0F))
        return;
    const BYTE kind = m[0] & 0xF0;
    // The bank bytes are only remembered here and take effect at the next program change. They
    // stay until replaced, so one bank select serves several program changes.
    if (kind == ControlChange && m.size() >= 3) {
        if (m[1] == 0)
            m_bankMsb = m[2];
        else if (m[1] == 32)
            m_bankLsb = m[2];
        // A knob's controller moves every knob assigned to it.
        for (std::size_t k = 0; k < m_memory.knobs.size(); ++k)
            if ((m_memory.utility[UtilityKnob1Controller + k] & 0x7F) == m[1])
                m_memory.knobs[k] = m[2] & 0x7F;
    } else if (kind == ProgramChange && m.size() >= 2) {
        // Performances are bank 63/64 (preset) and 63/65 (user); other banks hold voices,
        // which a performance does not change to.
        if (m_bankMsb == 63 && (m_bankLsb == 64 || m_bankLsb == 65))
            selectPerformance(m_bankLsb == 64 ? PerformanceBankKind::Preset
                                              : PerformanceBankKind::User,
                              m[1] & 0x7F);
    }
}

// Copies the stored performance, so later edits do not reach the bank and unsaved ones are lost.
// The program must be 0..127; the callers mask or clamp it.
void VirtualSynth::selectPerformance(PerformanceBankKind bank, int program) {
    m_memory.selectedBank = bank;
    m_memory.selectedProgram = program;
    const PerformanceData& source = bank == PerformanceBankKind::Preset
                                        ? presetPerformance(program)
                                        : m_memory.user[static_cast<std::size_t>(program)];
    // The edit buffer keeps its own last two effect bytes, which user performances lack.
    const auto tail = std::array<BYTE, 2>{m_memory.edit.effect[21], m_memory.edit.effect[22]};
    m_memory.edit = source;
    m_memory.edit.effect[21] = tail[0];
    m_memory.edit.effect[22] = tail[1];
}

void VirtualSynth::receiveSysEx(std::span<const BYTE> m) {
    // Five bytes guarantee that m[1] to m[3] can be read below and are not the end byte.
    if (m.size() < 5 || m.back() != SysExEnd)
        return;
    if (m[1] == 0x7F) { // universal real time: master volume F0 7F 7F 04 01 ll mm F7
        // Only mm is kept; ll is dropped. This comes before the accepts() test, so the device
        // setting does not matter here.
        if (m.size() == 8 && m[3] == 0x04 && m[4] == 0x01)
            m_memory.masterVolume = m[6];
        return;
    }
    // Tested ahead of the model split, so XG messages obey the device setting too.
    if (m[1] != YamahaId || !accepts(m[2] & 0x0F))
        return;
    if (m[3] == XgModelId) {
        receiveXg(m);
        return;
    }
    if (m[3] != Cs1xModelId)
        return;
    switch (m[2] & 0xF0) {
    case BulkDumpStatus:
        receiveBulkDump(m);
        break;
    case ParameterChangeStatus:
        receiveParameterChange(m);
        break;
    case DumpRequestStatus:
        receiveDumpRequest(m);
        break;
    default:
        break;
    }
}

void VirtualSynth::receiveBulkDump(std::span<const BYTE> m) {
    // F0 43 0n 4B 00 cc hh mm ll data.. cs F7: the count must match the length, the checksum
    // the contents, and the address a block of that size.
    if (m.size() < BlockFrameSize || m[4] != 0)
        return;
    const std::size_t count = m[5];
    if (m.size() != count + BlockFrameSize)
        return;
    // The sum runs from the first count byte to the last data byte. With a count of 9 it covers
    // m[4] to m[17], and m[18] is the checksum.
    if (checksumOf(m.subspan(4, count + 5)) != m[count + 9])
        return;
    const auto ref = blockAtAddress(m[6], m[7], m[8]);
    if (!ref)
        return;
    // The edit buffer's effect block holds 23 bytes and a user one 21, so a dump sized for one is
    // refused by the other.
    const std::span<BYTE> target = m_memory.block(*ref);
    if (target.size() != count)
        return;
    std::copy_n(m.begin() + BlockHeaderSize, count, target.begin());
}

void VirtualSynth::receiveParameterChange(std::span<const BYTE> m) {
    // F0 43 1n 4B hh mm ll v.. F7: the values go to ll, ll + 1, ...
    if (m.size() < 9)
        return;
    // Stops short of the end byte. The address is added up as an int, so it cannot wrap back to
    // the start of the block. Each value is range-checked by itself: a run passing 0x2D in the
    // common block loses 0x2E and 0x2F and goes on in the effect block at 0x30.
    for (std::size_t i = 7; i + 1 < m.size(); ++i)
        writeParameter(m[4], m[5], m[6] + static_cast<int>(i - 7), m[i]);
}

// Uses the address layout of blockAtAddress(), except that low picks a single byte rather than a
// block start. Addresses outside the arrays are ignored, and the limits below are the last index
// of each: 0x17 for 24 utility bytes, 0x2D for 46 common bytes, 0x28 for 41 layer bytes.
void VirtualSynth::writeParameter(BYTE high, BYTE mid, int low, BYTE value) {
    value &= 0x7F;
    if (high == AddressUtility) {
        if (mid == 0 && low <= 0x17)
            m_memory.utility[static_cast<std::size_t>(low)] = value;
        return;
    }
    const bool current = high == AddressCurrent;
    const bool user = high >= AddressUser && high <= AddressUser + LayerCount;
    // Must come before the bank is indexed with mid.
    if ((!current && !user) || mid > 0x7F)
        return;
    PerformanceData& p = current ? m_memory.edit : m_memory.user[mid];
    const int layer = current ? mid : high - AddressUser;
    if (layer == 0) {
        // Ends at 0x47 for the edit buffer and 0x45 for a user performance, so the two extra bytes
        // cannot be written there.
        const int effectEnd =
            0x30 + static_cast<int>(current ? CurrentEffectDataSize : UserEffectDataSize);
        if (low <= 0x2D)
            p.common[static_cast<std::size_t>(low)] = value;
        else if (low >= 0x30 && low < effectEnd)
            p.effect[static_cast<std::size_t>(low - 0x30)] = value;
        else if (low >= 0x50 && low <= 0x58)
            p.controller[static_cast<std::size_t>(low - 0x50)] = value;
    } else if (layer <= LayerCount && low <= 0x28) {
        p.layers[static_cast<std::size_t>(layer - 1)][static_cast<std::size_t>(low)] = value;
    }
}

void VirtualSynth::receiveDumpRequest(std::span<const BYTE> m) {
    if (m.size() != 8)
        return;
    // An address that names no block gets no answer at all.
    if (const auto ref = blockAtAddress(m[4], m[5], m[6]))
        if (auto dump = dumpOf(*ref, m[2] & 0x0F))
            m_output.push_back(std::move(*dump));
}

void VirtualSynth::receiveXg(std::span<const BYTE> m) {
    const BYTE status = m[2] & 0xF0;
    if (status == ParameterChangeStatus && m.size() >= 9 && m[4] == 0 && m[5] == 0) {
        // Three nibbles make up the value, high one first: 04 00 00 gives 4 << 8 = 1024, no
        // detune. The leading 00 in m[7] is not read.
        if (m[6] == 0x00 && m.size() == 12) // master tune: 00 t1 t2 t3
            m_memory.masterTune = ((m[8] & 0x0F) << 8) | ((m[9] & 0x0F) << 4) | (m[10] & 0x0F);
        else if (m[6] == 0x04 && m.size() == 9)
            m_memory.masterVolume = m[7];
    } else if (status == ParameterRequestStatus && m.size() == 8 && m[4] == 0 && m[5] == 0 &&
               m[6] == 0) {
        const int t = m_memory.masterTune;
        // Splits the tune into the same nibbles the parameter change above reads, so sending this
        // reply back restores the value.
        send({SysExStart, YamahaId, static_cast<BYTE>(ParameterChangeStatus | replyNibble(m[2])),
              XgModelId, 0x00, 0x00, 0x00, 0x00, static_cast<BYTE>((t >> 8) & 0x0F),
              static_cast<BYTE>((t >> 4) & 0x0F), static_cast<BYTE>(t & 0x0F), SysExEnd});
    }
}

std::optional<Outgoing> VirtualSynth::dumpOf(BlockRef ref, BYTE requestNibble) const {
    const std::span<const BYTE> data = m_memory.block(ref);
    if (data.empty())
        return std::nullopt;
    BYTE high = AddressUtility, mid = 0, low = 0;
    if (ref.item != ItemUtility) {
        const bool current = ref.item == ItemCurrent;
        // Indexes 3 to 6 are layers 1 to 4; the others share layer 0 and differ in the low byte.
        const int layer = ref.index >= 3 ? ref.index - 2 : 0;
        high = current ? AddressCurrent : static_cast<BYTE>(AddressUser + layer);
        mid = current ? static_cast<BYTE>(layer) : static_cast<BYTE>(ref.item);
        low = ref.index == 1 ? LowEffect : ref.index == 2 ? LowController : LowCommon;
    }
    std::vector<BYTE> m{
        SysExStart,  YamahaId, static_cast<BYTE>(BulkDumpStatus | replyNibble(requestNibble)),
        Cs1xModelId, 0x00,     static_cast<BYTE>(data.size()),
        high,        mid,      low};
    m.insert(m.end(), data.begin(), data.end());
    // Added before the end byte and summed from the count byte on, the range receiveBulkDump()
    // checks.
    m.push_back(checksumOf(std::span<const BYTE>(m).subspan(4)));
    m.push_back(SysExEnd);
    return Outgoing{std::move(m), ref};
}

void VirtualSynth::panelSelectPerformance(PerformanceBankKind bank, int program) {
    // Clamped before use, so the performance loaded and the program number sent agree.
    program = std::clamp(program, 0, PerformanceCount - 1);
    selectPerformance(bank, program);
    const BYTE ch = transmitChannel();
    // Both bank bytes go out before the program change, because a receiver applies the bank when
    // the program change arrives.
    send({static_cast<BYTE>(ControlChange | ch), 0x00, 63});
    send({static_cast<BYTE>(ControlChange | ch), 0x20,
          static_cast<BYTE>(bank == PerformanceBankKind::Preset ? 64 : 65)});
    send({static_cast<BYTE>(ProgramChange | ch), static_cast<BYTE>(program)});
}

void VirtualSynth::panelKnob(int knob, BYTE value) {
    if (knob < 1 || knob > 6)
        return;
    // Knobs count from 1 and their controller bytes from offset 0.
    const BYTE controller =
        m_memory.utility[UtilityKnob1Controller + static_cast<std::size_t>(knob - 1)];
    send({static_cast<BYTE>(ControlChange | transmitChannel()),
          static_cast<BYTE>(controller & 0x7F), static_cast<BYTE>(value & 0x7F)});
}

void VirtualSynth::panelParameterChange(BYTE high, BYTE mid, BYTE low, BYTE value) {
    // Written before the setting is read, so an edit of the device number already governs its own
    // message: switching it to DeviceSettingOff sends nothing.
    writeParameter(high, mid, low, value);
    if (m_memory.utility[UtilityDeviceNumber] == DeviceSettingOff)
        return; // it sends no SysEx then
    send({SysExStart, YamahaId, static_cast<BYTE>(ParameterChangeStatus | replyNibble(0)),
          Cs1xModelId, high, mid, low, static_cast<BYTE>(value & 0x7F), SysExEnd});
}

void VirtualSynth::panelDumpAll() {
    send({SysExStart, YamahaId, static_cast<BYTE>(ParameterChangeStatus | replyNibble(0)),
          XgModelId, 0x08, 0x04, 0x04, 0x00, SysExEnd});
    // Seven blocks for each performance, in index order: common, effect, controller, then the four
    // layers. 128 performances make 896 dumps.
    for (int p = 0; p < PerformanceCount; ++p)
        for (int index = 0; index < 7; ++index)
            if (auto dump = dumpOf({p, index}))
                m_output.push_back(std::move(*dump));
    if (auto dump = dumpOf({ItemUtility, 0}))
        m_output.push_back(std::move(*dump));
}

} // namespace sim
