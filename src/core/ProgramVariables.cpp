#include "core/ProgramVariables.h"

TMidiOutput* MidiOutPort = nullptr;
TMidiInput* MidiInPort = nullptr;

bool AutoFindDevice = true;
bool SendWhileScrolling = true;
std::int16_t SelectedPerformance = 0;
std::uint16_t RefreshSerial = 0;
std::uint16_t StartupErrorCode = 0;
std::int32_t InitErrorCode = 0;
