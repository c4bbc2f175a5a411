#include "smf/ControllerChase.h"

#include <algorithm>

namespace smf {
namespace {

// Controllers that make no sense alone out of their sequence: data entry and the parameter
// numbers it goes with, and the channel mode messages.
bool chased(int controller) {
    if (controller == 0 || controller == 32) // bank select goes first, on its own
        return false;
    if (controller == 6 || controller == 38 || (controller >= 96 && controller <= 101))
        return false;
    return controller < 120;
}

// What a SysEx message sets, so that a later message that sets the same replaces it: a Yamaha
// parameter change or bulk dump by model and address (whatever the device number), a
// universal message by its sub-IDs, any other by all its bytes.
std::string sysExKey(const std::uint8_t* data, std::uint32_t length) {
    if (length >= 7 && data[1] == 0x43 && ((data[2] & 0xF0) == 0x10 || (data[2] & 0xF0) == 0x00)) {
        const bool dump = (data[2] & 0xF0) == 0x00;
        // A dump's address lies behind its two byte-count bytes.
        const std::uint32_t at = dump ? 6 : 4;
        if (length >= at + 3)
            return std::string{char(0x43),     char(data[2] & 0xF0), char(data[3]),
                               char(data[at]), char(data[at + 1]),   char(data[at + 2])};
    }
    if (length >= 5 && (data[1] == 0x7E || data[1] == 0x7F))
        return std::string{char(data[1]), char(data[3]), char(data[4])};
    return std::string(reinterpret_cast<const char*>(data), length);
}

} // namespace

void ControllerChase::Take(const TTrackEvent& event) {
    const std::uint8_t status = event.Status;
    if (status >= 0x80 && status <= 0xEF) {
        Channel& c = m_channels[status & 0x0F];
        c.used = true;
        switch (status & 0xF0) {
        case 0xB0:
            c.controllers[event.Data1 & 0x7F] = event.Data2 & 0x7F;
            break;
        case 0xC0:
            c.program = event.Data1 & 0x7F;
            break;
        case 0xD0:
            c.pressure = event.Data1 & 0x7F;
            break;
        case 0xE0:
            c.bend = (event.Data1 & 0x7F) | (event.Data2 & 0x7F) << 7;
            break;
        default:
            break;
        }
        return;
    }
    // Only complete SysEx messages: a continuation (F7) is no set-up of its own.
    if (status == 0xF0 && event.DataPtr && event.Length >= 2) {
        SysEx& entry = m_sysEx[sysExKey(event.DataPtr, event.Length)];
        entry.order = ++m_order;
        entry.bytes.assign(event.DataPtr, event.DataPtr + event.Length);
    }
}

std::vector<std::vector<std::uint8_t>> ControllerChase::Messages() const {
    std::vector<std::vector<std::uint8_t>> out;
    std::vector<const SysEx*> sysEx;
    for (const auto& [key, entry] : m_sysEx)
        sysEx.push_back(&entry);
    std::sort(sysEx.begin(), sysEx.end(),
              [](const SysEx* a, const SysEx* b) { return a->order < b->order; });
    for (const SysEx* entry : sysEx)
        out.push_back(entry->bytes);
    for (std::size_t n = 0; n < m_channels.size(); ++n) {
        const Channel& c = m_channels[n];
        if (!c.used)
            continue;
        const auto ch = std::uint8_t(n);
        auto control = [&](int controller, int value) {
            out.push_back({std::uint8_t(0xB0 | ch), std::uint8_t(controller), std::uint8_t(value)});
        };
        if (c.controllers[0] >= 0)
            control(0, c.controllers[0]);
        if (c.controllers[32] >= 0)
            control(32, c.controllers[32]);
        if (c.program >= 0)
            out.push_back({std::uint8_t(0xC0 | ch), std::uint8_t(c.program)});
        for (int controller = 1; controller < 128; ++controller)
            if (chased(controller) && c.controllers[std::size_t(controller)] >= 0)
                control(controller, c.controllers[std::size_t(controller)]);
        const int bend = c.bend >= 0 ? c.bend : 8192;
        out.push_back(
            {std::uint8_t(0xE0 | ch), std::uint8_t(bend & 0x7F), std::uint8_t(bend >> 7)});
        out.push_back({std::uint8_t(0xD0 | ch), std::uint8_t(std::max(c.pressure, 0))});
    }
    return out;
}

} // namespace smf
