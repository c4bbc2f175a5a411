// Thru against an echo loop: when what the program sends comes back at its input (the
// loopback in echo mode stands for a MIDI thru on the synthesizer or the interface), Thru goes
// off within a second and a box says why; a player's fast repeated notes without a loop leave
// Thru on.

#include "controls/TMidiKeyb.h"
#include "shell/ControlPanelSupport.h"
#include "windows/ProgramObjects.h"

#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using testing_support::Bytes;
using testing_support::pumpUntil;

const std::string echoLoopText =
    "Thru has been switched off: what the program sends came back at its MIDI input and was "
    "echoed again and again. A MIDI thru (on the synthesizer or the MIDI interface) leads the "
    "output back to the input; remove that connection before switching Thru on again.";

struct LoopRow {
    const char* name;
    int keyboardChannel; // 0: the transmit channel, where only notes are echoed
    Bytes first;         // what starts the loop
};

class EchoLoopTest : public testing_support::ControlPanelFixture,
                     public testing::WithParamInterface<LoopRow> {
protected:
    EchoLoopTest() : ControlPanelFixture({.echo = true}) {}
};

TEST_P(EchoLoopTest, ThruGoesOffWithinASecondAndSaysWhy) {
    MidiKeyb->SetChannel(GetParam().keyboardChannel);
    Form1->BThru->setChecked(true);
    dialogs.boxes.clear();
    loopback->clearSent();

    const auto start = std::chrono::steady_clock::now();
    loopback->inject(GetParam().first);
    ASSERT_TRUE(pumpUntil([] { return !Form1->BThru->isChecked(); }, 5000))
        << "the loop went on; sent: " << loopback->sent().size();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LE(took, std::chrono::seconds(1));
    // Going round it was echoed many times before the guard spoke.
    EXPECT_GE(loopback->sent().size(), 10u);

    ASSERT_TRUE(pumpUntil([this] { return !dialogs.boxes.empty(); }, 2000));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, echoLoopText);
    EXPECT_EQ(dialogs.boxes[0].icon, platform::ui::Icon::Warning);

    // Nothing goes round any more, and no second box comes.
    QTest::qWait(50);
    loopback->clearSent();
    QTest::qWait(200);
    EXPECT_TRUE(loopback->sent().empty());
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Loops, EchoLoopTest,
                         testing::Values(LoopRow{"NoteOnTheTransmitChannel", 0, {0x90, 0x3C, 0x64}},
                                         LoopRow{
                                             "ControllerOnAnotherChannel", 2, {0xB0, 0x07, 0x50}}),
                         [](const auto& info) { return std::string(info.param.name); });

class RepeatedNotesTest : public testing_support::ControlPanelFixture {};

// One note struck 20 times a second for two seconds on the keyboard's own channel: every
// arrival equals Thru's echo of the strike before it, yet Thru stays on and echoes each.
TEST_F(RepeatedNotesTest, AtTwentyNotesASecondThruStaysOn) {
    MidiKeyb->SetChannel(0);
    Form1->BThru->setChecked(true);
    dialogs.boxes.clear();
    loopback->clearSent();
    const int strikes = 40;
    for (int i = 0; i < strikes; ++i) {
        loopback->injectShort(0x90, 0x3C, 0x64);
        QTest::qWait(25);
        loopback->injectShort(0x90, 0x3C, 0x00);
        QTest::qWait(25);
    }
    ASSERT_TRUE(loopback->waitSent(2 * strikes, 3000)) << loopback->sent().size();
    QTest::qWait(50);
    EXPECT_TRUE(Form1->BThru->isChecked());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(loopback->sent().size(), std::size_t(2 * strikes));
    Form1->BThru->setChecked(false);
}

} // namespace
