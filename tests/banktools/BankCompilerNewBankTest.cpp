// The new bank's rules without a window: storage of the blocks, insertion with its positions
// and marks, moves, deletes, sorts, renaming and the capacity.

#include "banktools/BankCompilerTestData.h"
#include "cs1x/banks/NewBank.h"

#include "cs1x/PerformanceData.h"
#include "cs1x/files/SysExFiles.h"
#include "smf/TSMF.h"
#include "smf/TTrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using banktools::NewBank;

// The seed can be found again in the blocks: common data byte 20 holds the seed itself and data
// byte 5 of layer 4 holds the seed plus 4. The tests use these to tell whose blocks an entry has.
cs1x::TPerformanceImage performance(const std::string& name, BYTE category, BYTE seed) {
    return testing_support::markedPerformance(name, category, seed);
}

// Entry i's text without its number.
std::string label(const NewBank& bank, int i) {
    // The number, colon and blank take five characters, as in "006: ". An entry without a number
    // yet has five blanks there, so the cut fits both.
    return bank.Entry(i).text.substr(5);
}

// The positions come out in ascending order, so a test can compare them with a plain list.
std::vector<int> selectedEntries(const NewBank& bank) {
    std::vector<int> selected;
    for (int i = 0; i < bank.Count(); ++i)
        if (bank.Entry(i).selected)
            selected.push_back(i);
    return selected;
}

// The numbers of the entries read 001, 002, ... in order.
void expectNumbered(const NewBank& bank) {
    // Entries count from 0 and their numbers from 1. Checking the whole bank also finds entries
    // behind a change that kept their old number.
    for (int i = 0; i < bank.Count(); ++i)
        EXPECT_EQ(bank.Entry(i).text.substr(0, 5), banktools::EntryNumber(i + 1) + ": ") << i;
}

// Source performances in a track of their own, seven events each, as a file holds them.
class SourceFile {
public:
    void add(const cs1x::TPerformanceImage& p, int number) {
        std::vector<PTrackEvent> events;
        int kind = 0;
        for (std::span<const BYTE> block : cs1x::BlocksOf(p)) {
            // Addressed as user performance `number`: 70 pp for the common blocks, 7L pp for
            // layer L.
            std::vector<BYTE> bytes(block.begin(), block.end());
            ++kind;
            bytes[6] = BYTE(0x70 | (kind >= 4 ? kind - 3 : 0));
            bytes[7] = BYTE(number);
            events.push_back(m_track.AddSysEx(1, bytes.data(), std::uint32_t(bytes.size())));
        }
        m_performances.push_back(events);
    }
    PTrackEvent common(int i) const { return m_performances.at(std::size_t(i))[0]; }

private:
    // The track holds the events and the vectors below only point to them, so a SourceFile has to
    // stay alive as long as its lines are in use.
    TTrack m_track;
    std::vector<std::vector<PTrackEvent>> m_performances;
};

// A ten-entry bank: "Entry 0" .. "Entry 9", category Pf.
class TenEntries : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 10; ++i)
            bank.AddBlocks(cs1x::BlocksOf(performance("Entry " + std::to_string(i), 1, BYTE(i))),
                           i);
        bank.RenumberAll(false);
    }
    void select(std::initializer_list<int> entries) {
        bank.SelectAll(false);
        for (int i : entries)
            bank.SetSelected(i, true);
    }
    std::string name(int i) const { return bank.NameOf(i); }

    NewBank bank;
};

