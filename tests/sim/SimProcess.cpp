/*
 * Runs cs1x-sim as a child process and gathers what it prints through one pipe. The pipe is read
 * only inside the waiting calls and output(), which add to a shared text that is searched for the
 * word "listening". Whichever call first sees the child end records its status, as a process can
 * be waited for only once.
 */
#include "SimProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

SimProcess::SimProcess(const std::vector<std::string>& args) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> all{CS1X_SIM_PROGRAM};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of all, so all must not change until the child is started.
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&m_pid, CS1X_SIM_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    m_output = pipeFds[0];
    // The destructor does not run when a constructor throws, so the pipe is closed here.
    if (rc != 0) {
        ::close(m_output);
        throw std::runtime_error("cs1x-sim could not be started");
    }
}

SimProcess::~SimProcess() {
    if (!m_exited) {
        ::kill(m_pid, SIGTERM);
        // The child gets three seconds to end after SIGTERM before it is killed.
        if (waitForExit(3000) < 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &m_status, 0);
        }
    }
    ::close(m_output);
}

void SimProcess::readAvailable(int timeoutMs) {
    pollfd p{m_output, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0)
        return;
    char buffer[512];
    const ssize_t n = ::read(m_output, buffer, sizeof buffer);
    if (n > 0)
        m_text.append(buffer, static_cast<std::size_t>(n));
}

bool SimProcess::waitUntilListening(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (m_text.find("listening") != std::string::npos)
            return true;
        if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
            m_exited = true;
            readAvailable(0);
            return false;
        }
        readAvailable(20);
    }
    return m_text.find("listening") != std::string::npos;
}

void SimProcess::signal(int number) {
    ::kill(m_pid, number);
}

int SimProcess::waitForExit(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_exited) {
        if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
            m_exited = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= end)
            return -1;
        // Reading while waiting keeps the child from blocking on a full pipe and never ending.
        readAvailable(10);
    }
    // A child ended by a signal gives 128 plus its number, as in a shell: SIGTERM, 15, gives 143.
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : 128 + WTERMSIG(m_status);
}

const std::string& SimProcess::output() {
    readAvailable(0);
    return m_text;
}

} // namespace testsupport
