#pragma once
// A JACK server on the dummy driver (no sound card) that a benchmark starts for itself, under a
// name of its own, and stops when it goes. While it lives, JACK clients the process opens
// (JACK_DEFAULT_SERVER) reach it.

#include <string>

#include <sys/types.h>

namespace bench {

class JackDummyServer {
public:
    // Starts `jackd -d dummy -r rate -p period`, in real time when the system grants it, in
    // synchronous mode unless `async` (a client that is late delays the period instead of
    // losing its MIDI for it: JACK's own asynchronous mode drops or repeats a late client's
    // buffer). Throws std::runtime_error saying why when it does not come up.
    explicit JackDummyServer(unsigned period, bool async = false, unsigned rate = 48000);
    ~JackDummyServer();
    JackDummyServer(const JackDummyServer&) = delete;
    JackDummyServer& operator=(const JackDummyServer&) = delete;

    const std::string& name() const { return m_name; }
    bool realTime() const { return m_realTime; }

private:
    bool start(bool realTime);
    void stop();

    std::string m_name;
    unsigned m_period;
    bool m_async;
    unsigned m_rate;
    pid_t m_pid = 0;
    bool m_realTime = false;
};

} // namespace bench
