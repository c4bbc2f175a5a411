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

// Blocks until a message or event arrives or `ms` pass, then lets the message loop run once.
// With a manual clock, a wait that finds nothing to do within a short real grace period moves
// the clock on by `ms` instead. GUI thread only.
void waitForMessages(DWORD ms);

// Number of posted messages not yet delivered.
std::size_t pendingMessages() noexcept;

} // namespace platform
