#pragma once
// The memory shared between the program and its real-time callbacks: the block each MIDI port
// hands to MIDIHANDLER and the ring of received events. The program allocates and frees it all
// (AllocShared); the callbacks only read the block and write the ring.
//
// Ring rules: empty when Count is 0, full when Count equals Capacity. The callback alone writes
// at WritePos and increments Count; the reader alone reads at ReadPos and decrements Count.
// The callback publishes an item by incrementing Count after copying it (release); the reader
// copies an item only after seeing Count (acquire) and decrements Count only after copying it,
// so a slot is reused only when its item has been read.

#include "platform/Types.h"
#include "platform/mmsystem.h"

#include <atomic>

// Window message numbers posted by MIDIHANDLER.
constexpr UINT WM_MIDI_INPUT = MIM_DATA;       // events waiting in the ring
constexpr UINT WM_MIDI_OUTPUT_DONE = MOM_DONE; // an output buffer has been played
constexpr UINT WM_MIDI_OUTPUT_LOST = MOM_LOST; // the device is gone; long: messages lost
constexpr UINT WM_RING_OVERFLOW = 1024;        // the ring was full, an event was dropped
constexpr UINT WM_CLOCK_INTERVAL = 1025;       // time between two received timing clocks

struct EventItem {
    DWORD EventTime;      // ms since input was started
    DWORD ShortMessage;   // status, data 1, data 2 in bits 0-7, 8-15, 16-23; 0 for SysEx
    MIDIHDR* SysExHeader; // a returned SysEx input buffer; nullptr for a short message
};

struct EventRing {
    HGLOBAL RingHandle;
    HGLOBAL ItemsHandle;
    EventItem* FirstItem;
    EventItem* LimitItem; // FirstItem + Capacity
    EventItem* WritePos;  // callback only
    EventItem* ReadPos;   // reader only
    WORD RingError;
    WORD Capacity;
    std::atomic<WORD> Count;
};

struct CallbackBlock {
    HGLOBAL Handle;   // the block's own memory handle
    EventRing* Ring;  // nullptr for an output port
    HWND Window;      // the port's hidden window
    BYTE IgnoreShort; // non-zero: short input messages are not queued
};

// Size of the block as the ports allocate it.
constexpr std::size_t kCallbackBlockSize = 512;
static_assert(sizeof(CallbackBlock) <= kCallbackBlockSize);
