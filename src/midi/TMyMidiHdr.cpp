/*
 * Pairs a MIDIHDR with its data buffer in two separate shared blocks that live and die together.
 */
#include "midi/TMyMidiHdr.h"

#include "midi/SharedMemory.h"
#include "platform/Error.h"

TMyMidiHdr::TMyMidiHdr(DWORD size) {
    if (size == 0)
        return;
    Header = static_cast<MIDIHDR*>(AllocShared(sizeof(MIDIHDR), HeaderHandle));
    Data = static_cast<BYTE*>(AllocShared(size, DataHandle));
    if (!Header || !Data) {
        // The destructor does not run when a constructor throws, so both blocks are freed here.
        FreeShared(HeaderHandle);
        FreeShared(DataHandle);
        throw platform::Error("Out of memory for a MIDI buffer");
    }
    Header->lpData = reinterpret_cast<char*>(Data);
    Header->dwBufferLength = size;
}

TMyMidiHdr::~TMyMidiHdr() {
    FreeShared(HeaderHandle);
    FreeShared(DataHandle);
}
