// Fuzz target: TSMF.LoadFromFile on any bytes. A file that loads is walked, converted, written
// and read again with the same events; one that does not fails with a status text.

#include "FuzzSupport.h"

#include "smf/ESMF.h"
#include "smf/TSMF.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryFile input(data, size);
    TSMF smf;
    try {
        smf.LoadFromFile(input.path());
    } catch (const ESMF& failure) {
        if (!failure.code() || smf.TrackCount() != 0)
            std::abort(); // a read fails only with a status text, and holds nothing then
        return 0;
    }
    checkRoundTrip(smf);
    exerciseConversions(smf);
    return 0;
}
