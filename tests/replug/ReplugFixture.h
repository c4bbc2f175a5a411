#pragma once
// The whole program on JACK against the cs1x-sim program, which a test kills and starts again:
// the program started online on the synthesizer's ports, and the waits on what the panel and
// the core show afterwards. Every wait is on a condition (with a guard against one that never
// comes); the times it took are printed, not judged.

#include "../sim/SimProcess.h"

#include "core/Core.h"
#include "core/PortWatch.h"
#include "core/ProgramVariables.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "platform/JackMidiBackend.h"
#include "platform/Messages.h"
#include "support/ProgramFixture.h"
#include "windows/ProgramObjects.h"
#include "windows/monitor/TMidiMonitor.h"
#include "windows/panel/TForm1.h"
#include "windows/transfer/TNoResponse.h"

#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace replug_test {

using testing_support::pumpUntil;
using Clock = std::chrono::steady_clock;

// Guards against a program that never gets there (the test then fails); never a bound the
// test is about.
inline constexpr int kGuardMs = 60000;

inline bool listed(const std::string& name, bool input) {
    platform::refreshMidiDevices();
    const UINT count = input ? midiInGetNumDevs() : midiOutGetNumDevs();
    for (UINT id = 0; id < count; ++id) {
        if (input) {
            MIDIINCAPS caps{};
            if (midiInGetDevCaps(id, &caps, sizeof caps) == 0 && name == caps.szPname)
                return true;
        } else {
            MIDIOUTCAPS caps{};
            if (midiOutGetDevCaps(id, &caps, sizeof caps) == 0 && name == caps.szPname)
                return true;
        }
    }
    return false;
}

inline double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The data bytes of the seven blocks (headers carry the device number).
inline std::vector<BYTE> performanceData(const cs1x::TPerformanceImage& image) {
    std::vector<BYTE> data;
    auto add = [&data](const auto& block) {
        data.insert(data.end(), block.begin() + cs1x::BlockHeaderSize, block.end() - 2);
    };
    add(image.Common);
    add(image.Effect);
    add(image.Controller);
    for (int layer = 1; layer <= cs1x::LayerCount; ++layer)
        add(image.layer(layer));
    return data;
}

class ReplugJackTest : public testing_support::ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        const std::string skip = testsupport::jackUnavailableReason();
        if (!skip.empty())
            GTEST_SKIP() << skip;
        m_client = "rp" + std::to_string(::getpid());
        addBackend(platform::makeJackMidiBackend(testing_support::uniqueJackName("Lorimbel")));
    }

    std::string inName() const { return m_client + "-out:synth out"; }
    std::string outName() const { return m_client + ":synth in"; }

    // cs1x-sim on JACK with `extra` arguments, once both its ports are listed.
    void startSim(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{"--system", "jack", "--client", m_client, "--port", "synth"};
        args.insert(args.end(), extra.begin(), extra.end());
        m_sim = std::make_unique<testsupport::SimProcess>(args);
        ASSERT_TRUE(m_sim->waitUntilListening(kGuardMs)) << m_sim->output();
    }
    // Ends it as `signal` does: SIGTERM, as a bridge or a driver closes the ports of a device
    // that went; SIGKILL leaves them to the JACK server, which takes them away only when it
    // finds the client dead (seconds later).
    void killSim(int signal = SIGTERM) {
        m_sim->signal(signal);
        m_sim->waitForExit(kGuardMs);
        m_sim.reset();
    }

    // The program started with its ports stored as the synthesizer's, online.
    void startOnline(bool autoFind) {
        startSim();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(pumpUntil([&] { return listed(inName(), true) && listed(outName(), false); },
                              kGuardMs));
        settings.write("[Settings]\nMidiIn=" + inName() + "\nMidiOut=" + outName() +
                       "\nDeviceNumber=1\nAutoFindDevice=" + (autoFind ? "1" : "0") +
                       "\n[Last]\nShowHelp=0\n");
        // JACK joins new connections within a period or two: a first search that went
        // unanswered is asked again.
        modal->answer = [](QDialog&) { return int(TNoResponse::Retry); };
        startProgram();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(core().IsOnline());
        ASSERT_EQ(core().ConnectionState(), core::Connection::Online);
        Form1->MIMidiMonitorClick();
    }

    static core::Core& core() { return core::Core::current(); }
    static QString onlineLook() { return Form1->BOnLine->property("connection").toString(); }

    // Waits until the panel shows the program disconnected; how long it took.
    double waitDisconnected() {
        const auto start = Clock::now();
        EXPECT_TRUE(pumpUntil([] { return onlineLook() == "disconnected"; }, kGuardMs));
        const double took = msSince(start);
        EXPECT_FALSE(Form1->BOnLine->isChecked());
        const std::string tip = Form1->BOnLine->toolTip().toStdString();
        EXPECT_EQ(tip.rfind("Disconnected: ", 0), 0u) << tip;
        EXPECT_TRUE(tip.find(inName()) != std::string::npos ||
                    tip.find(outName()) != std::string::npos)
            << tip;
        EXPECT_FALSE(core().IsOnline());
        return took;
    }
    // Waits until the program is online again by itself; how long it took.
    double waitReconnected() {
        const auto start = Clock::now();
        EXPECT_TRUE(pumpUntil([] { return core().ConnectionState() == core::Connection::Online; },
                              kGuardMs));
        const double took = msSince(start);
        EXPECT_TRUE(core().IsOnline());
        EXPECT_TRUE(Form1->BOnLine->isChecked());
        EXPECT_EQ(onlineLook(), "");
        EXPECT_EQ(Form1->BOnLine->toolTip(), "Connect to the CS1x");
        return took;
    }

    // The synthesizer's current performance, read back through the program's own receive,
    // is the edit buffer as the editor holds it.
    void expectSynthHoldsEditBuffer() {
        const std::vector<BYTE> editor = performanceData(core().EditBuffer());
        ASSERT_TRUE(core().ReceiveCurrent());
        EXPECT_EQ(performanceData(core().EditBuffer()), editor);
    }

    std::vector<std::string> monitorNotes() const {
        std::vector<std::string> notes;
        for (const auto& m : Form1->MidiMonitor->Log().Messages())
            if (!m.Note.empty())
                notes.push_back(m.Note);
        return notes;
    }

    void report(const char* what, double disconnectedMs, double reconnectedMs) {
        std::printf("%s: disconnected shown after %.0f ms, reconnected %.0f ms after the "
                    "ports were back\n",
                    what, disconnectedMs, reconnectedMs);
    }

    std::string m_client;
    std::unique_ptr<testsupport::SimProcess> m_sim;
};

} // namespace replug_test
