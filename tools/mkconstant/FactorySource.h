#pragma once
// Writes the factory banks as a C++ source for the virtual synthesizer, so that it carries the
// same preset and user performances as the table file without reading any file at run time.

#include "cs1x/TPerformanceImage.h"

#include <string>

namespace mkconstant {

// Defines sim::PresetBankImages and sim::FactoryUserBankImages (declared in
// sim/FactoryBanks.h): 128 performance images of 319 bytes each.
void writeFactorySource(const std::string& fileName, const cs1x::TBank& presets,
                        const cs1x::TBank& factoryUser);

} // namespace mkconstant
