#pragma once
// The multimedia timer: one-shot and periodic callbacks of a few milliseconds, each timer on a
// thread of its own that wakes at absolute deadlines of the monotonic clock, so that periods
// do not drift with the time the callback takes. The deadlines lie on whole milliseconds of the
// clock timeGetTime reads, so a callback finds that clock advanced just before it runs. The
// threads run with the smallest timer slack and at real-time priority when the system grants it
// (normal priority otherwise).

#include "platform/Types.h"

// Results.
constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT TIMERR_NOCANDO = 97;
constexpr MMRESULT TIMERR_STRUCT = 129;

// Event kinds of timeSetEvent.
constexpr UINT TIME_ONESHOT = 0;
constexpr UINT TIME_PERIODIC = 1;

// Called on the timer's own thread with the id timeSetEvent returned, message 0, the user data
// and two unused values.
using TimerCallback = void (*)(UINT id, UINT message, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2);

struct TIMECAPS {
    UINT wPeriodMin; // shortest period in ms
    UINT wPeriodMax; // longest period in ms
};

// The periods (ms) the timer supports. TIMERR_STRUCT when `size` is too small.
MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size) noexcept;

// Starts a timer that calls `callback` after `delay` ms (on the first whole millisecond of the
// clock from then on), and then every `delay` ms when `flags` is TIME_PERIODIC. `resolution` is
// accepted for compatibility: the deadlines are always those of the period. Returns the timer
// id (non-zero, fits 16 bits), or 0 when the delay is outside the supported periods or no timer
// can be started. Not from inside a timer callback.
UINT timeSetEvent(UINT delay, UINT resolution, TimerCallback callback, DWORD_PTR user,
                  UINT flags) noexcept;

// Stops a timer. From another thread: returns once the callback is no longer running and will
// not be called again. From inside the timer's own callback: the callback is not called again
// after it returns (the thread ends by itself). TIMERR_NOCANDO for an id that is not running.
MMRESULT timeKillEvent(UINT id) noexcept;

namespace platform {

// The period (ms) of the timer whose callback runs on the calling thread; 0 on any other
// thread. What a callback sends it hands on at most one period after its moment.
UINT currentTimerPeriodMs() noexcept;

// Number of timers whose threads are still running (for tests: a timer that killed itself is
// gone once this falls).
int runningTimers() noexcept;

} // namespace platform
