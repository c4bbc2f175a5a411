#pragma once
// One line of smfdump's listing: track, tick, milliseconds, status, data in hex, and for meta
// events their type and, for text events, the text.

#include "smf/TTrackEvent.h"

#include <cstdint>
#include <string>

std::string eventLine(int track, const TTrackEvent& event, std::int32_t ms);
