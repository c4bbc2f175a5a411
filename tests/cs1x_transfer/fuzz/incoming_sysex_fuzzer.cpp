// Fuzz target: received SysEx as the control panel takes it in (receiveSysEx, the core of
// Form1's HandleSysEx) and as the transfer stores it (StoreMessage), message by message. The
// first byte sets the transfer's switches, the program's device number and the synthesizer's
// device setting; the rest is cut after each F7 into messages. Whatever arrives, each message
// changes only the block image it addresses, never past that image's end, and the utility
// image, the bank and the edit buffer change only where a message of their kind may.

#include "cs1x/IncomingMidi.h"
#include "cs1x/PerformanceData.h"
#include "cs1x/transfer/DumpTransfer.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

// The byte positions (counted from the start of `after`) where two objects differ.
template <typename T> std::vector<std::size_t> changes(const T& after, const T& before) {
    std::vector<std::size_t> at;
    if (std::memcmp(&after, &before, sizeof(T)) == 0)
        return at;
    const auto* a = reinterpret_cast<const BYTE*>(&after);
    const auto* b = reinterpret_cast<const BYTE*>(&before);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        if (a[i] != b[i])
            at.push_back(i);
    return at;
}

// Offset of a block image inside its performance.
template <typename Image>
std::size_t offsetIn(const cs1x::TPerformanceImage& p, const Image& image) {
    return std::size_t(reinterpret_cast<const BYTE*>(&image) - reinterpret_cast<const BYTE*>(&p));
}

// The image a message at 60 mm ll (or user memory 7L pp ll) addresses: its offset in the
// performance, its size; size 0 when none.
struct Place {
    std::size_t offset = 0, size = 0;
};
Place imageOf(const cs1x::TPerformanceImage& p, BYTE layer, BYTE low) {
    if (layer >= 1 && layer <= 4)
        return low == cs1x::LowCommon ? Place{offsetIn(p, p.layer(layer)), cs1x::LayerImageSize}
                                      : Place{};
    if (low == cs1x::LowCommon)
        return {offsetIn(p, p.Common), cs1x::CommonImageSize};
    if (low == cs1x::LowEffect)
        return {offsetIn(p, p.Effect), cs1x::EffectImageSize};
    if (low == cs1x::LowController)
        return {offsetIn(p, p.Controller), cs1x::ControllerImageSize};
    return {};
}

// Position in the performance of common address ll, or of layer L's address ll.
std::size_t commonPlace(const cs1x::TPerformanceImage& p, BYTE ll) {
    if (ll <= 0x2D)
        return offsetIn(p, p.Common) + cs1x::BlockHeaderSize + ll;
    if (ll >= 0x30 && ll <= 0x46)
        return offsetIn(p, p.Effect) + cs1x::BlockHeaderSize + (ll - 0x30);
    return offsetIn(p, p.Controller) + cs1x::BlockHeaderSize + (ll - 0x50);
}

class Quiet final : public cs1x::TransferView {};

// The core of HandleSysEx on one message.
void receive(std::span<const BYTE> original, cs1x::TUtilityImage& utility,
             cs1x::TPerformanceImage& buffer, BYTE device) {
    std::vector<BYTE> m(original.begin(), original.end());
    const cs1x::TUtilityImage utilityBefore = utility;
    const cs1x::TPerformanceImage bufferBefore = buffer;
    const cs1x::IncomingSysEx shown = cs1x::receiveSysEx(m, {utility, buffer, device});

    // The message itself changes only where the arpeggiator switch is taken.
    for (std::size_t i = 0; i < m.size(); ++i)
        check(m[i] == original[i] || (i == 4 && shown.arpeggiatorSwitch && m[i] == 0x60));
    check(!shown.masterVolume || (*shown.masterVolume >= 0 && *shown.masterVolume < 128));
    check(!shown.masterTune || (*shown.masterTune >= 0 && *shown.masterTune <= 2047));
    check(shown.refreshCode >= 0 && shown.refreshCode <= 7);

    const bool ours = m.size() >= 9 && m[1] == 0x43;
    const bool parameter = ours && (m[2] & 0xF0) == 0x10 && m[3] == 0x4B;
    const bool dump = ours && (m[2] & 0xF0) == 0x00 && m[3] == 0x4B && m[6] == 0x60;

    // The utility: only a system parameter, at its data byte, with a data value.
    for (std::size_t at : changes(utility, utilityBefore)) {
        check(parameter && m[4] == 0x50 && m[5] == 0x00 && m[6] <= 0x17);
        check(at == cs1x::BlockHeaderSize + m[6]);
        check(utility[at] < 0x80);
    }

    const std::vector<std::size_t> changed = changes(buffer, bufferBefore);
    if (changed.empty())
        return;
    const auto* bytes = reinterpret_cast<const BYTE*>(&buffer);
    if (parameter) {
        // One parameter: its byte and, for a two-byte parameter, the next one; data values.
        check(changed.size() <= 2);
        const BYTE mm = shown.arpeggiatorSwitch ? 0 : m[5];
        std::size_t first = 0;
        if (mm == 0)
            first = commonPlace(buffer, m[6]);
        else
            first = offsetIn(buffer, buffer.layer(mm)) + cs1x::BlockHeaderSize + m[6];
        for (std::size_t at : changed) {
            check(at == first || at == first + 1);
            check(bytes[at] < 0x80);
        }
        check(m[6] < (mm == 0 ? 0x59 : 0x29));
        return;
    }
    // A dump: within the image it addresses, before its closing F7, and no longer than the
    // message; every byte after F0 a data byte.
    check(dump);
    const Place place = imageOf(buffer, m[7], m[8]);
    check(place.size > 0);
    for (std::size_t at : changed) {
        check(at >= place.offset && at < place.offset + place.size - 1);
        check(at - place.offset < m.size());
        check(at == place.offset || bytes[at] < 0x80);
    }
}

