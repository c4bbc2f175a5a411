// A slider dragged faster than the MIDI wire carries, against the virtual CS1x at wire speed:
// the port never piles up more than one waiting change for it and the synthesizer ends on the
// value where the thumb was let go.

#include "windows/editor/TPEdit.h"

#include "editor/EditorWindowFixture.h"
#include "midi/TMidiOutput.h"
#include "platform/Messages.h"
#include "platform/ui/ScrollLever.h"
#include "windows/ProgramObjects.h"

#include <QTest>

#include <chrono>

namespace {

class LiveEditTest : public testing_support::ControlPanelFixture {
protected:
    LiveEditTest() {
        sim::SimOptions options;
        options.wireBytesPerSecond = sim::MidiWireBytesPerSecond;
        addVirtualCS1x(options);
    }
    void SetUp() override {
        ControlPanelFixture::SetUp();
        if (HasFatalFailure())
            return;
        openVirtualCS1xPorts();
        if (HasFatalFailure())
            return;
        SendWhileScrolling = true;
        PEdit->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(PEdit));
    }
};

TEST_F(LiveEditTest, ADragFasterThanTheWireEndsOnTheValueLetGo) {
    auto* bar = PEdit->findChild<ScrollLever*>("SBMWCutOff");
    ASSERT_NE(bar, nullptr);
    bar->setValue(0);
    // Up and down the whole range, 1,000 steps in one second: three times the wire's speed.
    auto position = [](int i) { return i % 254 < 127 ? i % 254 : 253 - i % 254; };
    std::size_t mostHeld = 0;
    bar->setSliderDown(true);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i < 1000; ++i) {
        const auto due = start + std::chrono::microseconds(1000 * i);
        while (std::chrono::steady_clock::now() < due)
            platform::waitForMessages(1);
        bar->setSliderPosition(position(i));
        mostHeld = std::max(mostHeld, MidiOutPort->Pending().size());
    }
    bar->setSliderDown(false);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->rect().center());
    ASSERT_TRUE(testing_support::pumpUntil([] { return MidiOutPort->AllPlayed(); }, 5000));
    backend->synth().settle();
    EXPECT_EQ(mostHeld, 1u) << "changes waited, never more than one for the one setting";
    EXPECT_EQ(PEdit->Model().CommonValue(0x50), position(999));
    EXPECT_EQ(synthMemory().edit.controller[0], position(999)) << "the synthesizer follows";
}

} // namespace