TEST(NewBankStorage, SevenEventsPerPerformanceInTheUserForm) {
    NewBank bank;
    bank.AddBlocks(cs1x::BlocksOf(performance("Grand", 1, 9)), 0);
    bank.AddBlocks(cs1x::BlocksOf(performance("Bass", 5, 3)), 1);
    ASSERT_EQ(bank.Count(), 2);
    // Header bytes and data bytes only: 9 + 46, 21, 9 and 41 each.
    const std::vector<std::uint32_t> lengths{55, 30, 18, 50, 50, 50, 50};
    const std::vector<std::array<BYTE, 3>> addresses{
        {0x70, 1, 0x00}, {0x70, 1, 0x30}, {0x70, 1, 0x50}, {0x71, 1, 0x00},
        {0x72, 1, 0x00}, {0x73, 1, 0x00}, {0x74, 1, 0x00}};
    PTrackEvent e = bank.Entry(1).event;
    for (std::size_t k = 0; k < 7; ++k, e = e->Next) {
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Status, 0xF0);
        EXPECT_EQ(e->Length, lengths[k]) << k;
        EXPECT_EQ(e->DataPtr[0], 0xF0);
        EXPECT_EQ(e->DataPtr[6], addresses[k][0]) << k;
        EXPECT_EQ(e->DataPtr[7], addresses[k][1]) << k;
        EXPECT_EQ(e->DataPtr[8], addresses[k][2]) << k;
    }
    EXPECT_EQ(bank.Entry(1).event->DataPtr[9 + 20], 3);
    EXPECT_EQ(bank.Entry(0).text, "     Pf:Grand   ");
    bank.RenumberAll(false);
    EXPECT_EQ(bank.Entry(0).text, "001: Pf:Grand   ");
    EXPECT_EQ(bank.Entry(1).text, "002: Ba:Bass    ");
}

TEST(NewBankStorage, TheCurrentPerformanceKeepsTwentyOneEffectBytes) {
    NewBank bank;
    cs1x::TPerformanceImage current = performance("Current", 2, 1);
    // With 0x60 the blocks are addressed as the current performance; the bank has to turn that
    // into the user address 0x70.
    current.Common[6] = 0x60;
    current.Effect[6] = 0x60;
    // Data byte 20 is the last one of the user form and byte 21 lies just beyond it. The first
    // must be kept and the second dropped: 9 header bytes and 21 data bytes give the length of 30.
    cs1x::dataByte(current.Effect, 21) = 0x55;
    cs1x::dataByte(current.Effect, 20) = 0x44;
    ASSERT_TRUE(bank.AddCurrent(current));
    PTrackEvent effect = bank.Entry(0).event->Next;
    EXPECT_EQ(effect->Length, 30u);
    EXPECT_EQ(effect->DataPtr[6], 0x70);
    EXPECT_EQ(effect->DataPtr[8], 0x30);
    EXPECT_EQ(effect->DataPtr[9 + 20], 0x44);
    // Unlike AddBlocks, AddCurrent numbers the new entry itself and leaves it selected.
    EXPECT_EQ(bank.Entry(0).text, "001: Cp:Current ");
    EXPECT_EQ(selectedEntries(bank), std::vector<int>{0});
}