// The transfer's storing step on one message.
void store(std::span<const BYTE> m, cs1x::DumpTransfer& engine, cs1x::TBank& bank,
           cs1x::TPerformanceImage& current, cs1x::TUtilityImage& utility) {
    static auto bankBefore = std::make_unique<cs1x::TBank>();
    *bankBefore = bank;
    const cs1x::TPerformanceImage currentBefore = current;
    const cs1x::TUtilityImage utilityBefore = utility;
    engine.StoreMessage(m);

    const bool block = m.size() >= 9 && m[1] == 0x43 && m[3] == 0x4B && (m[2] & 0xF0) == 0;
    if (!changes(utility, utilityBefore).empty()) {
        check(block && engine.AcceptUtility && m[6] == 0x50 && m[7] == 0 && m[8] == 0);
        for (std::size_t at : changes(utility, utilityBefore))
            check(at < m.size());
    }
    // The image a message addresses in a performance, and no byte past it or past the
    // message.
    const auto within = [&](const cs1x::TPerformanceImage& after,
                            const cs1x::TPerformanceImage& before, BYTE layer, BYTE low,
                            std::size_t limit) {
        const Place place = imageOf(after, layer, low);
        for (std::size_t at : changes(after, before)) {
            check(place.size > 0);
            check(at >= place.offset && at < place.offset + std::min(place.size, limit));
            check(at - place.offset < m.size());
        }
    };
    const bool currentAddress = block && m[6] == 0x60;
    const bool userAddress = block && (m[6] >> 4) == 0x7 && m[7] < 128;
    if (!changes(current, currentBefore).empty()) {
        check(currentAddress || (userAddress && engine.UserToCurrent));
        if (currentAddress)
            within(current, currentBefore, m[7], m[8], cs1x::EffectImageSize + 100);
        else
            within(current, currentBefore, BYTE(m[6] & 0x0F), m[8],
                   m[8] == cs1x::LowEffect ? cs1x::UserEffectImageSize : 100);
    }
    for (std::size_t p = 0; p < bank.size(); ++p) {
        if (changes(bank[p], (*bankBefore)[p]).empty())
            continue;
        check(userAddress && !engine.UserToCurrent);
        check(p == (engine.KeepNumbers ? m[7] : engine.TargetSlot % 128u));
        within(bank[p], (*bankBefore)[p], BYTE(m[6] & 0x0F), m[8],
               m[8] == cs1x::LowEffect ? cs1x::UserEffectImageSize : 100);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const BYTE switches = data[0];
    const std::span<const BYTE> bytes(data + 1, size - 1);

    static auto bank = std::make_unique<cs1x::TBank>();
    for (int p = 0; p < cs1x::PerformanceCount; ++p)
        cs1x::InitBankSlot(*bank, p);
    cs1x::TPerformanceImage current = (*bank)[1];
    cs1x::TUtilityImage utility{};
    cs1x::InitUtility(utility);
    // The synthesizer's own setting: "All" or device 1.
    if (switches & 0x80)
        cs1x::dataByte(utility, cs1x::UtilityDeviceNumber) = 0;
    const BYTE device = BYTE(switches & 0x01);

    Quiet view;
    cs1x::DumpTransfer engine(view);
    engine.UserBank = bank.get();
    engine.EditBuffer = &current;
    engine.UtilityImage = &utility;
    engine.AcceptCurrent = switches & 0x02;
    engine.AcceptUser = switches & 0x04;
    engine.AcceptUtility = switches & 0x08;
    engine.UserToCurrent = switches & 0x10;
    engine.KeepNumbers = switches & 0x20;
    engine.TargetSlot = BYTE(size);
    engine.Complete.fill((switches & 0x40) != 0);

    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != 0xF7 && i + 1 != bytes.size())
            continue;
        const std::span<const BYTE> message = bytes.subspan(start, i + 1 - start);
        start = i + 1;
        receive(message, utility, current, device);
        store(message, engine, *bank, current, utility);
    }
    return 0;
}
