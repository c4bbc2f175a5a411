#pragma once
// One received message, owned by whoever took it out of the input port.

#include "platform/Types.h"

#include <memory>

class TMidiEvent {
public:
    BYTE Status = 0;      // F0h for SysEx
    BYTE Data1 = 0;
    BYTE Data2 = 0;
    DWORD EventTime = 0;  // ms since input was started
    WORD SysExLength = 0; // 0 for a short message
    std::unique_ptr<BYTE[]> SysExData; // the SysEx bytes (from F0h on), or empty
};