TEST_F(TenEntries, ThreePerformancesDroppedOnEntryFiveGoToFiveSixSeven) {
    SourceFile file;
    for (int i = 0; i < 4; ++i)
        file.add(performance("File " + std::to_string(i), 5, BYTE(40 + i)), i);
    // File 1 is left out, so the chosen performances are not neighbours in the track. An insertion
    // that simply copied a run of events would bring in the wrong blocks.
    const std::vector<PTrackEvent> lines{file.common(0), file.common(2), file.common(3)};
    // GetAdrSMF is handed in as the way to find a block of a given kind, starting from a
    // performance's common event.
    bank.InsertFromList(lines, 5, true, cs1x::GetAdrSMF);
    ASSERT_EQ(bank.Count(), 13);
    EXPECT_EQ(bank.Entry(5).text, "006: Ba:File 0  ");
    EXPECT_EQ(bank.Entry(6).text, "007: Ba:File 2  ");
    EXPECT_EQ(bank.Entry(7).text, "008: Ba:File 3  ");
    EXPECT_EQ(selectedEntries(bank), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(bank.Entry(4).text, "005: Pf:Entry 4 ");
    EXPECT_EQ(bank.Entry(8).text, "009: Pf:Entry 5 ");
    EXPECT_EQ(bank.Entry(12).text, "013: Pf:Entry 9 ");
    expectNumbered(bank);
    // Each inserted performance has all seven of its own blocks.
    PTrackEvent layer4 = bank.Entry(6).event;
    // Six steps lead from the common event to layer 4. File 2 has seed 42, so data byte 5 of that
    // layer must be 42 + 4 = 46.
    for (int k = 1; k < 7; ++k)
        layer4 = layer4->Next;
    EXPECT_EQ(layer4->DataPtr[6], 0x74);
    EXPECT_EQ(layer4->DataPtr[9 + 5], 42 + 4);
    EXPECT_TRUE(bank.State.empty());
}

TEST_F(TenEntries, PositionsBeyondTheEndInsertAtTheEndAndMissingLinesAreSkipped) {
    SourceFile file;
    file.add(performance("Last", 3, 1), 0);
    // The null line stands for a performance that is missing. It uses up no position, so the bank
    // grows from 10 to 11, and position 99 is brought back to the end, entry 10.
    const std::vector<PTrackEvent> lines{nullptr, file.common(0)};
    bank.InsertFromList(lines, 99, true, cs1x::GetAdrSMF);
    ASSERT_EQ(bank.Count(), 11);
    EXPECT_EQ(bank.Entry(10).text, "011: Or:Last    ");
    EXPECT_EQ(selectedEntries(bank), std::vector<int>{10});
}

TEST_F(TenEntries, FilesDroppedOneAfterTheOtherFollowTheMarkedEntries) {
    // The second file goes behind everything the first one inserted, unwrapped.
    SourceFile first, second;
    first.add(performance("A1", 1, 1), 0);
    first.add(performance("A2", 1, 2), 1);
    second.add(performance("B1", 1, 3), 0);
    // With false as the third argument the caller frames the insertions itself: BeginChange once
    // before the first and Renumber once after the last. That way the marks of the first file are
    // still there when the second is inserted.
    bank.BeginChange();
    const std::vector<PTrackEvent> a{first.common(0), first.common(1)};
    bank.InsertFromList(a, 0, false, cs1x::GetAdrSMF);
    // The two entries just inserted at 0 and 1 are marked, so the first place behind them is 2.
    // Inserting at 0 again would put the second file in front of the first.
    const int j = bank.PastMarked(0);
    EXPECT_EQ(j, 2);
    const std::vector<PTrackEvent> b{second.common(0)};
    bank.InsertFromList(b, j, false, cs1x::GetAdrSMF);
    // The range includes its last entry, hence Count() - 1.
    bank.Renumber(0, bank.Count() - 1, false);
    EXPECT_EQ(label(bank, 0), "Pf:A1      ");
    EXPECT_EQ(label(bank, 1), "Pf:A2      ");
    EXPECT_EQ(label(bank, 2), "Pf:B1      ");
    EXPECT_EQ(label(bank, 3), "Pf:Entry 0 ");
    EXPECT_EQ(selectedEntries(bank), (std::vector<int>{0, 1, 2}));
    expectNumbered(bank);
}

TEST_F(TenEntries, InsertionStopsAtOneHundredTwentyEight) {
    SourceFile file;
    for (int i = 0; i < 120; ++i)
        file.add(performance("F" + std::to_string(i), 1, BYTE(i)), i % 128);
    std::vector<PTrackEvent> lines;
    for (int i = 0; i < 120; ++i)
        lines.push_back(file.common(i));
    // Ten entries leave room for 118 of the 120 performances. F0 to F117 go in, F118 and F119 do
    // not, and the old Entry 0 moves to position 118.
    bank.InsertFromList(lines, 0, true, cs1x::GetAdrSMF);
    EXPECT_EQ(bank.Count(), 128);
    EXPECT_EQ(bank.State, "Could not insert performances: Bank is full");
    // The 118 inserted before the limit stay, numbered and selected.
    EXPECT_EQ(label(bank, 117), "Pf:F117    ");
    EXPECT_EQ(label(bank, 118), "Pf:Entry 0 ");
    EXPECT_EQ(bank.SelectedCount(), 118);
    expectNumbered(bank);

    // Cleared so that the next check cannot pass on the message left by the first insertion.
    bank.State.clear();
    bank.InsertFromList(lines, 0, true, cs1x::GetAdrSMF);
    EXPECT_EQ(bank.State, "Could not insert performances: Bank is full");
    // The current performance is refused by the return value as well, with a message of its own.
    EXPECT_FALSE(bank.AddCurrent(performance("Cur", 1, 1)));
    EXPECT_EQ(bank.State, "Add Current PFM failed: New Bank is full.");
    EXPECT_EQ(bank.Count(), 128);
}

TEST_F(TenEntries, AnIncoherentSelectionIsNotMoved) {
    // Entry 4 is missing between 3 and 5. The move is refused as a whole: order and selection stay
    // as they were, and only the message tells why.
    select({2, 3, 5});
    bank.MoveSelection(-1);
    EXPECT_EQ(bank.State, "You have to select a coherent range of PFMs.");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(name(i), "Entry " + std::to_string(i) + " ");
    EXPECT_EQ(selectedEntries(bank), (std::vector<int>{2, 3, 5}));
}

// A move against either end of the bank is no error: nothing changes, and at the top the test also
// checks that no message is left.
TEST_F(TenEntries, UpAtTheFirstEntryDoesNothing) {
    select({0});
    bank.MoveSelection(-1);
    EXPECT_TRUE(bank.State.empty());
    EXPECT_EQ(name(0), "Entry 0 ");
    EXPECT_EQ(selectedEntries(bank), std::vector<int>{0});
    select({9});
    bank.MoveSelection(+1);
    EXPECT_EQ(name(9), "Entry 9 ");
}

// One move: the entries first to last, both included, are selected and moved by delta, where a
// negative delta means up.
struct MoveCase {
    int first, last, delta;
    std::vector<int> order; // old entry numbers in their new order
    std::vector<int> selected;
};

class MoveSelection : public TenEntries, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveSelection, TheBlockMovesAndStaysSelected) {
    const MoveCase& c = GetParam();
    bank.SelectAll(false);
    for (int i = c.first; i <= c.last; ++i)
        bank.SetSelected(i, true);
    bank.MoveSelection(c.delta);
    // order[i] is the old number of the entry that must now stand at i, and the names still carry
    // the old numbers.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(name(i), "Entry " + std::to_string(c.order[std::size_t(i)]) + " ") << i;
    EXPECT_EQ(selectedEntries(bank), c.selected);
    expectNumbered(bank);
}

