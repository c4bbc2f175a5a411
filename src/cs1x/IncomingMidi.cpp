#include "cs1x/IncomingMidi.h"

#include <algorithm>
#include <cstring>

namespace cs1x {

namespace {

constexpr BYTE BankMsbController = 0;
constexpr BYTE BankLsbController = 32;
constexpr BYTE PerformanceBankMsb = 63;
constexpr BYTE PresetBankLsb = 64;
constexpr BYTE UserBankLsb = 65;
constexpr BYTE NoBank = 128;

constexpr BYTE ArpSwitchAddress = 0x2D;
constexpr BYTE LastSystemAddress = 0x17;
constexpr BYTE XgMasterTuneAddress = 0x00;
constexpr BYTE XgMasterVolumeAddress = 0x04;
constexpr int MaxMasterTune = 2047;

bool isData(BYTE b) {
    return b < 0x80;
}

// The place of common address ll (00..2D, 30..46, 50..58) in the edit buffer.
BYTE* commonByte(TPerformanceImage& buffer, BYTE address) {
    if (address <= 0x2D)
        return &dataByte(buffer.Common, address);
    if (address >= 0x30 && address <= 0x46)
        return &dataByte(buffer.Effect, std::size_t(address - 0x30));
    if (address >= 0x50 && address <= 0x58)
        return &dataByte(buffer.Controller, std::size_t(address - 0x50));
    return nullptr;
}

// Common parameters that span two addresses: the second value byte goes to address + 1.
bool isTwoByteCommon(BYTE address) {
    switch (address) {
    case 0x1C:
    case 0x1E:
    case 0x20:
    case 0x22:
    case 0x29:
    case 0x30:
    case 0x32:
    case 0x34:
    case 0x36:
    case 0x38:
    case 0x3A:
    case 0x3C:
    case 0x3E:
    case 0x40:
        return true;
    default:
        return false;
    }
}

// Copies the dump into `image`, at most `limit` bytes (the image without its F7) and only up
// to the first byte after F0 that is no data byte, so a short dump leaves no F7 in the data.
template <std::size_t Size>
void copyDump(TBlockImage<Size>& image, std::span<const BYTE> message, std::size_t limit) {
    std::size_t n = std::min(message.size(), limit);
    for (std::size_t i = 1; i < n; ++i) {
        if (!isData(message[i])) {
            n = i;
            break;
        }
    }
    std::memcpy(image.data(), message.data(), n);
}

void systemParameter(std::span<BYTE> m, IncomingStores& stores, IncomingSysEx& result) {
    const BYTE ll = m[6];
    const BYTE v = m[7];
    if (ll <= LastSystemAddress) {
        dataByte(stores.utility, ll) = v;
        // The program keeps 3 there, whatever the synthesizer reports.
        if (ll == UtilityParameter06)
            dataByte(stores.utility, UtilityParameter06) = 3;
        result.utilityAddress = ll;
    } else if (ll == ArpSwitchAddress) {
        // The synthesizer reports its arpeggiator switch at this system address; it belongs to
        // the current performance.
        *commonByte(stores.editBuffer, ll) = v;
        m[4] = AddressCurrent;
        result.parameter = IncomingSysEx::Parameter{0, ll};
        result.arpeggiatorSwitch = true;
    }
}

void performanceParameter(std::span<const BYTE> m, IncomingStores& stores, IncomingSysEx& result) {
    const BYTE mm = m[5];
    const BYTE ll = m[6];
    const BYTE v = m[7];
    // The second value byte of a two-byte parameter, when the message carries one.
    const bool hasW = m.size() >= 10 && isData(m[8]);
    const BYTE w = hasW ? m[8] : 0;
    if (mm == 0) {
        BYTE* place = commonByte(stores.editBuffer, ll);
        if (!place)
            return;
        *place = v;
        if (hasW && isTwoByteCommon(ll))
            *commonByte(stores.editBuffer, BYTE(ll + 1)) = w;
        result.parameter = IncomingSysEx::Parameter{0, ll};
    } else if (mm >= 1 && mm <= LayerCount && ll < LayerDataSize) {
        TLayerImage& layer = stores.editBuffer.layer(mm);
        dataByte(layer, ll) = v;
        if (ll == 0x05 && hasW)
            dataByte(layer, 0x06) = w;
        result.parameter = IncomingSysEx::Parameter{mm, ll};
    }
}

void xgSystemParameter(std::span<const BYTE> m, IncomingSysEx& result) {
    const BYTE ll = m[6];
    if (ll == XgMasterTuneAddress && m.size() > 11) {
        // Three nibbles, bits 8..11 first.
        if (m[8] > 0x0F || m[9] > 0x0F || m[10] > 0x0F)
            return;
        result.masterTune = std::min(m[8] * 256 + m[9] * 16 + m[10], MaxMasterTune);
    } else if (ll == XgMasterVolumeAddress) {
        result.masterVolume = m[7];
    }
}

void bulkDump(std::span<const BYTE> m, IncomingStores& stores, IncomingSysEx& result) {
    if (m[3] != Cs1xModelId || m[6] != AddressCurrent)
        return;
    const BYTE mm = m[7];
    const BYTE ll = m[8];
    TPerformanceImage& buffer = stores.editBuffer;
    // A layer block starts at address low 00, as the transfer and the files take it; data
    // from another address would land at the wrong places.
    if (mm >= 1 && mm <= LayerCount && ll == LowCommon) {
        copyDump(buffer.layer(mm), m, LayerImageSize - 1);
        result.refreshCode = 3 + mm;
    } else if (mm == 0 && ll == LowCommon) {
        copyDump(buffer.Common, m, CommonImageSize - 1);
        result.refreshCode = 1;
    } else if (mm == 0 && ll == LowEffect) {
        copyDump(buffer.Effect, m, EffectImageSize - 1);
        result.refreshCode = 2;
    } else if (mm == 0 && ll == LowController) {
        copyDump(buffer.Controller, m, ControllerImageSize - 1);
        result.refreshCode = 3;
    }
}

} // namespace

bool isBulkDumpTrigger(WORD lastWParam, DWORD lastLParam) {
    return lastWParam == 0x084C && (lastLParam & 0xFF00FFFFu) == 0xF7000404u;
}

bool rememberBankSelect(BYTE& msb, BYTE& lsb, BYTE controller, BYTE value) {
    if (controller == BankMsbController) {
        msb = value;
        return true;
    }
    if (controller == BankLsbController) {
        lsb = value;
        return true;
    }
    return false;
}

ReceivedBank bankOfProgramChange(BYTE& msb, BYTE& lsb) {
    ReceivedBank bank = ReceivedBank::Unchanged;
    if (msb == PerformanceBankMsb) {
        if (lsb == PresetBankLsb)
            bank = ReceivedBank::Preset;
        else if (lsb == UserBankLsb)
            bank = ReceivedBank::User;
    }
    msb = NoBank;
    lsb = NoBank;
    return bank;
}

IncomingSysEx receiveSysEx(std::span<BYTE> m, IncomingStores stores) {
    IncomingSysEx result;
    // Universal real-time master volume F0 7F 7F 04 01 ll vv F7; the handling goes on.
    if (m.size() >= 7 && m[1] == 0x7F && m[2] == 0x7F && m[3] == 0x04 && m[4] == 0x01 &&
        isData(m[6]))
        result.masterVolume = m[6];
    if (m.size() < 9 || m[1] != YamahaId)
        return result;
    if (dataByte(stores.utility, UtilityDeviceNumber) != DeviceSettingAll &&
        (m[2] & 0x0F) != stores.deviceNumber)
        return result;
    switch (m[2] & 0xF0) {
    case ParameterChangeStatus:
        if (!isData(m[7]))
            return result;
        if (m[3] == Cs1xModelId && m[4] == AddressUtility && m[5] == 0x00)
            systemParameter(m, stores, result);
        else if (m[3] == Cs1xModelId && m[4] == AddressCurrent)
            performanceParameter(m, stores, result);
        else if (m[3] == XgModelId && m[4] == 0x00 && m[5] == 0x00)
            xgSystemParameter(m, result);
        break;
    case BulkDumpStatus:
        bulkDump(m, stores, result);
        break;
    default:
        break;
    }
    return result;
}

} // namespace cs1x
