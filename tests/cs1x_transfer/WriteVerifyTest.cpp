// Write and verify against a virtual CS1x that garbles or loses some of the dumps it receives:
// the slots that arrived wrong are found, sent again, and those that never arrive are named.

#include "cs1x/transfer/WriteVerify.h"

#include "cs1x_transfer/EngineFixture.h"

#include <algorithm>

namespace {

using Engine = cs1x::DumpTransfer;
using engine_test::sameUserData;

class WriteVerifyTest : public engine_test::EngineFixture {
protected:
    // Sends slots 0..n-1 (each a preset made different) and waits until the synthesizer has
    // taken them.
    void sendFirst(int n) {
        for (int p = 0; p < n; ++p) {
            cs1x::InitBankSlot(bank, p);
            cs1x::dataByte(bank[std::size_t(p)].layer(1), cs1x::LayerProgram) = BYTE(p + 1);
            cs1x::dataByte(bank[std::size_t(p)].Common, 0) = BYTE('A' + p);
            slots.push_back(p);
        }
        engine.Selected.fill(false);
        for (int p : slots)
            engine.Selected[std::size_t(p)] = true;
        ASSERT_TRUE(engine.SendItems(Engine::SelectionDialog::Skip));
        settle();
    }
    void settle() {
        testing_support::pumpUntil([this] { return out->AllPlayed(); }, 10000);
        backend->synth().settle();
    }
    std::vector<int> wrongOnSynth() {
        const sim::SynthMemory synth = memory();
        std::vector<int> wrong;
        for (int p : slots)
            if (!sameUserData(bank[std::size_t(p)], synth.user[std::size_t(p)]))
                wrong.push_back(p);
        return wrong;
    }
    std::vector<int> slots;
};

TEST_F(WriteVerifyTest, ASendThatArrivedWholeIsReceivedBackAndNothingIsSentAgain) {
    start();
    sendFirst(8);
    int sendHooks = 0;
    engine.SendStarting = [&](std::span<const int>) { ++sendHooks; };
    const auto outcome = cs1x::VerifySentPerformances(engine, slots);
    EXPECT_TRUE(outcome.resent.empty());
    EXPECT_TRUE(outcome.stillWrong.empty());
    EXPECT_EQ(engine.ReceivedCount, 8 * 7) << "every block came back";
    EXPECT_EQ(sendHooks, 0);
    EXPECT_TRUE(static_cast<bool>(engine.SendStarting)) << "the hook is back";
    EXPECT_EQ(engine.UserBank, &bank);
}

TEST_F(WriteVerifyTest, GarbledSlotsAreFoundAndSentAgainUntilTheyArriveRight) {
    sim::SimOptions options;
    options.faults.receiveCorruptShare = 0.06;
    options.faults.seed = 7;
    start(options);
    sendFirst(16);
    const std::vector<int> garbled = wrongOnSynth();
    ASSERT_FALSE(garbled.empty()) << "the seed garbles some";
    const auto before = engine.Selected;
    const auto outcome = cs1x::VerifySentPerformances(engine, slots);
    settle();
    // The first round sends again exactly the slots that arrived wrong.
    ASSERT_GE(outcome.resent.size(), garbled.size());
    EXPECT_EQ(std::vector<int>(outcome.resent.begin(),
                               outcome.resent.begin() + std::ptrdiff_t(garbled.size())),
              garbled);
    // Only the slots named still differ on the synthesizer.
    EXPECT_EQ(wrongOnSynth(), outcome.stillWrong);
    EXPECT_EQ(engine.Selected, before);
}

TEST_F(WriteVerifyTest, ASlotThatNeverArrivesIsSentThreeTimesMoreAndNamed) {
    sim::SimOptions options;
    options.faults.lostBlocks = {{5, 3}};
    start(options);
    sendFirst(8);
    const auto outcome = cs1x::VerifySentPerformances(engine, slots);
    EXPECT_EQ(outcome.resent, (std::vector<int>{5, 5, 5}));
    EXPECT_EQ(outcome.stillWrong, std::vector<int>{5});
    const std::string text = cs1x::StillWrongText(outcome.stillWrong, bank);
    EXPECT_NE(text.find("\n6 "), std::string::npos) << text;
    EXPECT_EQ(text.find("\n5 "), std::string::npos) << text;
}

TEST(DifferingBlocksTest, OnlyTheDataCountsBlockByBlock) {
    cs1x::TBank b{};
    cs1x::InitBankSlot(b, 0);
    cs1x::TPerformanceImage x = b[0], y = b[0];
    y.Common[2] ^= 0x0F; // the device byte of the header
    EXPECT_TRUE(cs1x::DifferingBlocks(x, y).empty());
    cs1x::dataByte(y.Controller, 3) ^= 1;
    cs1x::dataByte(y.layer(4), 40) ^= 1;
    EXPECT_EQ(cs1x::DifferingBlocks(x, y), (std::vector<int>{2, 6}));
}

} // namespace
