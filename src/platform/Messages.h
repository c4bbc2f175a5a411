#pragma once
// Posted messages and hidden windows. A hidden window is a handler that runs on the GUI thread;
// any thread may post to it. Posting copies four words into a fixed-size queue and wakes the
// GUI thread: it never allocates or blocks, so real-time callbacks may post. Messages are
// delivered one at a time, in the order they were posted, when the GUI thread lets the message
// loop run.

#include "platform/Types.h"

#include <functional>

// Queues a message for the hidden window `window`. Safe from any thread, no allocation.
// False when the queue is full or the handle was never valid; a message for a window destroyed
// before delivery is dropped.
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

namespace platform {

// Posts like PostMessage, for a notification its window may see a few milliseconds later:
// while notifications keep coming, the GUI thread collects them on a short timer instead of
// being woken for each (with an event loop; without one they wake it like any post). The order
// among all posts is kept. For a real-time thread that reports what it did on every period.
bool postNotification(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

using MessageHandler = std::function<void(UINT message, WPARAM wParam, LPARAM lParam)>;

// A window that only receives posted messages. Create and destroy on the GUI thread.
class HiddenWindow {
public:
    explicit HiddenWindow(MessageHandler handler);
    ~HiddenWindow();
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;

    HWND handle() const noexcept { return m_handle; }

private:
    HWND m_handle;
};

// Lets the message loop run once: delivers every posted message waiting now and processes the
// GUI's pending events. GUI thread only.
void processMessagesOnce();
// How many waits of the two kinds above run now, one inside another (0 at the top of the
// event loop). Whatever such a wait's caller holds must not be freed meanwhile: closing the
// program waits for 0. GUI thread only.
int messageWaitDepth() noexcept;
// Counts the caller as such a wait for its lifetime, for a loop that lets the GUI's events run
// by itself (QCoreApplication::processEvents) without delivering the posted messages.
class ScopedMessageWait {
public:
    ScopedMessageWait() noexcept;
    ~ScopedMessageWait();
    ScopedMessageWait(const ScopedMessageWait&) = delete;
    ScopedMessageWait& operator=(const ScopedMessageWait&) = delete;
};
// Marks the caller as the top of the event loop for its lifetime, as the application's own loop
// is: a test that lets the loop run with waitForMessages instead of exec. Waits inside it count
// from 0 again.
class EventLoopTop {
public:
    EventLoopTop() noexcept;
    ~EventLoopTop();
    EventLoopTop(const EventLoopTop&) = delete;
    EventLoopTop& operator=(const EventLoopTop&) = delete;

private:
    int m_depth;
};

// Blocks until a message or event arrives or `ms` pass, then lets the message loop run once.
// With a manual clock, a wait that finds nothing to do within a short real grace period moves
// the clock on by `ms` instead. GUI thread only.
void waitForMessages(DWORD ms);

// Number of posted messages not yet delivered.
std::size_t pendingMessages() noexcept;

} // namespace platform
