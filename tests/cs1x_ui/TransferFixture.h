#pragma once
// The core's transfers with the transfer window against a virtual CS1x in-process: both of the
// core's ports open on its devices, the core's stores the transfers fill, the dialogs answered
// by script and a clock the test drives, so time-outs of seconds pass at once.

#include "core/Core.h"
#include "cs1x/PerformanceData.h"
#include "sim/SynthMemory.h"
#include "support/ProgramParts.h"
#include "support/SynthData.h"
#include "windows/transfer/TFormSysEx.h"
#include "windows/transfer/TNoResponse.h"
#include "windows/transfer/TSelect.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace transfer_test {

using testing_support::sameUserData;

class TransferFixture : public testing_support::ProgramPartsFixture {
protected:
    TransferFixture() : ProgramPartsFixture({.manualClock = true}) {}

    // Starts the synthesizer with `options` and opens both ports on it.
    void start(sim::SimOptions options = {}) {
        addVirtualCS1x(options);
        createPorts();
        createWindows();
        openPorts(0, 0);
        DeviceNumber = 0;
        AutoFindDevice = true;
    }

    // Both ports open on a recording loopback instead of a synthesizer: the bytes sent and
    // when they left.
    void startOnLoopback() {
        addLoopback();
        createPorts();
        createWindows();
        openPorts(0, 0);
        DeviceNumber = 0;
    }

    // The core's two ports, with the program's channel and device-number references (after
    // the devices are there).
    void createPorts() {
        core.CreateInputPort();
        core.CreateOutputPort();
        MidiOutPort->OnDone = [this](TMidiOutput*) { ++played; };
    }

    // The transfer window and its dialogs in the program's order, on a freshly initialised
    // bank and utility image.
    void createWindows() {
        select.make();
        noResponse.make();
        form.make();
        for (int p = 0; p < 128; ++p)
            cs1x::InitBankSlot(bank, p);
        cs1x::InitBankSlot(initial, 0);
        current = initial[0];
        cs1x::InitUtility(utility);
    }

    void TearDown() override {
        closePorts();
        form.reset();
        noResponse.reset();
        select.reset();
        core.FreeInputPort();
        core.FreeOutputPort();
    }

    // Waits until the port has played `count` dumps since the last call (a send returns when
    // they are handed to the port) and the synthesizer has taken them.
    void untilPlayed(int count) {
        testing_support::pumpUntil([&] { return played >= count; }, 10000);
        EXPECT_GE(played, count);
        played = 0;
        backend->synth().settle();
    }

    void selectItems(std::initializer_list<int> items) {
        engine.Selected.fill(false);
        for (int i : items)
            engine.Selected[std::size_t(i)] = true;
    }
    void selectWholeBank() {
        engine.Selected.fill(false);
        for (int p = 0; p < 128; ++p)
            engine.Selected[std::size_t(p)] = true;
    }
    // The switches of a full receive from the dialog.
    void acceptEverything() {
        engine.AcceptCurrent = engine.AcceptUser = engine.AcceptUtility = engine.KeepNumbers = true;
        engine.UserToCurrent = false;
        engine.TargetSlot = 0;
    }
    // The receive of the selected items with the switches as they are set.
    bool receiveSelected() {
        return core.ReceiveItems(core::ItemSet::Of(engine.Selected),
                                 {engine.AcceptCurrent, engine.AcceptUser, engine.AcceptUtility,
                                  engine.UserToCurrent, engine.KeepNumbers, engine.TargetSlot});
    }
    // The send of the selected items.
    bool sendSelected() { return core.SendItems(core::ItemSet::Of(engine.Selected)); }

    // Made in the program's order (the core with its ports, then the windows) and freed in the
    // reverse.
    core::Core core;
    testing_support::ProgramObject<TSelect> select{Select};
    testing_support::ProgramObject<TNoResponse> noResponse{NoResponse};
    testing_support::ProgramObject<TFormSysEx> form{FormSysEx};
    // The core's stores and transfer engine.
    cs1x::DumpTransfer& engine = core.Transfer();
    cs1x::TBank& bank = core.UserBank();
    cs1x::TPerformanceImage& current = core.EditBuffer();
    cs1x::TUtilityImage& utility = core.UtilityImage();
    cs1x::TBank initial{};
    int played = 0;
};

} // namespace transfer_test
