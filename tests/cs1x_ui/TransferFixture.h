#pragma once
// The transfer window against a virtual CS1x in-process: both ports open on its devices, the
// stores the transfers fill, the dialogs answered by script and a clock the test drives, so
// time-outs of seconds pass at once.

#include "cs1x/PerformanceData.h"
#include "cs1x/ui/TFormSysEx.h"
#include "cs1x/ui/TNoResponse.h"
#include "cs1x/ui/TSelect.h"
#include "sim/SynthMemory.h"
#include "support/ProgramParts.h"
#include "support/SynthData.h"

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

    // The two ports, with the program's channel and device-number references (after the
    // devices are there).
    void createPorts() {
        in.make();
        out.make();
        out->ChannelRef = &cs1x::dataByte(utility, 0);
        out->DeviceNumberRef = &DeviceNumber;
        out->OnDone = [this](TMidiOutput*) { ++played; };
    }

    // The transfer window and its dialogs in the program's order, on a freshly initialised
    // bank and utility image.
    void createWindows() {
        select.make();
        noResponse.make();
        form.make();
        form->UserBank = &bank;
        form->EditBuffer = &current;
        form->UtilityImage = &utility;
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
        out.reset();
        in.reset();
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

    // Made in the program's order (ports, then windows) and freed in the reverse.
    testing_support::ProgramObject<TMidiInput> in{MidiInPort};
    testing_support::ProgramObject<TMidiOutput> out{MidiOutPort};
    testing_support::ProgramObject<TSelect> select{Select};
    testing_support::ProgramObject<TNoResponse> noResponse{NoResponse};
    testing_support::ProgramObject<TFormSysEx> form{FormSysEx};
    cs1x::TBank bank{};
    cs1x::TBank initial{};
    cs1x::TPerformanceImage current{};
    cs1x::TUtilityImage utility{};
    int played = 0;
};

} // namespace transfer_test
