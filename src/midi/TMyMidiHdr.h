#pragma once
// One SysEx buffer with its header, both in shareable memory: a message being sent, or an
// input buffer the system fills.

#include "platform/mmsystem.h"

class TMyMidiHdr {
public:
    // Allocates header and data for `size` bytes (nothing for size 0); the header points at
    // the data and has the buffer length set. Throws EMemory-like platform::Error when the
    // memory is not there.
    explicit TMyMidiHdr(DWORD size);
    ~TMyMidiHdr();
    TMyMidiHdr(const TMyMidiHdr&) = delete;
    TMyMidiHdr& operator=(const TMyMidiHdr&) = delete;

    HGLOBAL HeaderHandle = 0;
    MIDIHDR* Header = nullptr;
    HGLOBAL DataHandle = 0;
    BYTE* Data = nullptr;
};
