// The receive engines end to end against the virtual CS1x: the whole bank by request and by
// the panel's dump, the current performance and the utility, faults and cancel.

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
    int arrived = 0;
    for (std::size_t p = 0; p < 128; ++p) {
        const bool whole = sameUserData(bank[p], synth.user[p]);
        const bool untouched = std::memcmp(&bank[p], &before, sizeof bank[p]) == 0;
        EXPECT_TRUE(whole || untouched) << "slot " << p << " is half written";
        arrived += whole;
    }
    return arrived;
}

TEST_F(ReceiveTest, RequestedReceiveOfTheWholeBankStoresEveryPerformance) {
    start();
    selectWholeBank();
    engine.Selected[cs1x::ItemUtility] = true;
    acceptEverything();
    int refreshes = 0, selectedPerformance = -1;
    QObject::connect(&core, &core::Core::userPerformanceChosen,
                     [&](int p) { selectedPerformance = p; });
    QObject::connect(&core, &core::Core::panelRefreshRequested, [&] { ++refreshes; });
    ASSERT_TRUE(receiveSelected());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(engine.ExpectedCount, 897);
    EXPECT_EQ(engine.ReceivedCount, 897);
    sim::SynthMemory synth = synthMemory();
    for (std::size_t p = 0; p < 128; ++p)
        EXPECT_TRUE(sameUserData(bank[p], synth.user[p])) << "slot " << p;
    EXPECT_TRUE(std::equal(synth.utility.begin(), synth.utility.end(),
                           utility.begin() + cs1x::BlockHeaderSize));
    EXPECT_EQ(selectedPerformance, 0) << "the lowest stored performance is selected";
    EXPECT_EQ(refreshes, 0);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(MidiInPort->OnMidiInput, nullptr) << "the handler before is back";
}

TEST_F(ReceiveTest, CurrentPerformanceAndUtilityArriveIntoTheirImages) {
    sim::SimOptions options;
    start(options);
    backend->synth().withSimulator([](sim::Simulator& s) {
        s.memory().edit = s.memory().user[41];
        s.memory().utility[0x00] = 5;
    });
    ASSERT_TRUE(core.ReceiveCurrent());
    EXPECT_TRUE(sameUserData(current, synthMemory().user[41]));
    EXPECT_EQ(current.Common[6], 0x60) << "current performance address";
    for (auto& slot : bank)
        EXPECT_EQ(std::memcmp(&slot, &initial[0], sizeof slot), 0) << "the bank stays";

    ASSERT_TRUE(core.ReceiveUtility());
    EXPECT_EQ(engine.ExpectedCount, 1);
    EXPECT_EQ(cs1x::DumpTransfer::ProgressPercent(engine.ReceivedCount, engine.ExpectedCount), 100);
    EXPECT_EQ(cs1x::dataByte(utility, 0x00), 5);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ReceiveTest, UserPerformanceIntoTheCurrentOneLeavesTheBank) {
    start();
    ASSERT_TRUE(core.ReceiveUserToCurrent(9));
    EXPECT_TRUE(sameUserData(current, synthMemory().user[9]));
    EXPECT_EQ(std::memcmp(&bank[9], &initial[0], sizeof bank[9]), 0);
}

TEST_F(ReceiveTest, DroppedRepliesAreRequestedAgainUntilTheBankIsComplete) {
    sim::SimOptions options;
    options.faults.dropShare = 0.1;
    options.faults.seed = 7;
    start(options);
    selectWholeBank();
    acceptEverything();
    ASSERT_TRUE(receiveSelected());
    EXPECT_TRUE(dialogs.boxes.empty());
    sim::SynthMemory synth = synthMemory();
    for (std::size_t p = 0; p < 128; ++p)
        EXPECT_TRUE(sameUserData(bank[p], synth.user[p])) << "slot " << p;
}

