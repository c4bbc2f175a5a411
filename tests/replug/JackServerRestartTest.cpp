// The JACK server killed under the running program and started again: the program notices
// (its client is shut down), shows itself disconnected, looks for a server at a gentle rate,
// and once the server and the synthesizer are back it reconnects; no crash, no hang, and the
// settings written at the end still name the synthesizer's ports. The server is this test's
// own (a fixture of its own starts it), so killing it disturbs no other test.

#include "ReplugFixture.h"

#include "shell/TextFilters.h"

#include <cstdlib>
#include <fstream>

#include <signal.h>

namespace replug_test {
namespace {

class JackServerRestartTest : public ReplugJackTest {
protected:
    void SetUp() override {
        ReplugJackTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_start = std::getenv("LORIMBEL_JACKD_START") ? std::getenv("LORIMBEL_JACKD_START") : "";
        if (m_start.empty())
            GTEST_SKIP() << "the server is not this test's own (LORIMBEL_JACKD_START unset)";
    }

    static pid_t serverPid() {
        std::ifstream in(std::getenv("LORIMBEL_JACKD_PIDFILE"));
        pid_t pid = 0;
        in >> pid;
        return pid;
    }

    // Kills the server with `signal`, letting the program's messages through meanwhile.
    static void killServer(int signal) {
        const pid_t pid = serverPid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, signal), 0);
        EXPECT_TRUE(pumpUntil([pid] { return ::kill(pid, 0) != 0; }, kGuardMs));
    }

    // Starts the server again under its name, through the fixture's own script.
    void startServer() {
        const std::string command = m_start + " '" + std::getenv("LORIMBEL_JACKD_PIDFILE") + "' '" +
                                    std::getenv("JACK_DEFAULT_SERVER") + "' >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ASSERT_GT(serverPid(), 0) << "the server did not start again";
    }

    std::string m_start;
};

TEST_F(JackServerRestartTest, KilledAndStartedAgainTheProgramReconnectsAndKeepsItsSettings) {
    for (int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal == SIGTERM ? "server stopped" : "server killed");
        if (!m_sim)
            startOnline(false);
        if (HasFatalFailure())
            return;
        core().Editor().SetCommon(0x16, BYTE(signal));
        killServer(signal);
        waitDisconnected();
        EXPECT_NE(Form1->BOnLine->toolTip().toStdString().find("JACK server"), std::string::npos)
            << Form1->BOnLine->toolTip().toStdString();
        // The synthesizer's client went with the server.
        killSim();
        startServer();
        if (HasFatalFailure())
            return;
        startSim();
        ASSERT_FALSE(HasFatalFailure());
        const double backMs = waitReconnected();
        std::printf("server %s: reconnected %.0f ms after the synthesizer was back\n",
                    signal == SIGTERM ? "stopped" : "killed", backMs);
        expectSynthHoldsEditBuffer();
    }
    // Ended while it waits for the ports again: the settings still name them (as the file
    // holds port names, in their filtered form).
    killSim();
    waitDisconnected();
    closeProgram();
    endProgram();
    const platform::ProfileFile written = settings.read();
    EXPECT_EQ(written.value("Settings", "MidiIn"), shell::FilterChars(inName()));
    EXPECT_EQ(written.value("Settings", "MidiOut"), shell::FilterChars(outName()));
}

} // namespace
} // namespace replug_test
