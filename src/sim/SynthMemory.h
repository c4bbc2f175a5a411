#pragma once
// What the virtual CS1x remembers: its user bank, its edit buffer (the current performance),
// its utility settings, master tune and volume, and which performance is selected. Only data
// bytes are held; messages are built from them when they are sent.

#include "sim/SimOptions.h"

#include "platform/Types.h"

#include <array>
#include <span>

namespace sim {

struct PerformanceData {
    std::array<BYTE, 46> common{};
    // 23 bytes in the edit buffer; user performances use the first 21.
    std::array<BYTE, 23> effect{};
    std::array<BYTE, 9> controller{};
    std::array<std::array<BYTE, 41>, 4> layers{};

    // The data bytes of a performance image as the program holds it (319 bytes).
    static PerformanceData fromImage(std::span<const BYTE, 319> image);
    bool operator==(const PerformanceData&) const = default;
};

enum class PerformanceBankKind { Preset, User };

struct SynthMemory {
    std::array<PerformanceData, 128> user{};
    PerformanceData edit{};
    std::array<BYTE, 24> utility{};
    int masterTune = 1024; // 0..2047, 1024 = no detune
    BYTE masterVolume = 127;
    PerformanceBankKind selectedBank = PerformanceBankKind::User;
    int selectedProgram = 0;
    // Where the six knobs stand, as last moved by their controllers (utility data 0F..14).
    std::array<BYTE, 6> knobs{};

    // As the synthesizer leaves the factory: the factory user bank, user performance 1 in the
    // edit buffer, the default utility settings.
    static SynthMemory factory();

    // The data bytes of a block (user effect blocks: 21 bytes); an empty span for a block that
    // does not exist.
    std::span<BYTE> block(BlockRef ref);
    std::span<const BYTE> block(BlockRef ref) const;

    bool operator==(const SynthMemory&) const = default;
};

// The data bytes of preset performance p as they stand in the synthesizer's ROM.
const PerformanceData& presetPerformance(int p);

} // namespace sim
