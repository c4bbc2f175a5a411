#pragma once
// The program's library opens in the background: tests wait for it to be open (or off).

#include "shell/ProgramLibrary.h"
#include "support/MidiTestSupport.h"

namespace testing_support {

// Lets the event loop run until the library has finished opening.
inline bool waitForLibrary(shell::ProgramLibrary& library, int ms = 20000) {
    return pumpUntil([&library] { return library.Ready(); }, ms);
}

} // namespace testing_support
