/*
 * Sets up the state that a transfer test shares: start() registers a virtual synthesizer, opens
 * both ports on it, fills the images and hands the engine raw pointers to all of them. The engine
 * reports to the recording view, whose lists and counters a test reads afterwards and whose hooks
 * let it step in during a transfer. A test calls start() itself before it uses the engine or
 * memory(), because there is no SetUp to do so. TearDown closes the ports before it removes the
 * backend, and it also copes with a start() that was never called or stopped half-way.
 */
#pragma once
// The transfer engine without any window against a virtual CS1x in-process: both ports open on
// its devices, a view that records what the engine shows, and a clock the test drives, so
// time-outs of seconds pass at once.

#include "cs1x/DeviceNumber.h"
#include "cs1x/PerformanceData.h"
#include "cs1x/transfer/DumpTransfer.h"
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
#include <string>
#include <vector>

namespace engine_test {

// What the engine showed, in order.
class RecordingView : public cs1x::TransferView {
public:
    // Gives back the engine's own answer, so an offline engine stays offline here and the test
    // just sees that it asked.
    bool IsOnlineOrGoOnline(bool online) override {
        ++onlineChecks;
        return online;
    }
    void TransferShown(bool progressTimer) override {
        ++shown;
        // The bool adds 0 or 1, so `timers` counts the displays that wanted a progress timer and
        // `shown` counts them all.
        timers += progressTimer;
        // Returns to 0 once each TransferShown has had its TransferHidden; another value at the
        // end means that the calls were not paired.
        ++depth;
    }
    void TransferHidden() override {
        ++hidden;
        --depth;
    }
    void ShowCaption(const std::string& caption) override { captions.push_back(caption); }
    void ShowStatus(const std::string& text) override {
        statuses.push_back(text);
        // The text is already in the list when the hook runs, so a hook may count it. An empty
        // std::function would throw when called, hence the test.
        if (onStatus)
            onStatus(text);
    }
    void ShowProgress(int percent) override {
        progress.push_back(percent);
        if (onProgress)
            onProgress(percent);
    }
    void DownloadError() override { ++downloadErrors; }
    void SendError(const std::string& message) override { sendErrors.push_back(message); }

    int count(const std::string& status) const {
        return static_cast<int>(std::count(statuses.begin(), statuses.end(), status));
    }
    int countStartingWith(const std::string& prefix) const {
        // rfind with position 0 can match only at the start, so a prefix that occurs later in a
        // text does not count.
        return static_cast<int>(
            std::count_if(statuses.begin(), statuses.end(),
                          [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
    }

    int onlineChecks = 0, shown = 0, hidden = 0, timers = 0, depth = 0, downloadErrors = 0;
    std::vector<std::string> captions, statuses, sendErrors;
    std::vector<int> progress;
    std::function<void(const std::string&)> onStatus;
    std::function<void(int)> onProgress;
};

using testing_support::sameUserData;

class EngineFixture : public ::testing::Test {
protected:
    void start(sim::SimOptions options = {}) {
        backend = sim::makeVirtualCS1xBackend(options);
        // Must come before the ports open, since device 0 is looked up among the registered
        // backends.
        platform::addMidiBackend(backend);
        in = std::make_unique<TMidiInput>();
        out = std::make_unique<TMidiOutput>();
        out->ChannelRef = &cs1x::dataByte(utility, 0);
        out->DeviceNumberRef = &cs1x::DeviceNumber;
        out->OnDone = [this](TMidiOutput*) { ++played; };
        in->SetDeviceID(0);
        out->SetDeviceID(0);
        // A failed ASSERT leaves start() but not the test that called it; the lines below are then
        // skipped and the engine has no ports.
        ASSERT_TRUE(in->Open());
        in->Start();
        ASSERT_TRUE(out->Open());
        // A global that outlasts the fixture, so each start sets it again rather than inherit the
        // number of an earlier test.
        cs1x::DeviceNumber = 0;
        for (int p = 0; p < 128; ++p)
            cs1x::InitBankSlot(bank, p);
        cs1x::InitBankSlot(initial, 0);
        // A copy of slot 0: later changes to `current` leave `initial` as the reference to compare
        // with.
        current = initial[0];
        cs1x::InitUtility(utility);
        engine.InPort = in.get();
        engine.OutPort = out.get();
        engine.UserBank = &bank;
        engine.EditBuffer = &current;
        engine.UtilityImage = &utility;
    }

    void TearDown() override {
        if (in && !in->PortClosed) {
            in->Stop();
            in->Close();
        }
        if (out && !out->PortClosed) {
            // Lets queued output finish before the port closes, but gives up at the limit so that
            // a stuck queue cannot hang the test run.
            testing_support::pumpUntil([this] { return out->AllPlayed(); }, 10000);
            out->Close();
        }
        in.reset();
        out.reset();
        if (backend)
            platform::removeMidiBackend(backend.get());
    }

    // Returns a snapshot taken inside withSimulator, so a test can compare it with a later one
    // while the synthesizer goes on.
    sim::SynthMemory memory() {
        sim::SynthMemory copy;
        backend->synth().withSimulator([&](sim::Simulator& s) { copy = s.memory(); });
        return copy;
    }

    void selectItems(std::initializer_list<int> items) {
        engine.Selected.fill(false);
        for (int i : items)
            engine.Selected[std::size_t(i)] = true;
    }
    // Selects items 0 to 127, the user performances, and clears any other item, such as the edit
    // buffer or the utility.
    void selectWholeBank() {
        engine.Selected.fill(false);
        for (int p = 0; p < 128; ++p)
            engine.Selected[std::size_t(p)] = true;
    }
    void acceptEverything() {
        engine.AcceptCurrent = engine.AcceptUser = engine.AcceptUtility = engine.KeepNumbers = true;
        engine.UserToCurrent = false;
        engine.TargetSlot = 0;
    }

    // Declared first, so it is in force before the engine is built and until the other members are
    // gone. `view` likewise precedes `engine`, which is constructed from it.
    platform::ScopedManualClock clock;
    RecordingView view;
    cs1x::DumpTransfer engine{view};
    std::shared_ptr<sim::VirtualCS1xBackend> backend;
    std::unique_ptr<TMidiInput> in;
    std::unique_ptr<TMidiOutput> out;
    cs1x::TBank bank{};
    cs1x::TBank initial{};
    cs1x::TPerformanceImage current{};
    cs1x::TUtilityImage utility{};
    int played = 0;
};

} // namespace engine_test
