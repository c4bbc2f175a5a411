// Fuzz target: TSMF.LoadSysExFile on any bytes. Every message found is a SysEx event that lies
// in the file; the track is written and read again with the same events.

#include "FuzzSupport.h"

#include "smf/TSMF.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryFile input(data, size);
    TSMF smf(0, 96);
    smf.LoadSysExFile(input.path());
    if (smf.TrackCount() != 1)
        std::abort();
    std::size_t total = 0;
    std::int32_t tick = 0;
    const std::uint8_t* searchFrom = data;
    for (const TTrackEvent* e = smf.GetTrack(0)->Head(); e; e = e->Next) {
        if (isEndOfTrack(*e))
            break;
        if (e->Status != 0xF0 || e->Time != ++tick || e->Length < 1 || e->DataPtr[0] != 0xF0)
            std::abort();
        // The messages are pieces of the file, in order and not overlapping.
        const std::size_t offset = static_cast<std::size_t>(searchFrom - data);
        const void* at = memmem(searchFrom, size - offset, e->DataPtr, e->Length);
        if (!at)
            std::abort();
        searchFrom = static_cast<const std::uint8_t*>(at) + e->Length;
        total += e->Length;
    }
    if (total > size)
        std::abort();
    checkRoundTrip(smf);
    return 0;
}
