#pragma once
// The program-wide variables: the synthesizer's device number and how it is found, the
// editors' sending rule, the performance the panel shows, the counter of edit-buffer
// replacements, the error-location codes of start-up; and the two MIDI ports, which the core
// owns (null while they do not exist). Everything in the program may read them; the core and
// the settings set them.

#include "cs1x/DeviceNumber.h"

#include <cstdint>

class TMidiOutput;
class TMidiInput;

// The one MIDI output port and the one MIDI input port.
extern TMidiOutput* MidiOutPort;
extern TMidiInput* MidiInPort;

// The synthesizer's device number put into every CS1x SysEx message (device 1 is 0).
using cs1x::DeviceNumber;
// When the synthesizer does not answer, try every device number.
extern bool AutoFindDevice;
// The editors send while a slider moves, not only when it stops.
extern bool SendWhileScrolling;
// The performance shown on the control panel, 0..127.
extern std::int16_t SelectedPerformance;
// Incremented each time the edit buffer is replaced.
extern std::uint16_t RefreshSerial;
// Where start-up and initialisation are, for the failure reports.
extern std::uint16_t StartupErrorCode;
extern std::int32_t InitErrorCode;
