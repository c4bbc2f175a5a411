#pragma once
// The callback of both MIDI ports. Runs on the device threads: touches only the port's block and
// ring and posts window messages; no allocation, lock or system call besides posting.

#include "platform/Types.h"

extern "C" {

// Arguments as the MIDI services pass them: port handle, message number, instance data (the
// port's CallbackBlock), parameter 1, parameter 2. Safe from any thread.
void MIDIHANDLER(WORD handle, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                 DWORD_PTR param2) noexcept;

// Test seam: forgets the time of the last timing clock, as a freshly loaded library has it.
void KestrilResetClock() noexcept;
}