// In the first row the block 3 to 5 goes up by one, so Entry 2 ends up behind it at position 5.
// The move by -7 is cut to -3, because only three entries lie above the block, and the one by +20
// to +4, because only four lie below.
INSTANTIATE_TEST_SUITE_P(
    Rows, MoveSelection,
    ::testing::Values(MoveCase{3, 5, -1, {0, 1, 3, 4, 5, 2, 6, 7, 8, 9}, {2, 3, 4}},
                      MoveCase{3, 5, +1, {0, 1, 2, 6, 3, 4, 5, 7, 8, 9}, {4, 5, 6}},
                      // A drag far up or down is limited to the ends of the bank.
                      MoveCase{3, 5, -7, {3, 4, 5, 0, 1, 2, 6, 7, 8, 9}, {0, 1, 2}},
                      MoveCase{3, 5, +20, {0, 1, 2, 6, 7, 8, 9, 3, 4, 5}, {7, 8, 9}},
                      MoveCase{0, 0, +2, {1, 2, 0, 3, 4, 5, 6, 7, 8, 9}, {2}}));

// Entry 6 takes the place of the first deleted entry and is selected in its stead, so a further
// delete would go on from there.
TEST_F(TenEntries, DeletingThreeToFiveSelectsTheEntryThatMovesUp) {
    select({3, 4, 5});
    bank.DeleteSelected();
    ASSERT_EQ(bank.Count(), 7);
    EXPECT_EQ(name(3), "Entry 6 ");
    EXPECT_EQ(selectedEntries(bank), std::vector<int>{3});
    EXPECT_EQ(bank.Entry(3).text, "004: Pf:Entry 6 ");
    expectNumbered(bank);
}

TEST_F(TenEntries, DeletingTheLastEntriesSelectsNothingAndAnEmptiedBankStartsAfresh) {
    // With the last entries deleted nothing moves up into their place, so no entry is selected.
    select({8, 9});
    bank.DeleteSelected();
    EXPECT_EQ(bank.Count(), 8);
    EXPECT_EQ(bank.SelectedCount(), 0);
    // This pointer may be used only until Clear, which makes a new object for the bank.
    TTrack* before = &bank.NewBankTrack();
    EXPECT_GT(before->Count(), 1);
    bank.Clear();
    EXPECT_EQ(bank.Count(), 0);
    // A new object with an empty track: the deleted entries' events are gone.
    EXPECT_EQ(bank.NewBankTrack().Count(), 1);
    EXPECT_EQ(bank.NewBankSMF().TrackCount(), 1);
    EXPECT_EQ(bank.NewBankSMF().Division(), 120);
}

