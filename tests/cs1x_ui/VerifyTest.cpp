// A whole-bank send from the transfer window is received back and checked: a slot that never
// arrives is named in a box; with the setting off the send ends as it always did.

#include "TransferFixture.h"

#include "sim/FactoryBanks.h"

#include <cstring>

namespace {

using transfer_test::TransferFixture;
using VerifyTest = TransferFixture;

void fillWithPresets(cs1x::TBank& bank) {
    for (std::size_t p = 0; p < 128; ++p)
        std::memcpy(&bank[p], sim::PresetBankImages[p].data(), sizeof bank[p]);
}

TEST_F(VerifyTest, ASlotThatNeverArrivesIsNamedAfterTheWholeBankSend) {
    sim::SimOptions options;
    options.faults.lostBlocks = {{9, 4}};
    start(options);
    fillWithPresets(bank);
    engine.SendSpeed = 231;
    core.VerifyBankSends = true;
    selectWholeBank();
    sendSelected();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const std::string& text = dialogs.boxes[0].text;
    EXPECT_NE(text.find("did not arrive correctly"), std::string::npos) << text;
    EXPECT_NE(text.find("\n10 "), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "only that slot: " << text;
    // The selection is the send's again.
    EXPECT_TRUE(std::all_of(engine.Selected.begin(), engine.Selected.begin() + 128,
                            [](bool s) { return s; }));
}

TEST_F(VerifyTest, WithTheSettingOffNothingIsReceivedBack) {
    sim::SimOptions options;
    options.faults.lostBlocks = {{9, 4}};
    start(options);
    fillWithPresets(bank);
    engine.SendSpeed = 231;
    core.VerifyBankSends = false;
    engine.ReceivedCount = -1;
    selectWholeBank();
    sendSelected();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(engine.ReceivedCount, -1) << "no receive ran";
}

} // namespace
