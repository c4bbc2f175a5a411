#pragma once
// The names and shown values of the current performance's parameters, by their address, as
// the performance editor shows them: its page, the group and label of the control, and the
// value in the control's own display (signed offsets, note names, pan, list entries).

#include "platform/Types.h"

#include <array>
#include <optional>
#include <span>
#include <string>

namespace cs1x {
struct TConstantTables;
}

namespace monitor {

struct ParameterText {
    std::string Page;  // "Common", "Mixer", "Knobs", "Layer 1" .. "Layer 4"
    std::string Name;  // "Filter Cut Off", "Arpeggiator Type"
    std::string Value; // "+10", "C3", "L63", "Up"
};

// The parameter at current-performance address 60 mid low with the data bytes of its
// parameter change (one byte, or two for a two-address parameter, high 7 bits first).
// Nothing when the address holds no parameter of the editor. A variation parameter shows the
// name and value text the editor shows for `variationType` (MSB, LSB) with `tables`; without
// either it is named by its number.
std::optional<ParameterText>
DescribeParameter(BYTE mid, BYTE low, std::span<const BYTE> data,
                  const cs1x::TConstantTables* tables = nullptr,
                  const std::optional<std::array<BYTE, 2>>& variationType = std::nullopt);

} // namespace monitor
