#pragma once
// The playback timer callback. Runs on the multimedia timer's thread: touches only the player
// block, the play list and the events it points to, and its own data; calls only the MIDI
// output, the clock, message posting and timeKillEvent. No allocation, lock or logging.

#include "callbacks/PlayerBlock.h"
#include "platform/MidiDue.h"
#include "platform/Types.h"

extern "C" {

// Arguments as the multimedia timer passes them: timer id, message, user data (the
// PlayerBlock), two unused values. One tick of playback.
void TIMERHANDLER(UINT id, UINT message, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2) noexcept;

// The MIDI output and timer services the callback calls. Tests put an output of their own in
// place of the system's; nullptr: the system's services again. Not while a tick runs. Every
// message carries its due time: an event of the file its moment by the tempo map (scheduled),
// what the callback sends to silence the output the moment it sends it (live).
struct KestrilTimerServices {
    MMRESULT (*shortMessage)(HMIDIOUT handle, DWORD message, const platform::MidiDue& due);
    MMRESULT (*longMessage)
    (HMIDIOUT handle, MIDIHDR* header, UINT size, const platform::MidiDue& due);
    MMRESULT (*killEvent)(UINT id);
};
void KestrilUseTimerServices(const KestrilTimerServices* services) noexcept;

// Clears the note table, the failure counters, the flags and the clock state, as a freshly
// loaded library has them (for tests).
void KestrilResetTimer() noexcept;
}