TEST_F(ReceiveTest, CorruptAndWrongRepliesNeverLandAndAreAskedForAgain) {
    sim::SimOptions options;
    options.faults.corruptShare = 0.15;
    options.faults.wrongBlockShare = 0.1;
    options.faults.seed = 3;
    start(options);
    selectItems({0, 1, 2, 3, 4, 5, 6, 7, cs1x::ItemCurrent});
    acceptEverything();
    ASSERT_TRUE(receiveSelected());
    EXPECT_TRUE(dialogs.boxes.empty());
    sim::SynthMemory synth = synthMemory();
    for (std::size_t p = 0; p < 8; ++p)
        EXPECT_TRUE(sameUserData(bank[p], synth.user[p])) << "slot " << p;
    EXPECT_TRUE(sameUserData(current, synth.edit));
}

TEST_F(ReceiveTest, ASilentBlockEndsTheReceiveAfterTheSixthTryAndKeepsWhatCameWhole) {
    sim::SimOptions options;
    options.faults.silentBlocks = {{5, 3}}; // layer 1 of performance 6
    start(options);
    selectItems({2, 3, 5, 9});
    acceptEverything();
    std::vector<std::string> requests;
    const DWORD before = timeGetTime();
    ASSERT_TRUE(receiveSelected());
    EXPECT_GE(timeGetTime() - before, 6u * 1000u) << "six tries of 1000 ms";
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text,
              "An error occured while downloading.\r\nTry again or press help for more info.");
    EXPECT_EQ(dialogs.boxes[0].helpTopic, 43);
    sim::SynthMemory synth = synthMemory();
    EXPECT_TRUE(sameUserData(bank[2], synth.user[2]));
    EXPECT_TRUE(sameUserData(bank[3], synth.user[3]));
    EXPECT_EQ(std::memcmp(&bank[5], &initial[0], sizeof bank[5]), 0) << "incomplete: untouched";
    EXPECT_EQ(std::memcmp(&bank[9], &initial[0], sizeof bank[9]), 0) << "never asked for";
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

TEST_F(ReceiveTest, PassiveReceiveOfThePanelDumpStoresTheWholeBank) {
    start();
    backend->synth().withSimulator([](sim::Simulator& s) { s.synth().panelDumpAll(); });
    ASSERT_TRUE(core.ReceiveBulkAll());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(engine.ReceivedCount, 897);
    sim::SynthMemory synth = synthMemory();
    for (std::size_t p = 0; p < 128; ++p)
        EXPECT_TRUE(sameUserData(bank[p], synth.user[p])) << "slot " << p;
    EXPECT_TRUE(std::equal(synth.utility.begin(), synth.utility.end(),
                           utility.begin() + cs1x::BlockHeaderSize));
}

TEST_F(ReceiveTest, PassiveReceiveMissingBlocksEarlyShowsTheErrorAndKeepsWholeItems) {
    sim::SimOptions options;
    options.faults.dropShare = 0.02;
    options.faults.seed = 11;
    start(options);
    backend->synth().withSimulator([](sim::Simulator& s) { s.synth().panelDumpAll(); });
    ASSERT_TRUE(core.ReceiveBulkAll());
    ASSERT_EQ(dialogs.boxes.size(), 1u) << "incomplete before 41 s";
    EXPECT_EQ(dialogs.boxes[0].helpTopic, 43);
    int arrived = checkEachSlotWholeOrUntouched(bank, initial[0], synthMemory());
    EXPECT_GT(arrived, 64);
    EXPECT_LT(arrived, 128);
}

TEST_F(ReceiveTest, PassiveReceiveAfterFortyOneSecondsFetchesWhatIsMissing) {
    sim::SimOptions options;
    options.faults.dropShare = 0.05;
    options.faults.seed = 5;
    start(options);
    // The dump starts while the receive listens, 42 s after it began, as a slow panel would.
    QTimer::singleShot(0, [this] {
        clock->clock().advance(42000);
        backend->synth().withSimulator([](sim::Simulator& s) { s.synth().panelDumpAll(); });
    });
    ASSERT_TRUE(core.ReceiveBulkAll());
    EXPECT_TRUE(dialogs.boxes.empty());
    sim::SynthMemory synth = synthMemory();
    for (std::size_t p = 0; p < 128; ++p)
        EXPECT_TRUE(sameUserData(bank[p], synth.user[p])) << "slot " << p;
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
