// The transfer engine on its own, driven with the virtual CS1x and a manual clock without any
// window: the receives with their retries and storing, the rules of storing, the send with its
// pauses and cancel, and a receive that follows a send.

#include "EngineFixture.h"

#include "cs1x/BulkDump.h"
#include "sim/FactoryBanks.h"

#include <chrono>
#include <cstring>

namespace engine_test {
namespace {

using Bytes = std::vector<BYTE>;
using Engine = cs1x::DumpTransfer;

// A complete bulk dump of one block of `image`, as the synthesizer sends it.
template <std::size_t Size>
Bytes dump(cs1x::TBlockImage<Size> image, BYTE kind, int layer, BYTE low, int number) {
    // The block is taken by value, so building the dump in it leaves the caller's image alone. The
    // returned length cuts off whatever the block holds behind the message.
    const WORD length = cs1x::BuildBulkDump(kind, layer, low, number, image);
    return Bytes(image.begin(), image.begin() + length);
}

// Copies the raw bytes of preset p, counted from 0. The index is not checked, so p must stay
// within 0..127.
cs1x::TPerformanceImage preset(int p) {
    cs1x::TPerformanceImage image{};
    std::memcpy(&image, sim::PresetBankImages[std::size_t(p)].data(), sizeof image);
    return image;
}

using DumpTransferTest = EngineFixture;

TEST_F(DumpTransferTest, RequestedReceiveOfTheBankAndUtilityStoresEveryItemAndShowsIt) {
    start();
    selectWholeBank();
    engine.Selected[cs1x::ItemUtility] = true;
    acceptEverything();
    // -1 is not a performance number, so the later check for 0 proves that the callback was
    // called.
    int selected = -1, refreshes = 0;
    engine.SelectPerformance = [&](int p) { selected = p; };
    engine.RefreshControlPanel = [&] { ++refreshes; };
    ASSERT_TRUE(engine.ReceiveItems(Engine::SelectionDialog::Skip));
    // 128 performances of seven blocks each (common, effect, controller and four layers) are 896;
    // the utility adds one more.
    EXPECT_EQ(engine.ExpectedCount, 897);
    EXPECT_EQ(engine.ReceivedCount, 897);
    sim::SynthMemory synth = memory();
    for (std::size_t p = 0; p < 128; ++p)
        EXPECT_TRUE(sameUserData(bank[p], synth.user[p])) << "slot " << p;
    // Only the data is compared: the stored image begins with the header of the dump, which the
    // synthesizer's memory does not have.
    EXPECT_TRUE(std::equal(synth.utility.begin(), synth.utility.end(),
                           utility.begin() + cs1x::BlockHeaderSize));
    EXPECT_TRUE(std::all_of(engine.Complete.begin(), engine.Complete.begin() + 128,
                            [](bool c) { return c; }));
    // The current performance was not selected, so it must not be marked complete although
    // everything else is.
    EXPECT_FALSE(engine.Complete[cs1x::ItemCurrent]);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(refreshes, 0);
    // Shown once with the progress timer, hidden again; no retry, no box.
    EXPECT_EQ(view.shown, 1);
    EXPECT_EQ(view.hidden, 1);
    EXPECT_EQ(view.timers, 1);
    EXPECT_EQ(view.captions, std::vector<std::string>{"Receive"});
    EXPECT_EQ(view.count("Receiving PFM Nr.1"), 8) << "shown first, then with each request";
    EXPECT_EQ(view.count("Receiving Utility"), 1);
    EXPECT_EQ(view.countStartingWith("Retry: "), 0);
    EXPECT_EQ(view.downloadErrors, 0);
    EXPECT_EQ(in->OnMidiInput, nullptr) << "the handler before is back";
}

TEST_F(DumpTransferTest, ASilentBlockIsAskedForSixTimesThenTheWholeItemsAreStored) {
    sim::SimOptions options;
    // Item numbers count from 0 here, while the texts of the view count from 1: item 5 appears as
    // "PFM Nr.6".
    options.faults.silentBlocks = {{5, 3}}; // layer 1 of performance 6
    start(options);
    selectItems({2, 5, 9});
    acceptEverything();
    const DWORD before = timeGetTime();
    // The receive still returns true, although one block never came; the failure is reported
    // through the view.
    ASSERT_TRUE(engine.ReceiveItems(Engine::SelectionDialog::Skip));
    // The first request and five retries all go unanswered, and together they take at least six
    // seconds on the clock the engine uses.
    EXPECT_GE(timeGetTime() - before, 6000u);
    EXPECT_EQ(view.downloadErrors, 1);
    EXPECT_EQ(view.count("Retry: Receiving PFM Nr.6"), 5);
    EXPECT_EQ(view.depth, 0);
    // The items fall into three groups: 2 was whole before the failure and is stored, 5 lacks a
    // block and is dropped entirely, and 9 comes after the failure and is no longer requested.
    EXPECT_TRUE(sameUserData(bank[2], memory().user[2]));
    EXPECT_FALSE(engine.Complete[5]);
    EXPECT_EQ(std::memcmp(&bank[5], &initial[0], sizeof bank[5]), 0) << "incomplete: untouched";
    EXPECT_EQ(std::memcmp(&bank[9], &initial[0], sizeof bank[9]), 0) << "never asked for";
}

TEST_F(DumpTransferTest, PassiveReceiveOfThePanelDumpStoresTheBankAndAnswersThePanel) {
    start();
    int selected = -1;
    engine.SelectPerformance = [&](int p) { selected = p; };
    // The simulator starts the dump by itself, as if from its panel; ReceiveBulkAll then only has
    // to listen and sends no selection of its own.
    backend->synth().withSimulator([](sim::Simulator& s) { s.synth().panelDumpAll(); });
    ASSERT_TRUE(engine.ReceiveBulkAll());
    EXPECT_EQ(engine.ReceivedCount, 897);
    EXPECT_EQ(view.downloadErrors, 0);
    sim::SynthMemory synth = memory();
    for (std::size_t p = 0; p < 128; ++p)
        EXPECT_TRUE(sameUserData(bank[p], synth.user[p])) << "slot " << p;
    // The performance selected afterwards is 1 here, whereas the requested receive of the bank
    // selects 0.
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(view.shown, view.hidden);
}

// The counting handler of the passive receive, message by message.
TEST_F(DumpTransferTest, CountingTakesEachIntactBlockOnceAndOnlyOfTheAcceptedKinds) {
    cs1x::TPerformanceImage image = preset(3);
    cs1x::TUtilityImage utilityImage{};
    cs1x::InitUtility(utilityImage);
    // Both user dumps carry number 7, which is the ArrivedItem that the rows expect. They are
    // different blocks, so together they count as two.
    Bytes user = dump(image.Common, cs1x::AddressUser, 0, cs1x::LowCommon, 7);
    Bytes userLayer = dump(image.layer(2), cs1x::AddressUser, 2, cs1x::LowCommon, 7);
    Bytes currentBlock = dump(image.Common, cs1x::AddressCurrent, 0, cs1x::LowCommon, 0);
    Bytes utilityDump = dump(utilityImage, cs1x::AddressUtility, 0, 0, 0);
    Bytes damaged = user;
    // Byte 20 lies in the data behind the header. Flipping one bit there leaves the addressing
    // right but makes the checksum wrong.
    damaged[20] ^= 0x01;
    struct Row {
        const char* what;
        std::vector<Bytes> messages;
        int received;
        int arrivedItem;
    };
    const std::vector<Row> rows = {
        {"a block", {user}, 1, 7},
        {"the same block twice", {user, user}, 1, 7},
        {"two blocks of one item", {user, userLayer}, 2, 7},
        {"a damaged block", {damaged}, 0, -1},
        {"a current block while only user blocks count", {currentBlock}, 0, cs1x::ItemUtility},
        {"the utility twice", {utilityDump, utilityDump}, 1, cs1x::ItemUtility},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // One engine serves all rows. A flag left from an earlier row would make the same block
        // look like a repeat, and it would not be counted.
        for (auto& flags : engine.RecvFlags)
            flags.fill(false);
        engine.ReceivedCount = 0;
        // With one block expected, the first utility dump already brings the progress to 100
        // percent.
        engine.ExpectedCount = 1;
        engine.UtilityReceived = false;
        engine.ArrivedItem = -1;
        engine.AcceptUser = true;
        engine.AcceptCurrent = false;
        view.progress.clear();
        // The object lives until the end of the row, so every message below arrives while the
        // engine is in its counting state.
        Engine::Listening counting(engine, Engine::Handler::Counting);
        for (const Bytes& m : row.messages)
            engine.Arrived(m);
        EXPECT_EQ(engine.ReceivedCount, row.received);
        EXPECT_EQ(engine.ArrivedItem, row.arrivedItem);
        // Progress is reported once even when the utility comes twice, because the repeat is not
        // counted. The rows with performance blocks report none.
        EXPECT_EQ(view.progress,
                  row.messages.front() == utilityDump ? std::vector<int>{100} : std::vector<int>{});
        engine.StoreQueued(); // empties the queue for the next row
    }
}

// Where one message is stored, for the switches of the entry points.
TEST_F(DumpTransferTest, StoringFollowsTheSwitchesAndCompleteness) {
    const cs1x::TPerformanceImage image = preset(20);
    cs1x::TUtilityImage changedUtility{};
    cs1x::InitUtility(changedUtility);
    // Changed from the default, because the utility image is reset to the defaults before each
    // row; an unchanged dump could not show whether it was stored.
    cs1x::dataByte(changedUtility, 0) = 9;
    // Number 5 differs from the target slot 9 set below, so the place where the block lands shows
    // which of the two numbers was used.
    const Bytes userCommon = dump(image.Common, cs1x::AddressUser, 0, cs1x::LowCommon, 5);
    const Bytes userLayer4 = dump(image.Layer[3], cs1x::AddressUser, 4, cs1x::LowCommon, 5);
    const Bytes currentCommon = dump(image.Common, cs1x::AddressCurrent, 0, cs1x::LowCommon, 0);
    const Bytes utilityDump = dump(changedUtility, cs1x::AddressUtility, 0, 0, 0);
    enum class Lands { Slot5, Slot9, Current, Utility, Nowhere };
    struct Row {
        const char* what;
        Bytes message;
        bool acceptUser, acceptCurrent, acceptUtility, userToCurrent, keepNumbers, complete;
        Lands lands;
    };
    // A user block goes to its own number when numbers are kept and to the target slot otherwise,
    // unless userToCurrent sends it to the current performance. An incomplete item is refused for
    // user and current blocks, but the utility is stored even though its row has complete set to
    // false.
    const std::vector<Row> rows = {
        {"user block, numbers kept", userCommon, true, false, false, false, true, true,
         Lands::Slot5},
        {"user layer into the target slot", userLayer4, true, false, false, false, false, true,
         Lands::Slot9},
        {"user block into the current performance", userCommon, true, false, false, true, false,
         true, Lands::Current},
        {"user block not accepted", userCommon, false, true, true, false, true, true,
         Lands::Nowhere},
        {"user block of an incomplete item", userCommon, true, false, false, false, true, false,
         Lands::Nowhere},
        {"current block", currentCommon, false, true, false, false, true, true, Lands::Current},
        {"current block of an incomplete item", currentCommon, false, true, false, false, true,
         false, Lands::Nowhere},
        {"utility", utilityDump, false, false, true, false, true, false, Lands::Utility},
        {"utility not accepted", utilityDump, true, true, false, false, true, true, Lands::Nowhere},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Every destination is put back first, since a block stored by an earlier row would look
        // like a hit in this one. The copies for comparison are taken only after that.
        for (int p = 0; p < 128; ++p)
            cs1x::InitBankSlot(bank, p);
        const cs1x::TBank bankBefore = bank;
        current = initial[0];
        cs1x::InitUtility(utility);
        const cs1x::TUtilityImage utilityBefore = utility;
        engine.UserBank = &bank;
        engine.EditBuffer = &current;
        engine.UtilityImage = &utility;
        engine.AcceptUser = row.acceptUser;
        engine.AcceptCurrent = row.acceptCurrent;
        engine.AcceptUtility = row.acceptUtility;
        engine.UserToCurrent = row.userToCurrent;
        engine.KeepNumbers = row.keepNumbers;
        engine.TargetSlot = 9;
        // Sets the flag for every item at once, so the row needs no knowledge of which item its
        // message belongs to.
        engine.Complete.fill(row.complete);
        int utilityChanges = 0;
        engine.UtilityChanged = [&] { ++utilityChanges; };
        engine.StoreMessage(row.message);

        const std::size_t n = row.message.size();
        // Only as many bytes as the message has are compared, since a block may be longer than its
        // dump. The size check comes first and keeps memcmp inside the target.
        auto holds = [&](std::span<const BYTE> target) {
            return n <= target.size() && std::memcmp(target.data(), row.message.data(), n) == 0;
        };
        // A layer dump has to be looked for in its layer and not in the common block. Layer[3] and
        // layer(4) are the same layer, since layer() counts from 1.
        const bool userLayer = row.message == userLayer4;
        auto slotHolds = [&](const cs1x::TPerformanceImage& slot) {
            return userLayer ? holds(slot.layer(4)) : holds(slot.Common);
        };
        // All four destinations are checked in every row, so a block that lands in the right place
        // and also in a wrong one fails.
        EXPECT_EQ(slotHolds(bank[5]), row.lands == Lands::Slot5);
        EXPECT_EQ(slotHolds(bank[9]), row.lands == Lands::Slot9);
        EXPECT_EQ(slotHolds(current), row.lands == Lands::Current);
        EXPECT_EQ(holds(utility), row.lands == Lands::Utility);
        EXPECT_EQ(utilityChanges, row.lands == Lands::Utility ? 1 : 0);
        int slotsChanged = 0;
        // Looks through the whole bank, so a write into a slot other than 5 or 9 is found too.
        for (std::size_t p = 0; p < 128; ++p)
            slotsChanged += std::memcmp(&bank[p], &bankBefore[p], sizeof bank[p]) != 0;
        EXPECT_EQ(slotsChanged, row.lands == Lands::Slot5 || row.lands == Lands::Slot9 ? 1 : 0);
        if (row.lands != Lands::Utility) {
            EXPECT_EQ(utility, utilityBefore);
        }
    }
}

TEST_F(DumpTransferTest, EachBlockSentIsFollowedByItsPause) {
    start();
    engine.SendSpeed = 100;
    selectItems({0});
    const DWORD before = timeGetTime();
    EXPECT_TRUE(engine.SendItems(Engine::SelectionDialog::Skip));
    // common 44, effect (32 bytes) 23, controller (20 bytes) 13, four layers of 40.
    EXPECT_EQ(timeGetTime() - before, 44u + 23u + 13u + 4u * 40u);
    EXPECT_EQ(view.progress, (std::vector<int>{0, 100, 100})) << "one item: two steps, limited";
}

TEST_F(DumpTransferTest, ACancelInsideAPerformanceFinishesItWithEveryPauseAndSendsNoMore) {
    start();
    for (std::size_t p = 0; p < 3; ++p)
        bank[p] = preset(int(p) + 40);
    engine.SendSpeed = 100;
    selectItems({0, 1, 2});
    // Cancel as the common blocks of the first performance are out (the first progress step).
    view.onProgress = [this](int percent) {
        // The progress starts with a report of 0. Cancelling on that one would stop the send
        // before the first performance is under way.
        if (percent > 0)
            engine.Cancelled = true;
    };
    const DWORD before = timeGetTime();
    EXPECT_FALSE(engine.SendItems(Engine::SelectionDialog::Skip)) << "cancelled";
    // The cancel arrives early in the performance, yet the total is the same 240 ms as for a
    // complete one: its remaining blocks still go out, each with its pause.
    EXPECT_EQ(timeGetTime() - before, 44u + 23u + 13u + 4u * 40u) << "every pause of the first";
    EXPECT_TRUE(view.sendErrors.empty());
    EXPECT_EQ(view.shown, 1);
    EXPECT_EQ(view.hidden, 1);
    // The send returns before the port is done, so the memory may be read only after all seven
    // blocks are played and the synthesizer has settled.
    testing_support::pumpUntil([this] { return played >= 7 && out->AllPlayed(); }, 5000);
    backend->synth().settle();
    sim::SynthMemory synth = memory();
    EXPECT_TRUE(sameUserData(bank[0], synth.user[0]));
    EXPECT_FALSE(sameUserData(bank[1], synth.user[1])) << "the next is not sent";
    // Seven blocks make exactly one performance; an eighth would belong to the next.
    EXPECT_EQ(played, 7);
}

// A receive right after a send waits until the port has played the send out, so its requests
// do not wait behind the dumps and time out.
TEST_F(DumpTransferTest, AReceiveRightAfterASendWaitsUntilThePortHasPlayedIt) {
    platform::useManualClock(nullptr); // the wire takes real time
    sim::SimOptions options;
    // Limits the simulated cable to the speed of real MIDI. A user performance takes 57 + 32 + 20
    // + 4 * 52 = 317 bytes, so 24 of them are 7608 bytes, or about 2.4 s at 3125 bytes per second.
    options.wireBytesPerSecond = sim::MidiWireBytesPerSecond;
    start(options);
    for (std::size_t p = 0; p < 24; ++p)
        bank[p] = preset(int(p));
    engine.SendSpeed = 231; // no pauses: 24 performances stay queued for about 2.4 s
    selectItems(
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23});
    // From here on the name start is this time and hides the fixture's start(), which therefore
    // has to be called earlier.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(engine.SendItems(Engine::SelectionDialog::Skip));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000))
        << "the send returns when the dumps are handed to the port";
    // Confirms the situation the test needs: dumps are still queued when the receive begins.
    EXPECT_FALSE(out->AllPlayed());
    // Slot 23 is cleared so that its later contents can only come from the receive. It was also
    // the last one sent, so the synthesizer holds it only after the whole queue has been played.
    cs1x::InitBankSlot(bank, 23);
    selectItems({23});
    acceptEverything();
    engine.SelfReceiveWait = 0;
    ASSERT_TRUE(engine.ReceiveItems(Engine::SelectionDialog::Skip));
    // Measured from before the send, so the time covers the playing of the queue. A receive that
    // did not wait would be finished well before 2000 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_EQ(view.countStartingWith("Retry: "), 0) << "no request waited behind the dumps";
    EXPECT_EQ(view.downloadErrors, 0);
    // Compared with the preset itself, because the slot in the bank is the very thing under test.
    EXPECT_TRUE(sameUserData(bank[23], sim::PerformanceData::fromImage(sim::PresetBankImages[23])));
}

TEST_F(DumpTransferTest, ReceivePresetsPutsThePanelOnThePresetBankAndCopiesEveryPreset) {
    start();
    int bankShown = 0;
    std::vector<int> shownNumbers;
    engine.ShowPresetBank = [&] {
        ++bankShown;
        // Checked inside the callback, because the order of the two callbacks can no longer be
        // seen once the receive is over.
        EXPECT_TRUE(shownNumbers.empty()) << "before the first performance";
    };
    engine.ShowPresetSelected = [&](int p) { shownNumbers.push_back(p); };
    engine.ReceivePresets();
    EXPECT_EQ(bankShown, 1);
    // One call for each preset, ending at 127, so numbers count from 0 and none is announced twice
    // without another being missed.
    ASSERT_EQ(shownNumbers.size(), 128u);
    EXPECT_EQ(shownNumbers.back(), 127);
    EXPECT_EQ(view.downloadErrors, 0);
    // Samples the first two, one in the middle and the last slot.
    for (int p : {0, 1, 64, 127})
        EXPECT_TRUE(sameUserData(bank[std::size_t(p)], sim::presetPerformance(p))) << "slot " << p;
}

TEST_F(DumpTransferTest, OfflineNothingIsAskedOrSent) {
    start();
    // Only the input is stopped and closed, yet that is enough to keep the send from going out as
    // well.
    in->Stop();
    in->Close();
    selectItems({0});
    acceptEverything();
    EXPECT_FALSE(engine.ReceiveItems(Engine::SelectionDialog::Skip));
    EXPECT_FALSE(engine.SendItems(Engine::SelectionDialog::Skip));
    engine.ReceivePresets();
    // Each of the three entry points asks the view once whether it is online, and gives up before
    // it shows the progress window.
    EXPECT_EQ(view.onlineChecks, 3);
    EXPECT_EQ(view.shown, 0);
    EXPECT_EQ(played, 0);
}

} // namespace
} // namespace engine_test
