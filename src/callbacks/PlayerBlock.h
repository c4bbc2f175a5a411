#pragma once
// The memory shared between the MIDI file player and its timer callback: the player block, the
// play list entries and the window messages the callback posts. The player allocates and frees
// it all (AllocShared); the callback reads the entries and reads and writes the block.
//
// Both threads write fields of the block, so each field is an atomic and each change is a
// single store on either side. The player writes a request's fields first and then sets
// Pending; the callback reads Pending first and then the fields (sequentially consistent
// operations throughout: a handful per tick).

#include "callbacks/TrackEvent.h"
#include "platform/Types.h"
#include "platform/mmsystem.h"

#include <atomic>
#include <cstdint>
#include <new>

// Window messages posted by TIMERHANDLER to the block's Window.
constexpr UINT pmShortFailed = 1025; // the 21st short message in a row was refused
constexpr UINT pmLongFailed = 1026;  // the 21st SysEx message in a row was refused
constexpr UINT pmStopped = 1027;     // playing ended; the timer is killed
constexpr UINT pmShortSent = 1028;   // a short message was sent (long: the message)
constexpr UINT pmPosition = 1029;    // the played time passed into another tenth of a second
constexpr UINT pmTempo = 1030;       // a tempo change was applied (long: the scaled tempo)
constexpr UINT pmNotesOff = 1031;    // the sounding notes were silenced
constexpr UINT pmSysExSent = 1032;   // a SysEx is about to be sent (word: length, long: data)

// Timing-clock start states.
constexpr WORD csIdle = 0;
constexpr WORD csStartNow = 1;
constexpr WORD csStartAtQuarter = 2;
constexpr WORD csWaitingForQuarter = 3;

// One element of the play list: all events of all tracks in merged time order.
struct TPlayEntry {
    TTrackEvent* Event;
    MIDIHDR* Header;       // the event's prepared SysEx header; nullptr unless the status is 0xF0
    TPlayEntry* NextEntry; // nullptr in the last entry
};

struct PlayerBlock {
    std::atomic<HMIDIOUT> MidiOut{0};            // open output; 0: events pass as if sent
    std::atomic<TPlayEntry*> Current{nullptr};   // next entry to send; nullptr: end of the list
    std::atomic<std::int32_t> Elapsed{0};        // ms since StartTime, set on every tick
    std::atomic<std::int32_t> PosTicks{0};       // song position in ticks, set on every tick
    std::atomic<std::int32_t> StartTime{0};      // system time (ms) at which tick 0 lies
    std::atomic<std::int32_t> ClockOrigin{0};    // system time (ms) the played time counts from
    std::atomic<std::int32_t> Tempo{0};          // µs per quarter note, scaled by TempoFactor
    std::atomic<WORD> Division{0};               // ticks per quarter note
    HGLOBAL BlockHandle = 0;                     // the block's memory (its owner only)
    std::atomic<HWND> Window{0};                 // receives the posted messages
    std::atomic<BYTE> Playing{0};                // 1 while playing; the owner clears it to stop
    std::atomic<BYTE> NotifyEvents{0};           // 1: post pmShortSent for every short message
    std::atomic<double> TempoFactor{0};          // percent
    std::atomic<BYTE> Pending{0};                // 1: a seek, tempo change or clock start waits
    std::atomic<std::int32_t> NewTempo{0};       // unscaled tempo to apply; 0: none
    std::atomic<std::int32_t> SeekTicks{0};      // ticks to jump; 0: no seek
    std::atomic<std::int32_t> SeekMs{0};         // scaled ms the jump moves
    std::atomic<TPlayEntry*> SeekEntry{nullptr}; // entry to continue with after the jump
    std::atomic<WORD> ClockState{csIdle};
    // What StartTime leaves out below the millisecond: tick 0 lies at StartTime + StartRemainder
    // ms. The callback carries it over tempo changes, whose start time is whole milliseconds,
    // so that many changes do not add up their roundings; the owner sets it to 0 on a rewind.
    std::atomic<double> StartRemainder{0};
};

static_assert(std::atomic<double>::is_always_lock_free &&
                  std::atomic<TPlayEntry*>::is_always_lock_free &&
                  std::atomic<std::int32_t>::is_always_lock_free,
              "the timer callback may not take a lock");

// Bytes the owner allocates for a block.
constexpr std::size_t kPlayerBlockSize = sizeof(PlayerBlock);
