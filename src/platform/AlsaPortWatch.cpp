#include "platform/AlsaPortWatch.h"

#include "platform/MidiBackend.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace platform::internal {

AlsaPortWatch::AlsaPortWatch() {
    if (snd_seq_open(&m_seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) {
        m_seq = nullptr;
        return;
    }
    snd_seq_set_client_name(m_seq, "Lorimbel watch");
    const int port = snd_seq_create_simple_port(m_seq, "announcements",
                                                SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                                SND_SEQ_PORT_TYPE_APPLICATION);
    m_stopFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (port < 0 || m_stopFd < 0 ||
        snd_seq_connect_from(m_seq, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0)
        return; // the destructor lets go of what was opened
    m_thread = std::thread([this] { run(); });
}

AlsaPortWatch::~AlsaPortWatch() {
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(m_stopFd, &one, sizeof one);
        m_thread.join();
    }
    if (m_stopFd >= 0)
        close(m_stopFd);
    if (m_seq)
        snd_seq_close(m_seq);
}

void AlsaPortWatch::run() noexcept {
    const int count = snd_seq_poll_descriptors_count(m_seq, POLLIN);
    if (count <= 0)
        return;
    std::vector<pollfd> fds(std::size_t(count) + 1);
    fds[0] = {m_stopFd, POLLIN, 0};
    snd_seq_poll_descriptors(m_seq, fds.data() + 1, unsigned(count), POLLIN);
    for (;;) {
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue; // a signal
        if (fds[0].revents & POLLIN)
            return;
        snd_seq_event_t* event = nullptr;
        int result = 0;
        while ((result = snd_seq_event_input(m_seq, &event)) >= 0 && event)
            announce(*event);
        // Announcements were lost (the input overran): something changed all the same.
        if (result == -ENOSPC)
            announcePortChange(PortsChanged);
    }
}

void AlsaPortWatch::announce(const snd_seq_event_t& event) noexcept {
    // Clients without ports are left out: the program's own look at the lists (RtMidi makes a
    // client for it) would otherwise announce itself, and the look that follows again.
    switch (event.type) {
    case SND_SEQ_EVENT_PORT_START:
    case SND_SEQ_EVENT_PORT_EXIT:
    case SND_SEQ_EVENT_PORT_CHANGE:
    case SND_SEQ_EVENT_PORT_UNSUBSCRIBED:
        announcePortChange(PortsChanged);
        break;
    default:
        break;
    }
}

} // namespace platform::internal
