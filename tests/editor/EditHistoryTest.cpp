// The edit history without a window: which changes make one step, what undo and redo write
// and send, how many steps it keeps.

#include "cs1x/params/EditHistory.h"

#include "cs1x/params/PerformanceEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Message = std::vector<BYTE>;

class EditHistoryTest : public ::testing::Test {
protected:
    EditHistoryTest() {
        editor.LoadDefaults();
        editor.Send = [this](std::span<const BYTE> m) { sent.emplace_back(m.begin(), m.end()); };
        editor.SendWhileScrollingRef = &SendWhileScrolling;
        history.SendPerformance = [this] { ++performanceSends; };
        // The history starts from the defaults.
        history.Clear();
    }

    // One user event: `work`, then the end of the event.
    void event(const std::function<void()>& work) {
        work();
        history.EventDone();
    }
    std::vector<Message> take() { return std::exchange(sent, {}); }

    bool SendWhileScrolling = true;
    editor::PerformanceEditor editor;
    // Built from the editor, so it must stay declared after it: members are constructed in
    // declaration order.
    editor::EditHistory history{editor};
    std::vector<Message> sent;
    int performanceSends = 0;
};

struct EditCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // Gets the editor as an argument because the cases are built before any fixture exists.
    std::function<void(editor::PerformanceEditor&)> edit;
};

class EditHistoryEdits : public EditHistoryTest, public ::testing::WithParamInterface<EditCase> {};

