// What the transfer window adds to the core's sends against the virtual CS1x: its Cancel button
// (before the next item, and inside a performance with every pause kept), its gauge, and the
// selection dialog. The bytes and pauses of a send are the core's rules (tests/core).

#include "TransferFixture.h"

#include "sim/FactoryBanks.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <chrono>
#include <cstring>

namespace transfer_test {
namespace {

using SendTest = TransferFixture;

// The bank the tests send: the preset performances, unlike anything the synthesizer holds.
void fillWithPresets(cs1x::TBank& bank) {
    for (std::size_t p = 0; p < 128; ++p)
        std::memcpy(&bank[p], sim::PresetBankImages[p].data(), sizeof bank[p]);
}

TEST_F(SendTest, CancelEndsTheSendBeforeTheNextItemWithoutABox) {
    start();
    fillWithPresets(bank);
    selectWholeBank();
    engine.SendSpeed = 100;
    // Cancel while the status line shows the tenth performance.
    struct CancelAtTen : QObject {
        TFormSysEx& form;
        explicit CancelAtTen(TFormSysEx& f) : form(f) { f.LStatus->installEventFilter(this); }
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && form.LStatus->text().startsWith("Send 10 "))
                form.BCancel->click();
            return false;
        }
    } cancel(*form);
    sendSelected();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_FALSE(form->isVisible());
    untilPlayed(9 * 7);
    sim::SynthMemory synth = synthMemory();
    int sent = 0;
    for (std::size_t p = 0; p < 128; ++p)
        sent += sameUserData(bank[p], synth.user[p]);
    EXPECT_EQ(sent, 9) << "the tenth and later are not sent";
}

// Cancel in the middle of a performance ends the send after it, but the performance itself goes
// out whole with every pause: the synthesizer takes each block in its own time.
TEST_F(SendTest, CancelInsideAPerformanceStillPausesAfterEachOfItsBlocks) {
    platform::useManualClock(nullptr); // the loopback stamps real time
    startOnLoopback();
    fillWithPresets(bank);
    selectItems({0, 1});
    engine.SendSpeed = 0; // pauses of 316 to 908 ms
    // Cancel once the common blocks of the first performance are out (the gauge's first step).
    QObject::connect(form->Gauge1, &QProgressBar::valueChanged, form.get(), [this](int value) {
        if (value > 0 && !engine.Cancelled)
            form->BCancel->click();
    });
    sendSelected();
    const std::int64_t returnedUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(engine.Cancelled);
    ASSERT_TRUE(loopback->waitSent(7, 3000));
    std::vector<platform::LoopbackBackend::Sent> sent = loopback->sent();
    ASSERT_EQ(sent.size(), 7u) << "the second performance is not sent";
    // Each block is followed by its pause before the next leaves (or the send returns). The
    // worker stamps a block when it leaves, a little after it was handed over.
    constexpr std::int64_t SlackUs = 20'000;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const std::int64_t next = i + 1 < sent.size() ? sent[i + 1].timeUs : returnedUs;
        const int pause = cs1x::DumpTransfer::PaceMs(0, int(sent[i].bytes.size()));
        EXPECT_GE(next - sent[i].timeUs, std::int64_t(pause) * 1000 - SlackUs)
            << "after block " << i << " of " << sent[i].bytes.size() << " bytes";
    }
}

TEST_F(SendTest, TheCurrentPerformanceGoesOutAsAUserPerformance) {
    start();
    std::memcpy(&current, sim::PresetBankImages[17].data(), sizeof current);
    engine.SendSpeed = 231;
    core.SendCurrentAsUser(70);
    untilPlayed(7);
    EXPECT_TRUE(sameUserData(current, synthMemory().user[70]));
    EXPECT_EQ(form->Gauge1->value(), 100);
}

TEST_F(SendTest, TheSelectionDialogStartsWithTheBankAndTheUtility) {
    start();
    modal->answer = [this](QDialog&) {
        std::vector<int> tags = select->SelectedTags();
        EXPECT_EQ(tags.size(), 129u);
        EXPECT_EQ(std::count(tags.begin(), tags.end(), cs1x::ItemCurrent), 0);
        EXPECT_TRUE(select->BAll->isVisibleTo(select.get()));
        select->BNoneClick();
        EXPECT_TRUE(select->SelectedTags().empty());
        select->BInvertClick();
        EXPECT_EQ(select->SelectedTags().size(), 130u);
        return int(QDialog::Rejected);
    };
    core.SendChosenItems();
    EXPECT_EQ(modal->shown, std::vector<std::string>{"Select"});
}

} // namespace
} // namespace transfer_test
