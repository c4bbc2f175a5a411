// The Knobs page's rules without a window: what the assignments, the knob sets and Reset write,
// send and show.

#include "cs1x/params/KnobRules.h"

#include "cs1x/params/PerformanceEditor.h"
#include "windows/ProgramObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;
using editor::KnobRules;
using editor::PerformanceEditor;

// Everything that goes out or shows, in the order it happens: "cc 73 64", "param ...",
// "show 1".
class KnobRulesTest : public ::testing::Test {
protected:
    // Both callbacks append to the same log, so a test can check the order between control changes
    // and parameter messages and not just each stream by itself. The full bytes are kept in
    // messages as well.
    void SetUp() override {
        edit.LoadDefaults();
        edit.Send = [this](std::span<const BYTE> m) {
            std::string line = "param";
            // The five header bytes and the closing 0xF7 are left out: F0 43 10 4B 60 00 10 40 F7
            // becomes "param 0 16 64".
            for (std::size_t i = 5; i + 1 < m.size(); ++i)
                line += " " + std::to_string(m[i]);
            log.push_back(line);
            messages.emplace_back(m.begin(), m.end());
        };
        knobs.ControlChange = [this](BYTE c, BYTE v) {
            log.push_back("cc " + std::to_string(c) + " " + std::to_string(v));
        };
    }
    // Writes straight into the buffer, so nothing is logged. The common image has nine bytes ahead
    // of its data, hence 9 plus the address; knobs count from 1 while the array counts from 0.
    void setPositions(int set, std::array<BYTE, 6> values) {
        for (int k = 1; k <= 6; ++k)
            edit.EditBuffer.Common[9 + editor::KnobPositionAddress(set, k)] =
                values[std::size_t(k - 1)];
    }
    // The expected lines follow the order of KnobControllers, which is the order of sending and is
    // not ascending.
    static std::vector<std::string> ccs(std::array<int, 6> values) {
        std::vector<std::string> lines;
        for (std::size_t k = 0; k < 6; ++k)
            lines.push_back("cc " + std::to_string(editor::KnobControllers[k]) + " " +
                            std::to_string(values[k]));
        return lines;
    }

    PerformanceEditor edit;
    // Declared after edit because members are built in declaration order and this one needs edit
    // to exist.
    KnobRules knobs{edit};
    std::vector<std::string> log;
    std::vector<Bytes> messages;
};

TEST_F(KnobRulesTest, Scene1AfterNewSendsTheSixControllersAtTheCentre) {
    const std::array<BYTE, 6> shown = knobs.SelectKnobSet(editor::KnobSetScene1);
    // Written out instead of using ccs(), which takes its numbers from KnobControllers and would
    // therefore agree with a wrong table.
    EXPECT_EQ(log, (std::vector<std::string>{"cc 73 64", "cc 72 64", "cc 17 64", "cc 74 64",
                                             "cc 71 64", "cc 18 64"}));
    EXPECT_EQ(shown, (std::array<BYTE, 6>{64, 64, 64, 64, 64, 64}));
    EXPECT_EQ(edit.KnobEditMode, 1);
}

