#pragma once
// The control panel's hidden "Make pre123-Bank": a user bank that plays the voices of bank
// MSB 63 LSB 123..126 marked "*" in voice list 13, one performance per voice.

#include "cs1x/TPerformanceImage.h"

#include <string>
#include <vector>

namespace cs1x {

// For each line a (0..127) of `voiceList13` that contains "*", fills the next slot r of `bank`
// from slot 0 on: the default performance named "Dance" + (a + 1), its four layers playing
// voice (3Fh, 7Bh..7Eh, a) and switched on. Slots after the last filled one keep their
// contents. Returns the lines for the panel's monitor list ("Number" + r per slot); the caller
// then selects the user bank on the synthesizer.
std::vector<std::string> MakePre123Bank(const std::vector<std::string>& voiceList13, TBank& bank);

} // namespace cs1x