TEST(NewBankSort, CategoryOrdersByAbbreviationThenNameAndNameByTheNameOnly) {
    NewBank bank;
    const std::vector<std::pair<std::string, BYTE>> performances{
        {"zeta", 1}, {"Alpha", 5}, {"Init", 0}, {"beta", 5}, {"Delta", 1}};
    for (const auto& [name, category] : performances)
        bank.AddBlocks(cs1x::BlocksOf(performance(name, category, 0)), bank.Count());
    bank.RenumberAll(false);
    bank.SetSelected(1, true);

    bank.SortCategory();
    std::vector<std::string> texts;
    for (const auto& entry : bank.Entries())
        texts.push_back(entry.text);
    EXPECT_EQ(texts,
              (std::vector<std::string>{"001: --:Init    ", "002: Ba:Alpha   ", "003: Ba:beta    ",
                                        "004: Pf:Delta   ", "005: Pf:zeta    "}));
    EXPECT_EQ(bank.SelectedCount(), 0);

    bank.SortName();
    texts.clear();
    for (const auto& entry : bank.Entries())
        texts.push_back(entry.text);
    EXPECT_EQ(texts,
              (std::vector<std::string>{"001: Ba:Alpha   ", "002: Ba:beta    ", "003: Pf:Delta   ",
                                        "004: --:Init    ", "005: Pf:zeta    "}));
}

