#pragma once
// Options of the tools that the settings dialog edits: the bank compiler's (the mouse keyboard
// while listening, a new performance copied from the panel's), the player's (MIDI time code,
// the timer's accuracy) and the device numbers of a played file's set-up data.

namespace core {

struct ToolOptions {
    bool ShowMouseKeybWhenListen = true;
    bool LoadPFMfromCP = true;
    bool SendMTC = true;
    int TimerAccuracy = 3;
    bool ReplaceDevNum = false;
    bool operator==(const ToolOptions&) const = default;
};

} // namespace core
