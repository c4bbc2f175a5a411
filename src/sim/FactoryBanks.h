#pragma once
// The synthesizer's factory data, made at build time from the same text tables as the program's
// table file: the preset performances and the user bank as shipped. Each entry is a performance
// image as the program holds it (seven block images end to end, 319 bytes).

#include "platform/Types.h"

#include <array>

namespace sim {

extern const std::array<std::array<BYTE, 319>, 128> PresetBankImages;
extern const std::array<std::array<BYTE, 319>, 128> FactoryUserBankImages;

} // namespace sim