TEST_F(TenEntries, RenamingToThreeLettersPadsWithBlanksAndClearsTheTopBit) {
    bank.Rename(4, "Pad");
    EXPECT_EQ(name(4), "Pad     ");
    EXPECT_EQ(bank.Entry(4).text, "005: Pf:Pad     ");
    // Ten characters, the first with its top bit set. 0xC1 without that bit is 0x41, the letter A,
    // and the name is cut to its eight characters.
    const std::string high{char(0xC1), 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'};
    bank.Rename(0, high);
    EXPECT_EQ(name(0), "Abcdefgh");
}

TEST(NewBankFill, TakeFromBankFillsAllSlotsAndCopyIntoInitialisesTheRest) {
    cs1x::TBank source{};
    for (int p = 0; p < 128; ++p)
        source[std::size_t(p)] = performance("Slot" + std::to_string(p), BYTE(p % 23), BYTE(p));
    NewBank bank;
    bank.TakeFromBank(source);
    ASSERT_EQ(bank.Count(), 128);
    EXPECT_EQ(bank.Entry(127).text, "128: Pd:Slot127 ");
    EXPECT_EQ(bank.SelectedCount(), 0);

    bank.SelectAll(false);
    for (int i = 3; i < 128; ++i)
        bank.SetSelected(i, true);
    bank.DeleteSelected();
    ASSERT_EQ(bank.Count(), 3);

    cs1x::TBank target = source;
    auto copy = [](PTrackEvent common, int kind, cs1x::TPerformanceImage& into) {
        cs1x::CopyBlockFromSMF(common, kind, cs1x::BlockImage(into, kind));
    };
    bank.CopyInto(target, copy, true);
    EXPECT_EQ(cs1x::PerformanceLabel(2, target, {}), "Cp:Slot2   ");
    EXPECT_EQ(cs1x::dataByte(target[2].layer(4), 5), 2 + 4);
    for (int p = 3; p < 128; ++p)
        EXPECT_EQ(cs1x::PerformanceLabel(p, target, {}), "--:InitPerf") << p;
}

// Performances kept without their headers (as the library keeps them) dragged in: the blocks
// get their user addresses, so each entry has all seven of its own.
TEST_F(TenEntries, DraggedPerformancesWithoutHeadersKeepTheirBlocksApart) {
    std::vector<cs1x::TPerformanceImage> dragged;
    for (int i = 0; i < 2; ++i) {
        const cs1x::TPerformanceImage p = performance("Drag " + std::to_string(i), 2, BYTE(60 + i));
        cs1x::TPerformanceImage bare{};
        for (int kind = 1; kind <= cs1x::BlockKinds; ++kind) {
            const auto from = cs1x::BlocksOf(p)[std::size_t(kind - 1)];
            std::copy(from.begin() + cs1x::BlockHeaderSize, from.end(),
                      cs1x::BlockImage(bare, kind).begin() + cs1x::BlockHeaderSize);
        }
        dragged.push_back(bare);
    }
    const std::vector<BYTE> bytes = banktools::PerformanceDragBytes(dragged);
    ASSERT_EQ(bytes.size(), 2 * banktools::DraggedPerformanceSize());
    const auto performances = banktools::DraggedPerformances(bytes);
    ASSERT_EQ(performances.size(), 2u);
    bank.InsertPerformances(performances, 2, true);
    ASSERT_EQ(bank.Count(), 12);
    EXPECT_EQ(bank.Entry(2).text, "003: Cp:Drag 0  ");
    EXPECT_EQ(bank.Entry(3).text, "004: Cp:Drag 1  ");
    EXPECT_EQ(bank.Entry(4).text, "005: Pf:Entry 2 ");
    EXPECT_EQ(selectedEntries(bank), (std::vector<int>{2, 3}));
    expectNumbered(bank);
    for (int kind = 2; kind <= cs1x::BlockKinds; ++kind) {
        const auto block = cs1x::GetAdrSMF(bank.Entry(3).event, kind);
        ASSERT_GE(block.size(), cs1x::BlockHeaderSize + cs1x::BlockDataSize(kind)) << kind;
        EXPECT_TRUE(std::equal(
            block.begin() + cs1x::BlockHeaderSize,
            block.begin() + std::ptrdiff_t(cs1x::BlockHeaderSize + cs1x::BlockDataSize(kind)),
            cs1x::BlocksOf(dragged[1])[std::size_t(kind - 1)].begin() + cs1x::BlockHeaderSize))
            << kind;
    }
    // Bytes that are no whole performances give none.
    EXPECT_TRUE(banktools::DraggedPerformances(std::span(bytes).first(bytes.size() - 1)).empty());
    EXPECT_TRUE(banktools::DraggedPerformances({}).empty());
    std::vector<BYTE> eightBit = bytes;
    eightBit[banktools::DraggedPerformanceSize() + cs1x::BlockHeaderSize + 30] = 0x90;
    EXPECT_TRUE(banktools::DraggedPerformances(eightBit).empty());
    EXPECT_EQ(banktools::DraggedPerformances(bytes).size(), 2u);
}

TEST(NewBankFill, DraggedPerformancesStopAtTheFullBank) {
    cs1x::TBank source{};
    for (int p = 0; p < 128; ++p)
        source[std::size_t(p)] = performance("Slot " + std::to_string(p), 1, BYTE(p));
    NewBank bank;
    bank.TakeFromBank(source);
    bank.SelectAll(false);
    // Deleting the last two entries leaves room for exactly two of the three dragged performances.
    bank.SetSelected(126, true);
    bank.SetSelected(127, true);
    bank.DeleteSelected();
    ASSERT_EQ(bank.Count(), 126);
    const std::vector<cs1x::TPerformanceImage> dragged{
        performance("One", 3, 1), performance("Two", 3, 2), performance("Three", 3, 3)};
    const std::vector<BYTE> bytes = banktools::PerformanceDragBytes(dragged);
    // One and Two go to 0 and 1, which fills the bank, and Three is refused with the message. What
    // was inserted before the limit stays, with Slot 0 following at position 2.
    bank.InsertPerformances(banktools::DraggedPerformances(bytes), 0, true);
    ASSERT_EQ(bank.Count(), 128);
    EXPECT_EQ(bank.NameOf(0), "One     ");
    EXPECT_EQ(bank.NameOf(1), "Two     ");
    EXPECT_EQ(bank.NameOf(2), "Slot 0  ");
    EXPECT_EQ(bank.State, "Could not insert performances: Bank is full");
    expectNumbered(bank);
}

} // namespace
