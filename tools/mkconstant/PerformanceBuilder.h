#pragma once
// A performance as the table maker builds it from a name, a category and the voices its
// layers play: the program's default images with these filled in.

#include "cs1x/TPerformanceImage.h"

#include <array>
#include <optional>
#include <string>

namespace mkconstant {

struct LayerVoice {
    BYTE msb = 0;
    BYTE lsb = 0;
    BYTE program = 0;
};

// The performance numbered `number` (0..127) in the user-performance form: headers and checksums
// complete (address 70 + layer, number), name padded with blanks to 8 characters. A layer with
// a voice plays it and is switched on; a layer without one keeps the default voice, switched
// off.
cs1x::TPerformanceImage buildPerformance(int number, const std::string& name, int category,
                                         const std::array<std::optional<LayerVoice>, 4>& voices);

} // namespace mkconstant
