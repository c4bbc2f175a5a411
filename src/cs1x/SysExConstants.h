#pragma once
// The fixed bytes of the CS1x's messages, the item numbers of transfers and the sizes of the
// blocks the program exchanges with the synthesizer.

#include "platform/Types.h"

#include <cstddef>

namespace cs1x {

constexpr BYTE SysExStart = 0xF0;
constexpr BYTE SysExEnd = 0xF7;
constexpr BYTE YamahaId = 0x43;
constexpr BYTE Cs1xModelId = 0x4B;
constexpr BYTE XgModelId = 0x4C;

// High nibble of byte 2 of a Yamaha message; the low nibble is the device number.
constexpr BYTE BulkDumpStatus = 0x00;
constexpr BYTE ParameterChangeStatus = 0x10;
constexpr BYTE DumpRequestStatus = 0x20;
constexpr BYTE ParameterRequestStatus = 0x30;

// Address high byte of the three memory areas.
constexpr BYTE AddressUtility = 0x50;
constexpr BYTE AddressCurrent = 0x60;
constexpr BYTE AddressUser = 0x70;

// Address low byte of the three blocks of a performance's common part.
constexpr BYTE LowCommon = 0x00;
constexpr BYTE LowEffect = 0x30;
constexpr BYTE LowController = 0x50;

// Item numbers of transfers and files: 0..127 the user performances.
constexpr int ItemCurrent = 128;
constexpr int ItemUtility = 129;
constexpr int ItemCount = 130;

constexpr int PerformanceCount = 128;
constexpr int LayerCount = 4;

// Data bytes carried by each block's bulk dump.
constexpr std::size_t CommonDataSize = 46;
constexpr std::size_t CurrentEffectDataSize = 23;
constexpr std::size_t UserEffectDataSize = 21;
constexpr std::size_t ControllerDataSize = 9;
constexpr std::size_t LayerDataSize = 41;
constexpr std::size_t UtilityDataSize = 24;

// Header bytes before the data (F0 43 0n 4B, count high and low, address high, mid, low) and
// the two after it (checksum, F7).
constexpr std::size_t BlockHeaderSize = 9;
constexpr std::size_t BlockFrameSize = 11;

// Whole block images: the bulk-dump message of each block.
constexpr std::size_t CommonImageSize = CommonDataSize + BlockFrameSize;         // 57
constexpr std::size_t EffectImageSize = CurrentEffectDataSize + BlockFrameSize;  // 34
constexpr std::size_t UserEffectImageSize = UserEffectDataSize + BlockFrameSize; // 32
constexpr std::size_t ControllerImageSize = ControllerDataSize + BlockFrameSize; // 20
constexpr std::size_t LayerImageSize = LayerDataSize + BlockFrameSize;           // 52
constexpr std::size_t UtilityImageSize = UtilityDataSize + BlockFrameSize;       // 35

// Interpreted data bytes of the common and layer blocks.
constexpr std::size_t NameLength = 8;
constexpr std::size_t CommonCategory = 8;
constexpr std::size_t LayerVoiceMsb = 0;
constexpr std::size_t LayerVoiceLsb = 1;
constexpr std::size_t LayerProgram = 2;
constexpr std::size_t LayerSwitch = 22;

// Utility data bytes the program and the synthesizer act on.
constexpr std::size_t UtilityReceiveChannel = 0x00;
constexpr std::size_t UtilityDeviceNumber = 0x04;
constexpr std::size_t UtilityParameter06 = 0x06;
constexpr std::size_t UtilityTransmitChannel = 0x0A;
constexpr std::size_t UtilityKnob1Controller = 0x0F;
constexpr std::size_t UtilityScenes = 0x17;

// Values of the synthesizer's own device-number setting beyond 0..15.
constexpr BYTE DeviceSettingAll = 16;
constexpr BYTE DeviceSettingOff = 17;

} // namespace cs1x
