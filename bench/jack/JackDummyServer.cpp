#include "JackDummyServer.h"

#include "platform/JackClientOpen.h"

#include <jack/jack.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

JackDummyServer::JackDummyServer(unsigned period, bool async, unsigned rate)
    : m_name("lorimbel-bench-" + std::to_string(getpid()) + "-" + std::to_string(period)),
      m_period(period), m_async(async), m_rate(rate) {
    if (!start(true) && !start(false))
        throw std::runtime_error("jackd -d dummy -p " + std::to_string(period) +
                                 " did not start (is jackd installed?)");
    setenv("JACK_DEFAULT_SERVER", m_name.c_str(), 1);
}

JackDummyServer::~JackDummyServer() {
    stop();
}

bool JackDummyServer::start(bool realTime) {
    const std::string period = std::to_string(m_period);
    const std::string rate = std::to_string(m_rate);
    std::vector<std::string> args{"jackd", realTime ? "--realtime" : "--no-realtime"};
    if (!m_async)
        args.push_back("--sync");
    for (const std::string& a : {std::string("-n"), m_name, std::string("-d"), std::string("dummy"),
                                 std::string("-r"), rate, std::string("-p"), period})
        args.push_back(a);
    m_pid = fork();
    if (m_pid < 0)
        return false;
    if (m_pid == 0) {
        // The server goes with the benchmark, however the benchmark ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp("jackd", argv.data());
        _exit(127);
    }
    setenv("JACK_DEFAULT_SERVER", m_name.c_str(), 1);
    for (int tries = 0; tries < 100; ++tries) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = 0;
            return false; // it ended: no real time here, or no jackd
        }
        if (jack_client_t* probe = platform::internal::openJackClient("bench-probe")) {
            jack_client_close(probe);
            m_realTime = realTime;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    stop();
    return false;
}

void JackDummyServer::stop() {
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    for (int tries = 0; tries < 100 && waitpid(m_pid, nullptr, WNOHANG) == 0; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (waitpid(m_pid, nullptr, WNOHANG) == 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    m_pid = 0;
}

} // namespace bench
