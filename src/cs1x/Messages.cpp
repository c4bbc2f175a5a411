/*
 * Composes each message as a fixed-size array and returns it by value; nothing is sent and no
 * state is kept here. The SysEx builders differ mainly in where they put the address and how they
 * split a value into 7-bit data bytes.
 */
#include "cs1x/Messages.h"

#include "cs1x/ECs1xError.h"
#include "cs1x/SysExConstants.h"

#include <algorithm>

namespace cs1x {

std::array<BYTE, 8> dumpRequest(int item, int block, RequestPhase phase) {
    if (item < 0 || item > ItemUtility)
        throw ECs1xError("Unallowed parameter in call to Request Comm in module USysEx");
    std::array<BYTE, 8> m{SysExStart, YamahaId, DumpRequestStatus, Cs1xModelId, 0, 0, 0, SysExEnd};
    const auto b = static_cast<BYTE>(block);
    // The utility is one block, so block and phase play no part and the address is 50 00 00.
    if (item == ItemUtility) {
        m[4] = AddressUtility;
    } else if (phase == RequestPhase::Layers) {
        if (item == ItemCurrent) {
            m[4] = AddressCurrent;
            m[5] = b;
        } else {
            // A user layer is numbered in the high byte and its performance in the middle one:
            // layer 2 of performance 5 is 72 05 00. For the current performance the layer goes
            // into the middle byte instead: 60 02 00.
            m[4] = static_cast<BYTE>(AddressUser + b);
            m[5] = static_cast<BYTE>(item);
        }
    } else if (item == ItemCurrent) {
        m[4] = AddressCurrent;
        m[6] = b;
    } else {
        m[4] = AddressUser;
        m[5] = static_cast<BYTE>(item);
        m[6] = b;
    }
    return m;
}

std::array<BYTE, 9> parameterChange(BYTE high, BYTE mid, BYTE low, BYTE value) {
    return {SysExStart, YamahaId, ParameterChangeStatus, Cs1xModelId, high, mid, low,
            value,      SysExEnd};
}

std::array<BYTE, 10> parameterChange2(BYTE mid, BYTE low, BYTE value1, BYTE value2) {
    return {
        SysExStart, YamahaId, ParameterChangeStatus, Cs1xModelId, AddressCurrent, mid, low, value1,
        value2,     SysExEnd};
}

// For example 1000 becomes (7, 104), since 7 * 128 + 104 = 1000. The mask keeps the first part a
// valid data byte.
std::pair<BYTE, BYTE> splitTwoByteValue(int value) {
    return {static_cast<BYTE>((value / 128) & 0x7F), static_cast<BYTE>(value % 128)};
}

std::array<BYTE, 12> xgMasterTune(int tune) {
    const int t = std::clamp(tune, 0, 2047);
    // The tune travels as nibbles, highest first: 1024 (400h) gives 04 00 00 and 2047 (7FFh) gives
    // 07 0F 0F.
    return {SysExStart,
            YamahaId,
            ParameterChangeStatus,
            XgModelId,
            0x00,
            0x00,
            0x00,
            0x00,
            static_cast<BYTE>((t >> 8) & 0x0F),
            static_cast<BYTE>((t >> 4) & 0x0F),
            static_cast<BYTE>(t & 0x0F),
            SysExEnd};
}

std::array<BYTE, 8> xgMasterTuneRequest() {
    return {SysExStart, YamahaId, ParameterRequestStatus, XgModelId, 0x00, 0x00, 0x00, SysExEnd};
}

std::array<BYTE, 8> masterVolume(int volume) {
    return {SysExStart, 0x7F, 0x7F, 0x04, 0x01, 0x00, static_cast<BYTE>(std::clamp(volume, 0, 127)),
            SysExEnd};
}

std::array<std::array<BYTE, 9>, 2> utilityParameter06Pair() {
    return {parameterChange(AddressUtility, 0x00, UtilityParameter06, 0x01),
            parameterChange(AddressUtility, 0x00, UtilityParameter06, 0x03)};
}

std::array<BYTE, 9> sceneSwitches(BYTE bits) {
    return parameterChange(AddressUtility, 0x00, UtilityScenes, bits);
}

std::array<ShortMessage, 3> performanceBankSelect(PerformanceBank bank, BYTE program) {
    const BYTE lsb = bank == PerformanceBank::Preset ? 0x40 : 0x41;
    // The order matters: in MIDI a bank select takes effect only with the program change that
    // follows it.
    return {ShortMessage{0xB0, 0x00, 0x3F}, ShortMessage{0xB0, 0x20, lsb}, programChange(program)};
}

ShortMessage programChange(BYTE program) {
    return {0xC0, static_cast<BYTE>(program & 0x7F), 0x00};
}

} // namespace cs1x
