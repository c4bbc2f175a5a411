#pragma once
// The program's device number of the synthesizer, 0..15 (shown as 1..16): the low nibble of
// byte 2 of every CS1x message the program builds or sends. Set from the settings file, the
// settings dialog and the device search. GUI thread.

#include "platform/Types.h"

namespace cs1x {

extern BYTE DeviceNumber;

} // namespace cs1x
