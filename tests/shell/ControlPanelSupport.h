#pragma once
// The control panel started in-process on the offscreen platform, with both ports open on a
// recording loopback device, for tests that look at the bytes on the wire.

#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "platform/ui/Dialogs.h"
#include "shell/ProgramObjects.h"
#include "shell/Program.h"
#include "shell/TForm1.h"
#include "support/MidiTestSupport.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace testing_support {

using Bytes = std::vector<BYTE>;

class ControlPanelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        program = std::make_unique<shell::Program>(
            *qobject_cast<QApplication*>(QCoreApplication::instance()));
        ASSERT_TRUE(program->CreateWindows());
        Form1->StartControlPanel();
        ASSERT_FALSE(Form1->AbortStart) << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].text);
        openLoopbackPorts();
        Form1->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
        dialogs.boxes.clear();
        loop->clearSent();
    }

    void TearDown() override {
        closePorts();
        program.reset();
    }

    // Both ports on the loopback device, whatever start-up opened.
    void openLoopbackPorts() {
        closePorts();
        int output = -1, input = -1;
        for (int id = 0; id < MidiOutPort->NumDevs && output < 0; ++id) {
            MidiOutPort->SetDeviceID(id);
            if (MidiOutPort->ProductName.rfind("Loopback", 0) == 0)
                output = id;
        }
        for (int id = 0; id < MidiInPort->NumDevs && input < 0; ++id) {
            MidiInPort->SetDeviceID(id);
            if (MidiInPort->ProductName.rfind("Loopback", 0) == 0)
                input = id;
        }
        ASSERT_GE(output, 0);
        ASSERT_GE(input, 0);
        MidiOutPort->SetDeviceID(output);
        ASSERT_TRUE(MidiOutPort->Open());
        MidiInPort->SetDeviceID(input);
        ASSERT_TRUE(MidiInPort->Open());
        MidiInPort->Start();
    }

    void closePorts() {
        if (MidiInPort && !MidiInPort->PortClosed) {
            MidiInPort->Stop();
            MidiInPort->Close();
        }
        if (MidiOutPort && !MidiOutPort->PortClosed)
            MidiOutPort->Close();
    }

    // The messages sent since the last call, once `count` of them arrived (or after a
    // short wait for none, to show that nothing was sent).
    std::vector<Bytes> wire(std::size_t count) {
        if (count == 0)
            QTest::qWait(60);
        else
            loop->waitSent(count, 3000);
        std::vector<Bytes> messages;
        for (const auto& sent : loop->sent())
            messages.push_back(sent.bytes);
        loop->clearSent();
        return messages;
    }

    ScopedLoopback loop;
    platform::ui::DialogScript dialogs;
    std::unique_ptr<shell::Program> program;
};

} // namespace testing_support
