#pragma once
// Controller chase: what is in force at a song position, from the song's events before it, so
// that a song played on from there sounds as it would have had it played from the start. For
// every channel the song used: bank select, program, controllers, pitch bend and channel
// pressure; and the last SysEx set-up message of each kind (parameter or address).

#include "callbacks/TrackEvent.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace smf {

class ControllerChase {
public:
    // Takes one event of the song, in time order (meta events are passed over).
    void Take(const TTrackEvent& event);
    // The messages that set up the state taken so far: the SysEx messages first, in the order
    // the song sent them last, then channel by channel bank select (MSB, LSB), program, the
    // controllers in number order, pitch bend (centre when none was sent) and channel
    // pressure (0 when none was sent). Each is the complete message, status byte first.
    std::vector<std::vector<std::uint8_t>> Messages() const;

private:
    struct Channel {
        bool used = false;
        std::array<int, 128> controllers; // -1: not sent
        int program = -1;
        int bend = -1; // 14-bit value
        int pressure = -1;
        Channel() { controllers.fill(-1); }
    };
    struct SysEx {
        std::uint64_t order = 0;
        std::vector<std::uint8_t> bytes;
    };

    std::array<Channel, 16> m_channels;
    std::map<std::string, SysEx> m_sysEx; // by what the message sets
    std::uint64_t m_order = 0;
};

} // namespace smf