// Undo sends what the edit sends, with the values before it; redo sends the edit's own bytes.
TEST_P(EditHistoryEdits, UndoSendsTheEditsMessagesWithTheValuesBeforeIt) {
    const cs1x::TPerformanceImage original = editor.EditBuffer;
    event([&] { GetParam().edit(editor); });
    const std::vector<Message> edited = take();
    ASSERT_FALSE(edited.empty());
    const cs1x::TPerformanceImage after = editor.EditBuffer;
    // However many messages the edit sent, one event makes one step.
    ASSERT_EQ(history.UndoCount(), 1u);

    ASSERT_TRUE(history.Undo());
    EXPECT_TRUE(editor::SameData(editor.EditBuffer, original));
    const std::vector<Message> undone = take();
    ASSERT_EQ(undone.size(), edited.size());
    for (std::size_t i = 0; i < edited.size(); ++i) {
        // Same parameter, the value it had.
        ASSERT_EQ(undone[i].size(), edited[i].size());
        // The first seven bytes are the header and the address, which must match; the values start
        // at index 7.
        EXPECT_TRUE(std::equal(undone[i].begin(), undone[i].begin() + 7, edited[i].begin()));
        const BYTE mid = edited[i][5], low = edited[i][6];
        // Stops before the closing 0xF7. A nine-byte message has one value, at index 7; each
        // further value belongs to the next address, low + 1 and so on.
        for (std::size_t v = 7; v + 1 < edited[i].size(); ++v) {
            const BYTE address = BYTE(low + v - 7);
            // A middle address byte of 0 means the common data; otherwise that byte selects the
            // layer.
            const auto offset =
                mid == 0 ? editor::CommonOffset(address) : editor::LayerOffset(mid, address);
            ASSERT_TRUE(offset);
            EXPECT_EQ(undone[i][v], reinterpret_cast<const BYTE*>(&original)[*offset]) << i;
        }
    }
    // Parameter messages were enough, so the whole performance was not sent.
    EXPECT_EQ(performanceSends, 0);

    ASSERT_TRUE(history.Redo());
    EXPECT_TRUE(editor::SameData(editor.EditBuffer, after));
    EXPECT_EQ(take(), edited);
    EXPECT_FALSE(history.Redo());
    EXPECT_TRUE(take().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Edits, EditHistoryEdits,
    ::testing::Values(EditCase{"CommonSlider", [](auto& e) { e.CommonSliderScroll(6, 80, true); }},
                      EditCase{"TwoByteTempo", [](auto& e) { e.SendArpTempoPosition(20); }},
                      EditCase{"ArpSwitch", [](auto& e) { e.ArpClick(); }},
                      EditCase{"LayerParameter",
                               [](auto& e) {
                                   e.CurrentLayer = 3;
                                   e.SetLayer(0x12, 99);
                               }},
                      EditCase{"AllLayers",
                               [](auto& e) {
                                   // Stays set after the edit, so undo and redo run with it on as
                                   // well.
                                   e.AllLayers = true;
                                   e.SetLayer2(0x05, 3, 9);
                               }},
                      EditCase{"Name", [](auto& e) { e.SendName("Bells"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditHistoryTest, ADragIsOneStepAndUndoSendsItsStartOnce) {
    SendWhileScrolling = true;
    const BYTE start = editor.CommonValue(0x50);
    for (int position : {66, 70, 75, 80}) {
        history.DragStep();
        event([&] { editor.CommonSliderScroll(6, position, false); });
    }
    history.DragEnded();
    event([&] { editor.CommonSliderScroll(6, 80, true); });
    // Four moves and the final position, which is sent although the value is already 80.
    EXPECT_EQ(take().size(), 5u);
    ASSERT_EQ(history.UndoCount(), 1u);

    history.Undo();
    EXPECT_EQ(take(), (std::vector<Message>{{0xF0, 0x43, 0x10, 0x4B, 0x60, 0, 0x50, start, 0xF7}}));
    EXPECT_EQ(editor.CommonValue(0x50), start);
    history.Redo();
    EXPECT_EQ(take(), (std::vector<Message>{{0xF0, 0x43, 0x10, 0x4B, 0x60, 0, 0x50, 80, 0xF7}}));
}

TEST_F(EditHistoryTest, TwoDragsOfOneSliderAreTwoSteps) {
    for (int position : {70, 90}) {
        history.DragStep();
        // Ending the drag between the two positions keeps them from joining into one step.
        history.DragEnded();
        event([&] { editor.CommonSliderScroll(6, position, true); });
    }
    EXPECT_EQ(history.UndoCount(), 2u);
    history.Undo();
    EXPECT_EQ(editor.CommonValue(0x50), 70);
}

TEST_F(EditHistoryTest, ANameIsOneStepPerWord) {
    std::string typed;
    for (char c : std::string("Big Pad")) {
        typed += c;
        event([&] {
            editor.SendName(typed);
            // Called after the name has changed but within the same event; true marks the space
            // that ends a word.
            history.NameKey(c == ' ');
        });
    }
    // No space follows "Pad", so leaving the field is what closes the second word.
    history.NameLeft();
    history.EventDone();
    ASSERT_EQ(history.UndoCount(), 2u);
    history.Undo();
    EXPECT_EQ(editor.ShownName(), "Big");
    history.Undo();
    EXPECT_EQ(editor.ShownName(), "InitPerf");
}

TEST_F(EditHistoryTest, AnotherChangeEndsAWordHeldOpen) {
    event([&] {
        editor.SendName("A");
        history.NameKey(false);
    });
    event([&] { editor.ArpClick(); });
    EXPECT_EQ(history.UndoCount(), 2u);
}

// A word still being typed when a layer is pasted stays a step of its own.
TEST_F(EditHistoryTest, AReplacementAfterAWordHeldOpenIsAStepOfItsOwn) {
    event([&] {
        editor.SendName("Pad");
        history.NameKey(false);
    });
    const cs1x::TPerformanceImage named = editor.EditBuffer;
    // Written straight into the buffer, so no message goes out and only Replaced tells the
    // history.
    cs1x::dataByte(editor.EditBuffer.layer(4), 0x20) = 50;
    history.Replaced();
    ASSERT_EQ(history.UndoCount(), 2u);
    history.Undo();
    EXPECT_TRUE(editor::SameData(editor.EditBuffer, named));
    history.Undo();
    EXPECT_EQ(editor.ShownName(), "InitPerf");
}

TEST_F(EditHistoryTest, KeepsAThousandStepsAndDropsTheOldest) {
    // Runs once more than the capacity. Alternating 100 and 20 makes each edit differ from the one
    // before, as an unchanged value would be no step.
    for (int i = 0; i <= int(editor::EditHistory::Capacity); ++i)
        event([&] { editor.SetCommon(0x56, BYTE(i % 2 == 0 ? 100 : 20)); });
    EXPECT_EQ(history.UndoCount(), editor::EditHistory::Capacity);
    std::size_t undone = 0;
    while (history.Undo())
        ++undone;
    EXPECT_EQ(undone, editor::EditHistory::Capacity);
    // The first edit (to 100) is the one dropped: the buffer stays after it.
    EXPECT_EQ(editor.CommonValue(0x56), 100);
    EXPECT_EQ(history.RedoCount(), editor::EditHistory::Capacity);
}

TEST_F(EditHistoryTest, ABufferReplacedWholeIsOneStepThatSendsThePerformance) {
    const cs1x::TPerformanceImage original = editor.EditBuffer;
    cs1x::dataByte(editor.EditBuffer.layer(2), 0x12) = 5;
    cs1x::dataByte(editor.EditBuffer.Common, 0x00) = 'Z';
    history.Replaced();
    const cs1x::TPerformanceImage loaded = editor.EditBuffer;
    ASSERT_EQ(history.UndoCount(), 1u);
    // Nothing changed since: no step.
    history.Replaced();
    EXPECT_EQ(history.UndoCount(), 1u);

    history.Undo();
    EXPECT_TRUE(editor::SameData(editor.EditBuffer, original));
    // The step goes out through SendPerformance alone, leaving the message list empty.
    EXPECT_EQ(performanceSends, 1);
    EXPECT_TRUE(take().empty());
    history.Redo();
    EXPECT_TRUE(editor::SameData(editor.EditBuffer, loaded));
    EXPECT_EQ(performanceSends, 2);
}

// A variation type sends the type; the editor writes the type's defaults without sending them,
// which the synthesizer does by itself. Undo must bring the old values back on both sides.
TEST_F(EditHistoryTest, AnEditThatWritesMoreThanItSendsIsUndoneWithThePerformance) {
    const cs1x::TPerformanceImage original = editor.EditBuffer;
    event([&] {
        editor.SetCommon2(0x40, 0, 5);
        // Changes the buffer without a message, inside the same event. Replaying the one sent
        // parameter would miss this byte, hence the whole performance on undo.
        cs1x::dataByte(editor.EditBuffer.Effect, 0x32 - 0x30) = 77;
    });
    history.Undo();
    EXPECT_TRUE(editor::SameData(editor.EditBuffer, original));
    EXPECT_EQ(performanceSends, 1);
}

TEST_F(EditHistoryTest, ANewStepDropsTheStepsToRedo) {
    event([&] { editor.SetCommon(0x56, 1); });
    event([&] { editor.SetCommon(0x56, 2); });
    // Back to 1, with the edit to 2 waiting for redo until the edit to 3 discards it.
    history.Undo();
    EXPECT_EQ(history.RedoCount(), 1u);
    event([&] { editor.SetCommon(0x56, 3); });
    EXPECT_EQ(history.RedoCount(), 0u);
    EXPECT_FALSE(history.Redo());
}

TEST_F(EditHistoryTest, AnEditThatChangesNothingIsNoStep) {
    // The defaults are still loaded, so the reset leaves the value as it was.
    event([&] { editor.CommonSliderReset(7); });
    EXPECT_EQ(history.UndoCount(), 0u);
}

TEST_F(EditHistoryTest, ClearForgetsEveryStep) {
    event([&] { editor.SetCommon(0x56, 9); });
    history.Undo();
    event([&] { editor.SetCommon(0x56, 10); });
    history.Clear();
    EXPECT_EQ(history.UndoCount() + history.RedoCount(), 0u);
    EXPECT_FALSE(history.Undo());
    // Clearing drops the steps but leaves the buffer at the last edit.
    EXPECT_EQ(editor.CommonValue(0x56), 10);
}

} // namespace
