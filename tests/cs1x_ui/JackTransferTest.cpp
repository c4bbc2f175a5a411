// The whole-bank receive and a bank send over a real MIDI transport: the cs1x-sim program on
// JACK ports (dummy driver), reached through RtMidi by the program's own ports and transfer
// window, at MIDI wire speed.

#include "TransferFixture.h"

#include "../sim/SimProcess.h"

#include "platform/Messages.h"
#include "platform/SystemMidi.h"
#include "sim/FactoryBanks.h"

#include <unistd.h>

#include <cstring>

namespace transfer_test {
namespace {

class JackTransferTest : public TransferFixture {
protected:
    void SetUp() override {
        std::string skip = testsupport::jackUnavailableReason();
        if (!skip.empty())
            GTEST_SKIP() << skip;
        // A real transport takes real time: the system clock, not the fixture's manual one.
        clock.reset();
        const std::string client = "cs1x-xfer-" + std::to_string(::getpid());
        process = std::make_unique<testsupport::SimProcess>(
            std::vector<std::string>{"--system", "jack", "--client", client, "--port", "synth"});
        ASSERT_TRUE(process->waitUntilListening(10000)) << process->output();
        addBackend(platform::makeSystemMidiBackend(platform::MidiSystem::Jack));
        createPorts();
        openPortsNamed(client + "-out:synth out", client + ":synth in");
        if (HasFatalFailure())
            return;
        createWindows();
        DeviceNumber = 0;
        AutoFindDevice = false;
        // JACK joins the ports within a period or two: the search is asked until it answers.
        modal->answer = [](QDialog&) { return int(TNoResponse::Retry); };
        ASSERT_TRUE(core.FindSynthesizer());
    }
    std::unique_ptr<testsupport::SimProcess> process;
};

TEST_F(JackTransferTest, TheWholeBankComesInAndASentBankReadsBack) {
    engine.SelfReceiveWait = 0; // JACK's own period already spaces the answers
    selectWholeBank();
    acceptEverything();
    ASSERT_TRUE(receiveSelected());
    EXPECT_TRUE(dialogs.boxes.empty());
    for (std::size_t p = 0; p < 128; ++p)
        EXPECT_TRUE(
            sameUserData(bank[p], sim::PerformanceData::fromImage(sim::FactoryUserBankImages[p])))
            << "slot " << p;

    // Send the preset bank, then read three of the performances back.
    for (std::size_t p = 0; p < 128; ++p)
        std::memcpy(&bank[p], sim::PresetBankImages[p].data(), sizeof bank[p]);
    // Without pauses the send returns when the dumps are handed to the port, which plays them
    // out at wire speed afterwards; the read-back waits until the last one has been played.
    engine.SendSpeed = 231;
    selectWholeBank();
    int played = 0;
    MidiOutPort->OnDone = [&played](TMidiOutput*) { ++played; };
    sendSelected();
    for (int waited = 0; played < 128 * 7 && waited < 30000; waited += 10)
        platform::waitForMessages(10);
    EXPECT_EQ(played, 128 * 7);
    for (int p : {0, 64, 127})
        cs1x::InitBankSlot(bank, p);
    selectItems({0, 64, 127});
    acceptEverything();
    ASSERT_TRUE(receiveSelected());
    EXPECT_TRUE(dialogs.boxes.empty());
    for (std::size_t p : {0u, 64u, 127u})
        EXPECT_TRUE(
            sameUserData(bank[p], sim::PerformanceData::fromImage(sim::PresetBankImages[p])))
            << "slot " << p;
}

} // namespace
} // namespace transfer_test
