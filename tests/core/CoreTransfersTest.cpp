// The core's receives and sends against the virtual CS1x, without a window: one table of
// {faults, what is transferred, what must be stored}, and the rules of pacing.

#include "CoreFixture.h"

#include "sim/FactoryBanks.h"

#include <cstring>

namespace core_test {
namespace {

enum class Kind {
    Receive,     // the requested receive of the items
    Passive,     // the passive receive of the synthesizer's panel dump
    PassiveLate, // the same, the dump starting 42 s after the receive began
    Send,        // a send of the items (the preset performances in the bank)
};

struct TransferRow {
    const char* name;
    sim::SimOptions options;
    Kind kind;
    std::vector<int> items;     // Receive, Send: the items; empty: the whole bank
    bool withUtility = false;   // the utility too
    int downloadErrors = 0;     // error boxes of the receive
    std::vector<int> arrive;    // items that must hold the synthesizer's data; empty: all chosen
    std::vector<int> untouched; // items that must be as before
    int fewestWhole = 128;      // at least this many user slots whole, the rest as before
    int mostWhole = 128;        // at most this many
    DWORD atLeastMs = 0;        // the transfer takes at least this long (time-outs)
    std::int32_t receivedCount = -1; // blocks counted; -1: not checked
};

sim::SimOptions faults(double drop, double corrupt, double wrong, std::uint32_t seed) {
    sim::SimOptions o;
    o.faults.dropShare = drop;
    o.faults.corruptShare = corrupt;
    o.faults.wrongBlockShare = wrong;
    o.faults.seed = seed;
    return o;
}

sim::SimOptions silent(int item, int block) {
    sim::SimOptions o;
    o.faults.silentBlocks = {{item, block}};
    return o;
}

std::vector<int> range(int from, int to) {
    std::vector<int> items;
    for (int i = from; i <= to; ++i)
        items.push_back(i);
    return items;
}

// The bank the sends take: the preset performances, unlike anything the synthesizer holds.
void fillWithPresets(cs1x::TBank& bank) {
    for (std::size_t p = 0; p < 128; ++p)
        std::memcpy(&bank[p], sim::PresetBankImages[p].data(), sizeof bank[p]);
}

class CoreTransferTable : public CoreFixture, public ::testing::WithParamInterface<TransferRow> {};

TEST_P(CoreTransferTable, StoresWhatArrivedWholeAndNothingHalf) {
    const TransferRow& row = GetParam();
    start(row.options);
    std::vector<int> chosenUser = row.items.empty() ? range(0, 127) : row.items;
    core::ItemSet items;
    for (int i : chosenUser)
        items.Add(i);
    if (row.withUtility)
        items.Add(cs1x::ItemUtility);
    int selected = -1;
    // The connections go with it, before the values they write.
    QObject listen;
    QObject::connect(&core, &core::Core::userPerformanceChosen, &listen,
                     [&](int p) { selected = p; });
    const auto before = std::make_unique<cs1x::TBank>(bank);
    const DWORD start = timeGetTime();
    switch (row.kind) {
    case Kind::Receive:
        ASSERT_TRUE(core.ReceiveItems(items, {}));
        break;
    case Kind::Passive:
        backend->synth().withSimulator([](sim::Simulator& s) { s.synth().panelDumpAll(); });
        ASSERT_TRUE(core.ReceiveBulkAll());
        break;
    case Kind::PassiveLate:
        // As a slow panel would: the dump starts once the receive listens, 42 s after it began.
        views.onShown = [this] {
            views.onShown = nullptr;
            clock.clock().advance(42000);
            backend->synth().withSimulator([](sim::Simulator& s) { s.synth().panelDumpAll(); });
        };
        ASSERT_TRUE(core.ReceiveBulkAll());
        break;
    case Kind::Send:
        fillWithPresets(bank);
        engine.SendSpeed = 231; // no pauses: the table is about the bytes
        ASSERT_TRUE(core.SendItems(items));
        break;
    }
    EXPECT_GE(timeGetTime() - start, row.atLeastMs);
    EXPECT_EQ(views.downloadErrors, row.downloadErrors);
    EXPECT_TRUE(views.sendErrors.empty());
    EXPECT_EQ(MidiInPort->OnMidiInput, nullptr) << "the handler before is back";
    if (row.receivedCount >= 0) {
        EXPECT_EQ(engine.ReceivedCount, row.receivedCount);
    }

    const sim::SynthMemory synth = synthMemory();
    // Where only some slots arrive whole (fewestWhole), which ones is the faults' choice.
    const std::vector<int> arrive = row.fewestWhole < 128 ? std::vector<int>{}
                                    : row.arrive.empty()  ? chosenUser
                                                          : row.arrive;
    for (int p : arrive) {
        if (p == cs1x::ItemCurrent) {
            EXPECT_TRUE(sameUserData(current, synth.edit)) << "the current performance";
        } else {
            EXPECT_TRUE(sameUserData(bank[std::size_t(p)], synth.user[std::size_t(p)]))
                << "slot " << p;
        }
    }
    for (int p : row.untouched)
        EXPECT_EQ(std::memcmp(&bank[std::size_t(p)], &(*before)[std::size_t(p)],
                              sizeof bank[std::size_t(p)]),
                  0)
            << "slot " << p << " stays as it was";
    if (row.fewestWhole < 128) {
        int whole = 0;
        for (std::size_t p = 0; p < 128; ++p) {
            const bool arrived = sameUserData(bank[p], synth.user[p]);
            const bool same = std::memcmp(&bank[p], &(*before)[p], sizeof bank[p]) == 0;
            EXPECT_TRUE(arrived || same) << "slot " << p << " is half written";
            whole += arrived;
        }
        EXPECT_GE(whole, row.fewestWhole);
        EXPECT_LE(whole, row.mostWhole);
    }
    const bool utilityCarried =
        row.withUtility || row.kind == Kind::Passive || row.kind == Kind::PassiveLate;
    if (utilityCarried && row.downloadErrors == 0) {
        EXPECT_TRUE(std::equal(synth.utility.begin(), synth.utility.end(),
                               utility.begin() + cs1x::BlockHeaderSize))
            << "the utility";
    }
    if (row.kind == Kind::Receive && row.downloadErrors == 0 && row.items.empty()) {
        EXPECT_EQ(selected, 0) << "the lowest stored performance is selected";
    }
}

// GCC 12 takes a member that a designated initializer leaves to its default for one forgotten.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
INSTANTIATE_TEST_SUITE_P(
    Transfers, CoreTransferTable,
    ::testing::Values(
        TransferRow{.name = "RequestedWholeBankAndUtility",
                    .kind = Kind::Receive,
                    .withUtility = true,
                    .receivedCount = 897},
        TransferRow{.name = "DroppedRepliesAreAskedForAgain",
                    .options = faults(0.1, 0, 0, 7),
                    .kind = Kind::Receive},
        TransferRow{.name = "CorruptAndWrongRepliesNeverLand",
                    .options = faults(0, 0.15, 0.1, 3),
                    .kind = Kind::Receive,
                    .items = {0, 1, 2, 3, 4, 5, 6, 7, cs1x::ItemCurrent}},
        // Layer 1 of performance 6 never answers: six tries of 1000 ms, then the error.
        TransferRow{.name = "ASilentBlockEndsAfterTheSixthTry",
                    .options = silent(5, 3),
                    .kind = Kind::Receive,
                    .items = {2, 3, 5, 9},
                    .downloadErrors = 1,
                    .arrive = {2, 3},
                    .untouched = {5, 9},
                    .atLeastMs = 6000},
        TransferRow{.name = "PassivePanelDump", .kind = Kind::Passive, .receivedCount = 897},
        // Incomplete before 41 s: the error, and the whole items kept.
        TransferRow{.name = "PassiveWithBlocksMissingEarly",
                    .options = faults(0.02, 0, 0, 11),
                    .kind = Kind::Passive,
                    .downloadErrors = 1,
                    .fewestWhole = 65,
                    .mostWhole = 127},
        TransferRow{.name = "PassiveAfterFortyOneSecondsFetchesWhatIsMissing",
                    .options = faults(0.05, 0, 0, 5),
                    .kind = Kind::PassiveLate},
        TransferRow{.name = "ASentBankReadsBackByteForByte", .kind = Kind::Send}),
    [](const auto& info) { return std::string(info.param.name); });
#pragma GCC diagnostic pop

TEST_F(CoreFixture, PaceFollowsTheSendSpeed) {
    struct Row {
        int speed, length, ms;
    };
    for (Row row : {Row{100, 57, 44}, Row{100, 52, 40}, Row{0, 57, 908}, Row{0, 52, 828},
                    Row{230, 57, 0}, Row{231, 57, 0}, Row{231, 5000, 0}})
        EXPECT_EQ(cs1x::DumpTransfer::PaceMs(row.speed, row.length), row.ms)
            << row.speed << " / " << row.length;
}

TEST_F(CoreFixture, EachSentBlockIsFollowedByItsPause) {
    start();
    engine.SendSpeed = 100;
    const DWORD before = timeGetTime();
    ASSERT_TRUE(core.SendItems({0}));
    // common 44, effect (32 bytes) 23, controller (20 bytes) 13, four layers of 40.
    EXPECT_EQ(timeGetTime() - before, 44u + 23u + 13u + 4u * 40u);
}

TEST_F(CoreFixture, TheUtilitySentAloneIsFollowedByFourHundredMilliseconds) {
    start();
    for (bool alone : {true, false}) {
        engine.SendSpeed = 231;
        const DWORD before = timeGetTime();
        ASSERT_TRUE(core.SendItems(alone ? core::ItemSet{cs1x::ItemUtility}
                                         : core::ItemSet{cs1x::ItemUtility, 3}));
        EXPECT_EQ(timeGetTime() - before, alone ? 400u : 0u);
    }
}

TEST_F(CoreFixture, AWholeBankSendIsVerifiedAndASlotThatNeverArrivesIsNamed) {
    sim::SimOptions options;
    options.faults.lostBlocks = {{9, 4}};
    start(options);
    fillWithPresets(bank);
    engine.SendSpeed = 231;
    core.VerifyBankSends = true;
    ASSERT_TRUE(core.SendItems(core::ItemSet::UserBank()));
    ASSERT_EQ(views.stillWrong.size(), 1u);
    const std::string& text = views.stillWrong[0];
    EXPECT_NE(text.find("did not arrive correctly"), std::string::npos) << text;
    EXPECT_NE(text.find("\n10 "), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "only that slot: " << text;
    // With the setting off nothing is received back.
    core.VerifyBankSends = false;
    engine.ReceivedCount = -1;
    ASSERT_TRUE(core.SendItems(core::ItemSet::UserBank()));
    EXPECT_EQ(views.stillWrong.size(), 1u);
    EXPECT_EQ(engine.ReceivedCount, -1) << "no receive ran";
}

} // namespace
} // namespace core_test
