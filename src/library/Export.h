#pragma once
// Performances of the library written to a file as the program writes its SysEx files (.syx
// raw SysEx, .mid a Standard MIDI File): the first in user slot 1, the next in slot 2, ...

#include "library/Library.h"

#include <span>
#include <string>

namespace library {

// At most one bank.
constexpr std::size_t ExportLimit = cs1x::PerformanceCount;

// Writes `performances` (at most ExportLimit) to `path` in the form its name gives. Throws
// what the SysEx files throw when the file cannot be written, and platform::Error for none or
// too many performances.
void ExportPerformances(std::span<const PerformanceData> performances, const std::string& path);

} // namespace library
