// The program on JACK (dummy driver) against the cs1x-sim program, killed and started again the
// way a MIDI interface is pulled out and plugged in or a synthesizer is switched off and on:
// the panel shows the program disconnected, naming the port; it reconnects by itself when the
// ports are back, and afterwards the synthesizer's current performance is the editor's edit
// buffer. Every wait is on a condition; the times it took are printed, not judged.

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
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using testing_support::pumpUntil;
using Clock = std::chrono::steady_clock;

// Guards against a program that never gets there (the test then fails); never a bound the
// test is about.
constexpr int kGuardMs = 60000;

bool listed(const std::string& name, bool input) {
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

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The data bytes of the seven blocks (headers carry the device number).
std::vector<BYTE> performanceData(const cs1x::TPerformanceImage& image) {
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

TEST_F(ReplugJackTest, KilledWhileIdleIsShownAndReconnectedWithTheEditBufferKept) {
    startOnline(false);
    if (HasFatalFailure())
        return;
    // The editor's buffer holds an edit the synthesizer has; a synthesizer started afresh
    // has lost it.
    core().Editor().SetCommon(0x16, 17);
    killSim();
    const double lostMs = waitDisconnected();
    dialogs.boxes.clear();
    startSim();
    ASSERT_FALSE(HasFatalFailure());
    const double backMs = waitReconnected();
    report("idle", lostMs, backMs);
    EXPECT_TRUE(dialogs.boxes.empty()) << "nothing was running, so nothing is reported";
    expectSynthHoldsEditBuffer();
    const auto notes = monitorNotes();
    ASSERT_GE(notes.size(), 2u);
    EXPECT_NE(notes.front().find("went away"), std::string::npos) << notes.front();
    EXPECT_NE(notes.back().find("Reconnected"), std::string::npos) << notes.back();
    EXPECT_NE(notes.back().find("sent again"), std::string::npos) << notes.back();
}

TEST_F(ReplugJackTest, KilledHardIsShownOnceTheServerTakesItsPortsAwayAndReconnected) {
    startOnline(false);
    if (HasFatalFailure())
        return;
    core().Editor().SetCommon(0x16, 71);
    killSim(SIGKILL);
    waitDisconnected();
    startSim();
    ASSERT_FALSE(HasFatalFailure());
    waitReconnected();
    expectSynthHoldsEditBuffer();
}

TEST_F(ReplugJackTest, KilledDuringALiveEditEndsWithTheSynthHoldingEveryEdit) {
    startOnline(false);
    if (HasFatalFailure())
        return;
    // A slider dragged on and on: a new value every few milliseconds, through the kill, the
    // wait and the reconnect.
    int value = 0;
    QTimer drag;
    drag.setInterval(5);
    QObject::connect(&drag, &QTimer::timeout, [&value] {
        value = (value + 1) % 128;
        core().Editor().SetCommon(0x17, BYTE(value));
    });
    drag.start();
    pumpUntil([&value] { return value > 20; }, kGuardMs);
    killSim();
    const double lostMs = waitDisconnected();
    const int valueWhenLost = value;
    pumpUntil([&] { return value > valueWhenLost + 10 || value < valueWhenLost; }, kGuardMs);
    startSim();
    ASSERT_FALSE(HasFatalFailure());
    const double backMs = waitReconnected();
    const int valueWhenBack = value;
    pumpUntil([&] { return value != valueWhenBack; }, kGuardMs);
    drag.stop();
    report("live edit", lostMs, backMs);
    expectSynthHoldsEditBuffer();
}

TEST_F(ReplugJackTest, KilledDuringAWholeBankSendCancelsItSayingWhyAndReconnects) {
    startOnline(false);
    if (HasFatalFailure())
        return;
    core().Editor().SetCommon(0x16, 99);
    // The sim dies as soon as the send is under way, and comes back after the send ended.
    bool killed = false;
    QMetaObject::Connection underWay =
        QObject::connect(&core(), &core::Core::sendStarting, [&](const std::vector<int>&) {
            QObject::disconnect(underWay);
            QTimer::singleShot(200, [&] {
                killSim();
                killed = true;
            });
        });
    dialogs.boxes.clear();
    EXPECT_FALSE(core().SendItems(core::ItemSet::UserBank())) << "the send ends cancelled";
    ASSERT_TRUE(killed);
    EXPECT_EQ(onlineLook(), "disconnected");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].text.find(inName()) != std::string::npos ||
                dialogs.boxes[0].text.find(outName()) != std::string::npos)
        << dialogs.boxes[0].text;
    EXPECT_NE(dialogs.boxes[0].text.find("cancelled"), std::string::npos) << dialogs.boxes[0].text;
    EXPECT_EQ(dialogs.boxes[0].helpTopic, 49);
    startSim();
    ASSERT_FALSE(HasFatalFailure());
    waitReconnected();
    expectSynthHoldsEditBuffer();
}

TEST_F(ReplugJackTest, ASynthThatComesBackWithAnotherDeviceNumberIsFoundBySearching) {
    startOnline(true);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(DeviceNumber, 0);
    core().Editor().SetCommon(0x16, 5);
    killSim();
    waitDisconnected();
    startSim({"--device", "7"});
    ASSERT_FALSE(HasFatalFailure());
    waitReconnected();
    EXPECT_EQ(DeviceNumber, 6) << "shown as 7";
    expectSynthHoldsEditBuffer();
}

TEST_F(ReplugJackTest, AskedBeforeTheEditBufferIsSentAgainWhenTheSettingSaysSo) {
    startOnline(false);
    if (HasFatalFailure())
        return;
    core().AskBeforeResend = true;
    core().Editor().SetCommon(0x16, 33);
    const std::vector<BYTE> edited = performanceData(core().EditBuffer());
    killSim();
    waitDisconnected();
    dialogs.boxes.clear();
    dialogs.answers = {platform::ui::Answer::No};
    startSim();
    ASSERT_FALSE(HasFatalFailure());
    waitReconnected();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find("Send the editor's performance"), std::string::npos);
    // Not sent: the synthesizer kept its own.
    ASSERT_TRUE(core().ReceiveCurrent());
    EXPECT_NE(performanceData(core().EditBuffer()), edited);
}

TEST_F(ReplugJackTest, AClickWhileWaitingGoesOfflineAndStopsWaiting) {
    startOnline(false);
    if (HasFatalFailure())
        return;
    killSim();
    waitDisconnected();
    Form1->BOnLine->click();
    EXPECT_EQ(core().ConnectionState(), core::Connection::Offline);
    EXPECT_EQ(onlineLook(), "");
    EXPECT_FALSE(Form1->BOnLine->isChecked());
    startSim();
    ASSERT_FALSE(HasFatalFailure());
    // The ports are back, but the user left the program offline: it stays so.
    ASSERT_TRUE(
        pumpUntil([&] { return listed(inName(), true) && listed(outName(), false); }, kGuardMs));
    for (int i = 0; i < 3; ++i)
        core().Watch().Check();
    EXPECT_EQ(core().ConnectionState(), core::Connection::Offline);
    EXPECT_FALSE(core().IsOnline());
}

} // namespace
