#pragma once
// The messages of one controller chase as play-list entries that lead into the entry a seek
// continues with, so the playback timer sends them first, in the tick that takes the seek.
// They stay in place, unchanged, while the timer or the output device may read them.

#include "callbacks/PlayerBlock.h"

#include <cstdint>
#include <vector>

struct ChaseList {
    std::vector<std::vector<std::uint8_t>> Messages;
    std::vector<TTrackEvent> Events;
    std::vector<TPlayEntry> Entries;
    std::vector<MIDIHDR> Headers; // one per SysEx message
    // True while the output device still holds one of the SysEx messages.
    bool InUse() const noexcept;
};
