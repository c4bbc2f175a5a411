/*
 * Keeps an eventfd counter that signal() raises by one and wait() polls and then reads back to
 * zero, so several signals before one wait() merge into a single wake-up.
 */
#include "sim/WakeEvent.h"

#include "platform/Error.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace sim {

WakeEvent::WakeEvent() : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (m_fd < 0)
        throw platform::Error(std::string("eventfd: ") + std::strerror(errno));
}

WakeEvent::~WakeEvent() {
    ::close(m_fd);
}

void WakeEvent::signal() noexcept {
    const std::uint64_t one = 1;
    // A full counter (never reached in practice) still leaves the event readable.
    [[maybe_unused]] const ssize_t written = ::write(m_fd, &one, sizeof one);
}

bool WakeEvent::wait(int timeoutMs) noexcept {
    pollfd p{m_fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    // A time-out gives 0 and an interrupted poll -1, so false can come before the time has passed.
    if (ready <= 0)
        return false;
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = ::read(m_fd, &count, sizeof count);
    return true;
}

} // namespace sim