// Set 3 holds the initial positions, so leaving a set means sending set 3. Going from set 1 to set
// 2 sends just set 2's six values; choosing set 2 again sends set 3 and puts the mode back to 0.
TEST_F(KnobRulesTest, AnotherSetSwitchesDirectlyAndTheSameSetAgainGoesBackToTheInitialPositions) {
    setPositions(1, {1, 2, 3, 4, 5, 6});
    setPositions(2, {10, 20, 30, 40, 50, 60});
    setPositions(3, {0, 127, 64, 100, 7, 8});
    knobs.SelectKnobSet(1);
    log.clear();
    EXPECT_EQ(knobs.SelectKnobSet(2), (std::array<BYTE, 6>{10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(log, ccs({10, 20, 30, 40, 50, 60})) << "no initial positions in between";
    EXPECT_EQ(edit.KnobEditMode, 2);
    log.clear();
    EXPECT_EQ(knobs.SelectKnobSet(2), (std::array<BYTE, 6>{0, 127, 64, 100, 7, 8}));
    EXPECT_EQ(log, ccs({0, 127, 64, 100, 7, 8}));
    EXPECT_EQ(edit.KnobEditMode, 0);
    EXPECT_TRUE(messages.empty()) << "selecting a set stores nothing";
    // Sets run from 1 to 3, and 4 is refused with an exception instead of being limited to 3.
    EXPECT_THROW(knobs.SelectKnobSet(4), std::out_of_range);
}

// The result tells whether a mode was ended, and the positions to show come back through the
// argument. In mode 0 the result is false and no controller goes out.
TEST_F(KnobRulesTest, EndingTheEditModeIsASecondClickAndWithoutOneNothingHappens) {
    std::array<BYTE, 6> shown{};
    EXPECT_FALSE(knobs.EndKnobEditMode(shown));
    EXPECT_TRUE(log.empty());
    setPositions(3, {9, 9, 9, 9, 9, 9});
    knobs.SelectKnobSet(3);
    log.clear();
    EXPECT_TRUE(knobs.EndKnobEditMode(shown));
    EXPECT_EQ(shown, (std::array<BYTE, 6>{9, 9, 9, 9, 9, 9}));
    EXPECT_EQ(log, ccs({9, 9, 9, 9, 9, 9}));
    EXPECT_EQ(edit.KnobEditMode, 0);
}

struct StoreRow {
    int mode, knob, position;
    int address; // -1: nothing stored
};

// The address is 6 * set + 3 + knob, so set 2, knob 4 gives 19, which is 0x13. Knobs 0 and 7 have
// to be turned away: in set 2 they would land on 0x0F and 0x16, which belong to sets 1 and 3.
TEST_F(KnobRulesTest, StoreKnobWritesIntoTheSelectedSetOnly) {
    const StoreRow rows[] = {
        {0, 4, 100, -1},  {1, 1, 0, 0x0A},  {1, 6, 127, 0x0F}, {2, 4, 100, 0x13},
        {3, 1, 33, 0x16}, {3, 6, 99, 0x1B}, {2, 0, 10, -1},    {2, 7, 10, -1},
    };
    for (const StoreRow& row : rows) {
        // Each row starts from the defaults again, so that no value or message left by the row
        // before can satisfy its checks.
        edit.LoadDefaults();
        messages.clear();
        edit.KnobEditMode = row.mode;
        edit.StoreKnob(row.knob, row.position);
        if (row.address < 0) {
            EXPECT_TRUE(messages.empty()) << row.mode << " " << row.knob;
            continue;
        }
        EXPECT_EQ(messages, (std::vector<Bytes>{{0xF0, 0x43, 0x10, 0x4B, 0x60, 0, BYTE(row.address),
                                                 BYTE(row.position), 0xF7}}));
        EXPECT_EQ(edit.CommonValue(BYTE(row.address)), row.position);
    }
}

// Layer and type of assignment p share one message at 0x1C + 2 * (p - 1), so a change of one has
// to carry the stored value of the other. Layers are passed as 1 to 4 and stored as 0 to 3, so
// layer 3 of assignment 2 goes out as 2 at 0x1E.
TEST_F(KnobRulesTest, Assign2LayerGoesOutWithTheStoredTypeAndTheTypeWithTheStoredLayer) {
    knobs.Assign2TypeChange(2, 5);
    EXPECT_EQ(messages.back(), (Bytes{0xF0, 0x43, 0x10, 0x4B, 0x60, 0, 0x1E, 0, 5, 0xF7}));
    knobs.Assign2LayerRelease(2, 3);
    EXPECT_EQ(messages.back(), (Bytes{0xF0, 0x43, 0x10, 0x4B, 0x60, 0, 0x1E, 2, 5, 0xF7}));
    knobs.Assign2TypeChange(2, 29);
    EXPECT_EQ(messages.back(), (Bytes{0xF0, 0x43, 0x10, 0x4B, 0x60, 0, 0x1E, 2, 29, 0xF7}));
    // Assignment 4 was not touched before, so the default type 0 goes along with the layer byte 0.
    knobs.Assign2LayerRelease(4, 1);
    EXPECT_EQ(messages.back(), (Bytes{0xF0, 0x43, 0x10, 0x4B, 0x60, 0, 0x22, 0, 0, 0xF7}));
    knobs.Assign1TypeChange(15);
    EXPECT_EQ(messages.back(), (Bytes{0xF0, 0x43, 0x10, 0x4B, 0x60, 0, 0x28, 15, 0xF7}));
    EXPECT_EQ(edit.CommonValue(0x1E), 2);
    EXPECT_EQ(edit.CommonValue(0x1F), 29);
}

// All six controllers go out first. Then each knob in turn is shown and stored, so the callback
// for a knob runs before its parameter message. Set 2 starts at 0x10, hence 0x0F + k.
TEST_F(KnobRulesTest, ResetCentresEachKnobThenStoresItIntoTheSelectedSet) {
    setPositions(2, {1, 2, 3, 4, 5, 6});
    edit.KnobEditMode = 2;
    knobs.ResetKnobs([this](int k) { log.push_back("show " + std::to_string(k)); });
    std::vector<std::string> expected = ccs({64, 64, 64, 64, 64, 64});
    for (int k = 1; k <= 6; ++k) {
        expected.push_back("show " + std::to_string(k));
        expected.push_back("param 0 " + std::to_string(0x0F + k) + " 64");
    }
    EXPECT_EQ(log, expected);
    EXPECT_EQ(knobs.Positions(2), (std::array<BYTE, 6>{64, 64, 64, 64, 64, 64}));
}

// The defaults leave the mode at 0, so the centre reaches the controllers and the callback but not
// the buffer. Set 3 is checked because it is the set that stands for no selection.
TEST_F(KnobRulesTest, ResetWithoutASetOnlySendsAndShowsTheCentre) {
    setPositions(3, {1, 2, 3, 4, 5, 6});
    knobs.ResetKnobs([this](int k) { log.push_back("show " + std::to_string(k)); });
    std::vector<std::string> expected = ccs({64, 64, 64, 64, 64, 64});
    for (int k = 1; k <= 6; ++k)
        expected.push_back("show " + std::to_string(k));
    EXPECT_EQ(log, expected);
    EXPECT_EQ(knobs.Positions(3), (std::array<BYTE, 6>{1, 2, 3, 4, 5, 6}));
}

// The buffer can hold bytes that a control has no place for, so the getters limit them: type 45
// shows as 29, sensitivity 20 as 32 and 100 as 96. Asking for a shown value sends nothing.
TEST_F(KnobRulesTest, ShownValuesStayWithinTheirControls) {
    EXPECT_EQ(knobs.ShownAssign1Type(), 0);
    EXPECT_EQ(knobs.ShownAssign2Layer(1), 1);
    EXPECT_EQ(knobs.ShownAssign2Sens(1), 64);
    // Moved past the nine leading bytes, so that each index below is the parameter address itself.
    BYTE* common = edit.EditBuffer.Common.data() + 9;
    common[0x28] = 45;
    common[0x1C] = 3;
    common[0x1D] = 12;
    common[0x1E] = 9;
    common[0x1F] = 30;
    common[0x24] = 20;
    common[0x25] = 100;
    common[0x26] = 32;
    common[0x27] = 96;
    EXPECT_EQ(knobs.ShownAssign1Type(), 29);
    EXPECT_EQ(knobs.ShownAssign2Layer(1), 4);
    EXPECT_EQ(knobs.ShownAssign2Type(1), 12);
    EXPECT_EQ(knobs.ShownAssign2Layer(2), 4) << "a layer byte beyond the four shows layer 4";
    EXPECT_EQ(knobs.ShownAssign2Type(2), 29);
    EXPECT_EQ(knobs.ShownAssign2Sens(1), 32);
    EXPECT_EQ(knobs.ShownAssign2Sens(2), 96);
    EXPECT_EQ(knobs.ShownAssign2Sens(3), 32);
    EXPECT_EQ(knobs.ShownAssign2Sens(4), 96);
    EXPECT_TRUE(messages.empty());
}

// The index is also the byte sent for the type, so an entry inserted in the middle would rename
// the types after it.
TEST(KnobLists, EntriesAsTheSynthesizerNamesThem) {
    EXPECT_STREQ(editor::Assign1TypeNames[0], "off");
    EXPECT_STREQ(editor::Assign1TypeNames[15], "Cho To Rev");
    EXPECT_STREQ(editor::Assign1TypeNames[29], "Pitch");
    EXPECT_STREQ(editor::Assign2TypeNames[5], "ChorusSend");
    EXPECT_STREQ(editor::Assign2TypeNames[24], "PEG lnit Level");
    EXPECT_STREQ(editor::Assign2TypeNames[29], "PEG ReI LeveI");
}

} // namespace
