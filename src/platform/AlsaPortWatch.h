#pragma once
// Internal: the ALSA sequencer's System Announce port watched on a thread of its own. Every
// port that starts, changes or exits, and every subscription that ends, is announced to the
// window thread (announcePortChange); nothing else is done on that thread. Clients that
// come and go without ports are not announced.

#include <alsa/asoundlib.h>

#include <thread>

namespace platform::internal {

class AlsaPortWatch {
public:
    // Opens a sequencer client of its own ("Lorimbel watch") subscribed to the announce
    // port; without a sequencer it watches nothing (watching() is false).
    AlsaPortWatch();
    ~AlsaPortWatch();
    AlsaPortWatch(const AlsaPortWatch&) = delete;
    AlsaPortWatch& operator=(const AlsaPortWatch&) = delete;

    bool watching() const noexcept { return m_thread.joinable(); }

private:
    void run() noexcept;
    void announce(const snd_seq_event_t& event) noexcept;

    snd_seq_t* m_seq = nullptr;
    int m_stopFd = -1;
    std::thread m_thread;
};

} // namespace platform::internal
