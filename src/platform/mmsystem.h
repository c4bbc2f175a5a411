#pragma once
// The MIDI device services: numbered output and input devices with capabilities, open and
// close, short messages, prepared headers for SysEx, input buffers, and a function callback
// that reports every event from a thread that is not the GUI thread. Results, error numbers
// and callback message numbers are those the ports of the program act on.

#include "platform/MidiDue.h"
#include "platform/Types.h"

// Results.
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_BADERRNUM = 9;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MIDIERR_UNPREPARED = 64;
constexpr MMRESULT MIDIERR_STILLPLAYING = 65;
constexpr MMRESULT MIDIERR_NOMAP = 66;
constexpr MMRESULT MIDIERR_NOTREADY = 67;
constexpr MMRESULT MIDIERR_NODEVICE = 68;
constexpr MMRESULT MIDIERR_INVALIDSETUP = 69;

// Callback message numbers.
constexpr UINT MIM_OPEN = 961;
constexpr UINT MIM_CLOSE = 962;
constexpr UINT MIM_DATA = 963;
constexpr UINT MIM_LONGDATA = 964;
constexpr UINT MIM_ERROR = 965;
constexpr UINT MIM_LONGERROR = 966;
constexpr UINT MOM_OPEN = 967;
constexpr UINT MOM_CLOSE = 968;
constexpr UINT MOM_DONE = 969;
// Ours: an output device that is gone lost messages that were queued for it; param1 says how
// many.
constexpr UINT MOM_LOST = 975;
// Ours: MIDI ports came or went, or the MIDI system went away (MidiBackend.h, watchMidiPorts).
constexpr UINT MM_PORTS_CHANGED = 976;

// Open flag: the callback argument is a function.
constexpr DWORD CALLBACK_FUNCTION = 0x30000;
// Device number of the output mapper.
constexpr UINT MIDI_MAPPER = 0xFFFFFFFFu;

constexpr UINT MAXPNAMELEN = 32;
constexpr UINT MAXERRORLENGTH = 128;

using HMIDIOUT = WORD;
using HMIDIIN = WORD;

// The function called for every event of an open device. `instance` is the value given at open.
// Called from a device or worker thread, never from the GUI thread.
using MidiCallback = void (*)(WORD handle, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                              DWORD_PTR param2);

// Header of a SysEx buffer.
struct MIDIHDR {
    char* lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    MIDIHDR* lpNext;
    DWORD_PTR reserved;
};
constexpr DWORD MHDR_DONE = 1;
constexpr DWORD MHDR_PREPARED = 2;
constexpr DWORD MHDR_INQUEUE = 4;

struct MIDIOUTCAPS {
    WORD wMid;
    WORD wPid;
    WORD vDriverVersion;
    char szPname[MAXPNAMELEN];
    WORD wTechnology;
    WORD wVoices;
    WORD wNotes;
    WORD wChannelMask;
    DWORD dwSupport;
};
constexpr WORD MOD_MIDIPORT = 1;

struct MIDIINCAPS {
    WORD wMid;
    WORD wPid;
    WORD vDriverVersion;
    char szPname[MAXPNAMELEN];
};

UINT midiOutGetNumDevs() noexcept;
MMRESULT midiOutGetDevCaps(UINT deviceId, MIDIOUTCAPS* caps, UINT size) noexcept;
MMRESULT midiOutOpen(HMIDIOUT* handle, UINT deviceId, MidiCallback callback, DWORD_PTR instance,
                     DWORD flags) noexcept;
MMRESULT midiOutClose(HMIDIOUT handle) noexcept;
MMRESULT midiOutReset(HMIDIOUT handle) noexcept;
MMRESULT midiOutShortMsg(HMIDIOUT handle, DWORD message) noexcept;
MMRESULT midiOutPrepareHeader(HMIDIOUT handle, MIDIHDR* header, UINT size) noexcept;
MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, MIDIHDR* header, UINT size) noexcept;
MMRESULT midiOutLongMsg(HMIDIOUT handle, MIDIHDR* header, UINT size) noexcept;
MMRESULT midiOutGetErrorText(MMRESULT error, char* text, UINT size) noexcept;

UINT midiInGetNumDevs() noexcept;
MMRESULT midiInGetDevCaps(UINT deviceId, MIDIINCAPS* caps, UINT size) noexcept;
MMRESULT midiInOpen(HMIDIIN* handle, UINT deviceId, MidiCallback callback, DWORD_PTR instance,
                    DWORD flags) noexcept;
MMRESULT midiInClose(HMIDIIN handle) noexcept;
MMRESULT midiInGetID(HMIDIIN handle, UINT* deviceId) noexcept;
MMRESULT midiInPrepareHeader(HMIDIIN handle, MIDIHDR* header, UINT size) noexcept;
MMRESULT midiInUnprepareHeader(HMIDIIN handle, MIDIHDR* header, UINT size) noexcept;
MMRESULT midiInAddBuffer(HMIDIIN handle, MIDIHDR* header, UINT size) noexcept;
MMRESULT midiInStart(HMIDIIN handle) noexcept;
MMRESULT midiInStop(HMIDIIN handle) noexcept;
MMRESULT midiInReset(HMIDIIN handle) noexcept;
MMRESULT midiInGetErrorText(MMRESULT error, char* text, UINT size) noexcept;

namespace platform {

// Number of bytes of a MIDI message that begins with `status` (0 for SysEx and data bytes).
unsigned shortMessageLength(BYTE status) noexcept;

// midiOutShortMsg and midiOutLongMsg for a message that carries its due time (midiOutShortMsg
// and midiOutLongMsg send live messages, due now). Safe from any thread.
MMRESULT outputShortAt(HMIDIOUT handle, DWORD message, const MidiDue& due) noexcept;
MMRESULT outputLongAt(HMIDIOUT handle, MIDIHDR* header, UINT size, const MidiDue& due) noexcept;

// True when the output device has sent everything it was given (short messages and SysEx
// buffers) and the wire has carried the last byte; also for a handle that is not open.
bool outputPlayedAll(HMIDIOUT handle) noexcept;

// Bytes per second the open output device's wire carries; 0 for a device that takes messages
// as fast as they come, and for a handle that is not open.
unsigned outputWireBytesPerSecond(HMIDIOUT handle) noexcept;

// False once the open device's far end is gone (its port, or the MIDI system); true for a
// device that cannot tell. False for a handle that is not open. GUI thread.
bool outputConnected(HMIDIOUT handle) noexcept;
bool inputConnected(HMIDIIN handle) noexcept;

// Test seam: the next open of any device fails with `error` (0: no failure). GUI thread.
void failNextOpen(MMRESULT error) noexcept;

} // namespace platform
