#pragma once
// What the output port hands to the MIDI file recorder while it records.

#include "platform/Types.h"

class MidiRecorder {
public:
    virtual ~MidiRecorder() = default;
    virtual bool IsRecording() const = 0;
    virtual void RecordShort(BYTE status, BYTE data1, BYTE data2) = 0;
    virtual void RecordSysEx(const BYTE* data, WORD length) = 0;
};
