#pragma once
// The core without any window against a virtual CS1x in-process: the core's two ports open on
// its devices, views that record what the core shows and answer what it asks, and a clock the
// test drives, so time-outs of seconds pass at once.

#include "core/Core.h"
#include "core/ProgramVariables.h"
#include "cs1x/PerformanceData.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "platform/Clock.h"
#include "platform/MidiBackend.h"
#include "sim/SimOptions.h"
#include "sim/SynthMemory.h"
#include "sim/VirtualCS1xBackend.h"
#include "support/MidiTestSupport.h"
#include "support/SynthData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace core_test {

using testing_support::sameUserData;

// What the core showed and asked, in order; the answers are the test's.
class RecordingViews : public cs1x::TransferView, public cs1x::FileView, public core::OnlineView {
public:
    // Transfers.
    bool AskToGoOnline() override {
        ++onlineQuestions;
        return goOnline;
    }
    void TransferShown(bool) override {
        ++shown;
        if (onShown)
            onShown();
    }
    void TransferHidden() override { ++hidden; }
    void ShowStatus(const std::string& text) override { statuses.push_back(text); }
    void DownloadError() override { ++downloadErrors; }
    void SendError(const std::string& message) override { sendErrors.push_back(message); }
    void ShowStillWrong(const std::string& text) override { stillWrong.push_back(text); }
    bool ChooseItemsToReceive() override { return chooseItems ? chooseItems() : false; }
    bool ChooseItemsToSend() override { return chooseItems ? chooseItems() : false; }

    // Files.
    std::optional<std::string> ChooseFileToSave(const FileChoice&) override { return file; }
    std::optional<std::string> ChooseFileToOpen(const FileChoice&) override { return file; }
    std::optional<std::vector<std::size_t>> ChooseFileItems(const cs1x::FileItemLines& lines,
                                                            bool) override {
        std::vector<std::size_t> all(lines.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = i;
        return all;
    }
    bool AskUpdate() override { return update; }
    void ShowError(const std::string& message, int) override { fileErrors.push_back(message); }

    // Going online and the search.
    bool AskToChoosePorts() override { return false; }
    void SearchText(const std::string& text) override { searchTexts.push_back(text); }
    NoAnswer NoResponse(bool autoFind) override {
        noResponses.push_back(autoFind);
        return NoAnswer::Cancel;
    }
    // Ports that went away and came back.
    void OperationCancelled(const std::string& reason) override { cancelled.push_back(reason); }
    bool AskToResendEditBuffer() override {
        ++resendQuestions;
        return resend;
    }

    bool goOnline = false;
    bool update = false;
    bool resend = true;
    int resendQuestions = 0;
    std::vector<std::string> cancelled;
    std::optional<std::string> file;
    std::function<bool()> chooseItems;
    // Runs each time a transfer shows (its input handler is in place by then).
    std::function<void()> onShown;
    int onlineQuestions = 0, shown = 0, hidden = 0, downloadErrors = 0;
    std::vector<std::string> statuses, sendErrors, stillWrong, fileErrors, searchTexts;
    std::vector<bool> noResponses;
};

class CoreFixture : public ::testing::Test {
protected:
    // The synthesizer with `options`, and both of the core's ports open on it.
    void start(sim::SimOptions options = {}) {
        backend = sim::makeVirtualCS1xBackend(options);
        platform::addMidiBackend(backend);
        core.SetTransferView(&views);
        core.SetFileView(&views);
        core.SetOnlineView(&views);
        core.CreateInputPort();
        core.CreateOutputPort();
        MidiOutPort->OnDone = [this](TMidiOutput*) { ++played; };
        MidiInPort->SetDeviceID(0);
        MidiOutPort->SetDeviceID(0);
        ASSERT_TRUE(MidiInPort->Open());
        MidiInPort->Start();
        ASSERT_TRUE(MidiOutPort->Open());
        DeviceNumber = 0;
        AutoFindDevice = true;
        for (int p = 0; p < 128; ++p)
            cs1x::InitBankSlot(core.UserBank(), p);
        cs1x::InitBankSlot(initial, 0);
        core.EditBuffer() = initial[0];
        cs1x::InitUtility(core.UtilityImage());
    }

    void TearDown() override {
        if (MidiInPort && !MidiInPort->PortClosed) {
            MidiInPort->Stop();
            MidiInPort->Close();
        }
        if (MidiOutPort && !MidiOutPort->PortClosed) {
            testing_support::pumpUntil([] { return MidiOutPort->AllPlayed(); }, 10000);
            MidiOutPort->Close();
        }
        core.FreeInputPort();
        core.FreeOutputPort();
        if (backend)
            platform::removeMidiBackend(backend.get());
    }

    // The synthesizer's memory once it has taken everything the core's output port sent.
    sim::SynthMemory synthMemory() {
        if (MidiOutPort) {
            EXPECT_TRUE(testing_support::pumpUntil([] { return MidiOutPort->AllPlayed(); }, 10000));
        }
        backend->synth().settle();
        sim::SynthMemory copy;
        backend->synth().withSimulator([&](sim::Simulator& s) { copy = s.memory(); });
        return copy;
    }

    platform::ScopedManualClock clock;
    RecordingViews views;
    core::Core core;
    cs1x::DumpTransfer& engine = core.Transfer();
    cs1x::TBank& bank = core.UserBank();
    cs1x::TPerformanceImage& current = core.EditBuffer();
    cs1x::TUtilityImage& utility = core.UtilityImage();
    cs1x::TBank initial{};
    std::shared_ptr<sim::VirtualCS1xBackend> backend;
    int played = 0;
};

} // namespace core_test
