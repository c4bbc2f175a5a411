#pragma once
// Test helper: the cs1x-sim program run as a child process.

#include "support/JackTestSupport.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

using testing_support::jackUnavailableReason;

class SimProcess {
public:
    // Starts cs1x-sim with `args`; its output is collected.
    explicit SimProcess(const std::vector<std::string>& args);
    // Ends it with SIGTERM (SIGKILL if it does not end in time) and reaps it.
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Waits until the program says it listens, or ended, or `timeoutMs` passed.
    bool waitUntilListening(int timeoutMs);
    // Sends a signal to the program.
    void signal(int number);
    // Waits for the program to end; its exit status, or -1 when it did not end in time.
    int waitForExit(int timeoutMs);
    // What it printed so far (stdout and stderr).
    const std::string& output();

private:
    void readAvailable(int timeoutMs);

    pid_t m_pid = -1;
    int m_output = -1;
    bool m_exited = false;
    int m_status = 0;
    std::string m_text;
};

} // namespace testsupport
