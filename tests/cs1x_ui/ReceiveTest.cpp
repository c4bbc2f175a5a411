// What the transfer window adds to the core's receives against the virtual CS1x: its Cancel
// button during a requested and a passive receive, the selection dialog, and the offer to go
// online. The rules of what is stored are the core's (tests/core).

#include "TransferFixture.h"

#include "cs1x/DefaultImages.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <cstring>

namespace transfer_test {
namespace {

using ReceiveTest = TransferFixture;

// Presses Cancel as soon as `when` holds, checked each time the status line is painted (a
// timer would keep the test clock from moving on).
class CancelWhen : public QObject {
public:
    CancelWhen(TFormSysEx& form, std::function<bool()> when)
        : m_form(form), m_when(std::move(when)) {
        form.LStatus->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !core::Core::current().Transfer().Cancelled &&
            m_when())
            m_form.BCancel->click();
        return false;
    }

private:
    TFormSysEx& m_form;
    std::function<bool()> m_when;
};

// Each user performance of the bank either holds the synthesizer's data (it arrived whole)
// or is as it was before; returns how many arrived.
int checkEachSlotWholeOrUntouched(const cs1x::TBank& bank, const cs1x::TPerformanceImage& before,
                                  const sim::SynthMemory& synth) {
    // The two comparisons differ in reach: whole looks at the user data through sameUserData,
    // while untouched compares all bytes of the slot with the freshly initialised image. A slot
    // that is neither was stored with some of its blocks missing.
    int arrived = 0;
    for (std::size_t p = 0; p < 128; ++p) {
        const bool whole = sameUserData(bank[p], synth.user[p]);
        const bool untouched = std::memcmp(&bank[p], &before, sizeof bank[p]) == 0;
        EXPECT_TRUE(whole || untouched) << "slot " << p << " is half written";
        // The bool adds 1 for a slot that arrived and 0 for an untouched one.
        arrived += whole;
    }
    return arrived;
}

TEST_F(ReceiveTest, CancelDuringARequestedReceiveStoresOnlyWholeItemsWithoutABox) {
    start();
    selectWholeBank();
    acceptEverything();
    CancelWhen cancel(*form, [this] { return engine.ReceivedCount >= 40; });
    ASSERT_TRUE(receiveSelected());
    EXPECT_TRUE(dialogs.boxes.empty());
    int arrived = checkEachSlotWholeOrUntouched(bank, initial[0], synthMemory());
    EXPECT_GE(arrived, 5);
    EXPECT_LT(arrived, 128);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(ReceiveTest, CancelDuringAPassiveReceiveStoresOnlyWholeItems) {
    sim::SimOptions options;
    options.wireBytesPerSecond = sim::MidiWireBytesPerSecond;
    start(options);
    backend->synth().withSimulator([](sim::Simulator& s) { s.synth().panelDumpAll(); });
    CancelWhen cancel(*form, [this] { return engine.ReceivedCount >= 30; });
    EXPECT_FALSE(core.ReceiveBulkAll()) << "cancelled";
    EXPECT_TRUE(dialogs.boxes.empty());
    int arrived = checkEachSlotWholeOrUntouched(bank, initial[0], synthMemory());
    EXPECT_GE(arrived, 3);
    EXPECT_LT(arrived, 128);
}

TEST_F(ReceiveTest, TheSelectionDialogListsEveryItemAndTakesTheChoice) {
    start();
    modal->answer = [this](QDialog&) {
        EXPECT_EQ(select->Label1->text(), "Select the Items to receive:");
        EXPECT_EQ(select->Label2->text(), "In brackets the current.");
        std::vector<std::string> lines = select->Lines();
        EXPECT_EQ(lines.size(), 130u);
        EXPECT_EQ(lines[0].substr(0, 6), "001: (");
        EXPECT_EQ(lines[127].substr(0, 6), "128: (");
        EXPECT_EQ(lines[128].substr(0, 10), "Current: (");
        EXPECT_EQ(lines[129], "Utility (System-Dump)");
        select->LBSelect->item(4)->setSelected(true);
        select->LBSelect->item(8)->setSelected(true);
        return int(QDialog::Accepted);
    };
    int selectedPerformance = -1;
    QObject::connect(&core, &core::Core::userPerformanceChosen,
                     [&](int p) { selectedPerformance = p; });
    ASSERT_TRUE(core.ReceiveChosenItems());
    EXPECT_EQ(selectedPerformance, 4) << "the lowest of 5 and 9, counted from 0";
    sim::SynthMemory synth = synthMemory();
    EXPECT_TRUE(sameUserData(bank[4], synth.user[4]));
    EXPECT_TRUE(sameUserData(bank[8], synth.user[8]));
}

TEST_F(ReceiveTest, OfflineTheReceiveOffersToGoOnline) {
    start();
    MidiInPort->Stop();
    MidiInPort->Close();
    dialogs.answers = {platform::ui::Answer::No};
    EXPECT_FALSE(core.ReceiveCurrent());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "You are not online.\r\nDo you want to go online now ?");
    EXPECT_EQ(dialogs.boxes[0].helpTopic, 48);
    // Yes: the core opens the ports, finds the synthesizer, and the receive goes on.
    dialogs.answers = {platform::ui::Answer::Yes};
    EXPECT_TRUE(core.ReceiveCurrent());
}

} // namespace
} // namespace transfer_test
