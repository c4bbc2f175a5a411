#pragma once
// Every message the program sends to the CS1x besides bulk dumps. Yamaha messages are built
// with device nibble 0: the output port's PutDeviceLong puts the device number in. Channel
// messages are built on channel 0: PutChannelShort puts the synthesizer's receive channel in.

#include "platform/Types.h"

#include <array>
#include <utility>

namespace cs1x {

// Which blocks of a performance a dump request addresses: the three common blocks (block =
// 00, 30h or 50h) or the layers (block = layer 1..4).
enum class RequestPhase { CommonBlocks, Layers };

// F0 43 2n 4B hh mm ll F7 for one block of `item` (0..127 user performances, 128 the current
// performance, 129 the utility). Throws ECs1xError "Unallowed parameter in call to Request Comm
// in module USysEx" for an item above 129.
std::array<BYTE, 8> dumpRequest(int item, int block, RequestPhase phase);

// F0 43 1n 4B hh mm ll dd F7.
std::array<BYTE, 9> parameterChange(BYTE high, BYTE mid, BYTE low, BYTE value);
// F0 43 1n 4B 60 mm ll d1 d2 F7: a current-performance parameter over two addresses.
std::array<BYTE, 10> parameterChange2(BYTE mid, BYTE low, BYTE value1, BYTE value2);
// A number that spans two addresses: (value div 128, value mod 128).
std::pair<BYTE, BYTE> splitTwoByteValue(int value);

// XG master tune F0 43 1n 4C 00 00 00 00 t1 t2 t3 F7; tune 0..2047 (1024 = no detune) as
// three nibbles, clamped to that range.
std::array<BYTE, 12> xgMasterTune(int tune);
// XG parameter request of the master tune: F0 43 3n 4C 00 00 00 F7.
std::array<BYTE, 8> xgMasterTuneRequest();
// Universal master volume F0 7F 7F 04 01 00 vv F7 (sent unchanged, volume clamped to 0..127).
std::array<BYTE, 8> masterVolume(int volume);
// Utility parameter 06 as the program sends it after going online and after a panel dump:
// first with value 01, then with 03.
std::array<std::array<BYTE, 9>, 2> utilityParameter06Pair();
// The scene switches: utility parameter 17h with the scene bits.
std::array<BYTE, 9> sceneSwitches(BYTE bits);

// A three-byte channel message on channel 0.
struct ShortMessage {
    BYTE status = 0;
    BYTE data1 = 0;
    BYTE data2 = 0;
    bool operator==(const ShortMessage&) const = default;
};

enum class PerformanceBank { Preset, User };

// Bank select of the preset (LSB 40h) or user (41h) performances, MSB 3Fh, then the program
// change to `program`.
std::array<ShortMessage, 3> performanceBankSelect(PerformanceBank bank, BYTE program);
// Program change on channel 0.
ShortMessage programChange(BYTE program);

} // namespace cs1x
