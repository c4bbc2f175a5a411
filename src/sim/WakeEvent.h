#pragma once
// A wake-up call between threads over a Linux eventfd: signal() never blocks, locks or
// allocates (one write system call), so a real-time thread may use it; wait() sleeps until a
// signal or a time-out.

namespace sim {

class WakeEvent {
public:
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    // Safe from any thread.
    void signal() noexcept;
    // Sleeps until signalled or `timeoutMs` passed (negative: no time-out) and clears the
    // signal. True when signalled.
    bool wait(int timeoutMs) noexcept;

private:
    int m_fd = -1;
};

} // namespace sim
