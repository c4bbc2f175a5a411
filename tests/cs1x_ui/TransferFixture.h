#pragma once
// The transfer window against a virtual CS1x in-process: both ports open on its devices, the
// stores the transfers fill, the dialogs answered by script and a clock the test drives, so
// time-outs of seconds pass at once.

#include "cs1x/PerformanceData.h"
#include "cs1x/ui/TFormSysEx.h"
#include "cs1x/ui/TNoResponse.h"
#include "cs1x/ui/TSelect.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "platform/Clock.h"
#include "platform/LoopbackBackend.h"
#include "platform/MidiBackend.h"
#include "platform/ui/Dialogs.h"
#include "shell/ProgramObjects.h"
#include "sim/SimOptions.h"
#include "sim/SynthMemory.h"
#include "sim/VirtualCS1xBackend.h"
#include "support/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace transfer_test {

// True when bank slot `slot` holds the data of the synthesizer's user performance `data`.
inline bool sameUserData(const cs1x::TPerformanceImage& slot, const sim::PerformanceData& data) {
    auto same = [](const BYTE* image, const auto& bytes, std::size_t n) {
        return std::equal(bytes.begin(), bytes.begin() + std::ptrdiff_t(n),
                          image + cs1x::BlockHeaderSize);
    };
    if (!same(slot.Common.data(), data.common, data.common.size()) ||
        !same(slot.Effect.data(), data.effect, cs1x::UserEffectDataSize) ||
        !same(slot.Controller.data(), data.controller, data.controller.size()))
        return false;
    for (int l = 1; l <= 4; ++l)
        if (!same(slot.layer(l).data(), data.layers[std::size_t(l - 1)], cs1x::LayerDataSize))
            return false;
    return true;
}

class TransferFixture : public ::testing::Test {
protected:
    // Starts the synthesizer with `options` and opens both ports on it.
    void start(sim::SimOptions options = {}) {
        backend = sim::makeVirtualCS1xBackend(options);
        platform::addMidiBackend(backend);
        createPorts();
        createWindows();
        openPorts();
        DeviceNumber = 0;
        AutoFindDevice = true;
    }

    // Both ports open on a recording loopback instead of a synthesizer: the bytes sent and
    // when they left.
    void startOnLoopback() {
        loopback = std::make_shared<platform::LoopbackBackend>();
        platform::addMidiBackend(loopback);
        createPorts();
        createWindows();
        openPorts();
        DeviceNumber = 0;
    }

    // The two ports, with the program's channel and device-number references (after the
    // devices are there).
    void createPorts() {
        in = std::make_unique<TMidiInput>();
        out = std::make_unique<TMidiOutput>();
        out->ChannelRef = &cs1x::dataByte(utility, 0);
        out->DeviceNumberRef = &DeviceNumber;
        out->OnDone = [this](TMidiOutput*) { ++played; };
        MidiInPort = in.get();
        MidiOutPort = out.get();
    }

    // The transfer window and its dialogs, on a freshly initialised bank and utility image.
    void createWindows() {
        form = std::make_unique<TFormSysEx>();
        select = std::make_unique<TSelect>();
        noResponse = std::make_unique<TNoResponse>();
        FormSysEx = form.get();
        Select = select.get();
        NoResponse = noResponse.get();
        form->UserBank = &bank;
        form->EditBuffer = &current;
        form->UtilityImage = &utility;
        for (int p = 0; p < 128; ++p)
            cs1x::InitBankSlot(bank, p);
        cs1x::InitBankSlot(initial, 0);
        current = initial[0];
        cs1x::InitUtility(utility);
    }

    void openPorts() {
        in->SetDeviceID(0);
        out->SetDeviceID(0);
        ASSERT_TRUE(in->Open());
        in->Start();
        ASSERT_TRUE(out->Open());
    }

    void TearDown() override {
        if (in && !in->PortClosed) {
            in->Stop();
            in->Close();
        }
        if (out && !out->PortClosed)
            out->Close();
        MidiInPort = nullptr;
        MidiOutPort = nullptr;
        FormSysEx = nullptr;
        Select = nullptr;
        NoResponse = nullptr;
        form.reset();
        in.reset();
        out.reset();
        if (backend)
            platform::removeMidiBackend(backend.get());
        if (loopback)
            platform::removeMidiBackend(loopback.get());
    }

    // Waits until the port has played `count` dumps since the last call (a send returns when
    // they are handed to the port) and the synthesizer has taken them.
    void untilPlayed(int count) {
        testing_support::pumpUntil([&] { return played >= count; }, 10000);
        EXPECT_GE(played, count);
        played = 0;
        backend->synth().settle();
    }

    // Looks at (or changes) the synthesizer's memory.
    sim::SynthMemory memory() {
        sim::SynthMemory copy;
        backend->synth().withSimulator([&](sim::Simulator& s) { copy = s.memory(); });
        return copy;
    }

    void selectItems(std::initializer_list<int> items) {
        form->Selected.fill(false);
        for (int i : items)
            form->Selected[std::size_t(i)] = true;
    }
    void selectWholeBank() {
        form->Selected.fill(false);
        for (int p = 0; p < 128; ++p)
            form->Selected[std::size_t(p)] = true;
    }
    // The switches of a full receive from the dialog.
    void acceptEverything() {
        form->AcceptCurrent = form->AcceptUser = form->AcceptUtility = form->KeepNumbers = true;
        form->UserToCurrent = false;
        form->TargetSlot = 0;
    }

    platform::ScopedManualClock clock;
    platform::ui::DialogScript dialogs;
    platform::ui::ModalScript modal;
    std::shared_ptr<sim::VirtualCS1xBackend> backend;
    std::shared_ptr<platform::LoopbackBackend> loopback;
    std::unique_ptr<TMidiInput> in;
    std::unique_ptr<TMidiOutput> out;
    std::unique_ptr<TFormSysEx> form;
    std::unique_ptr<TSelect> select;
    std::unique_ptr<TNoResponse> noResponse;
    cs1x::TBank bank{};
    cs1x::TBank initial{};
    cs1x::TPerformanceImage current{};
    cs1x::TUtilityImage utility{};
    int played = 0;
};

} // namespace transfer_test
