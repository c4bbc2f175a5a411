// The editor's data side: where each parameter lies, what each operation writes and sends.

#include "cs1x/params/PerformanceEditor.h"

#include "cs1x/DefaultImages.h"
#include "cs1x/PerformanceData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;
using editor::PerformanceEditor;

class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        edit.SendWhileScrollingRef = &SendWhileScrolling;
        edit.Send = [this](std::span<const BYTE> m) { sent.emplace_back(m.begin(), m.end()); };
    }

    // Treats the whole image as one flat array. The offset counts from its first byte, block
    // headers included, as the results of CommonOffset and LayerOffset do.
    BYTE bufferByte(std::size_t offset) const {
        return reinterpret_cast<const BYTE*>(&edit.EditBuffer)[offset];
    }
    // The message expected for one changed byte: mid is 0 for the common addresses or 1 to 4 for a
    // layer, low is the address within it. param2 carries a second value, which belongs to the
    // address low + 1.
    static Bytes param(BYTE mid, BYTE low, BYTE value) {
        return {0xF0, 0x43, 0x10, 0x4B, 0x60, mid, low, value, 0xF7};
    }
    static Bytes param2(BYTE mid, BYTE low, BYTE v1, BYTE v2) {
        return {0xF0, 0x43, 0x10, 0x4B, 0x60, mid, low, v1, v2, 0xF7};
    }

    bool SendWhileScrolling = false;
    // LoadDefaults is not called here, so tests start from an image whose layer values read 0.
    PerformanceEditor edit;
    std::vector<Bytes> sent;
};

struct OffsetRow {
    BYTE address;
    std::optional<std::size_t> offset;
};

TEST(EditBufferOffsets, CommonAddressesLieInTheirBlocks) {
    // Each block has 9 header bytes, its data, then checksum and F7. Common data is 0x00 to 0x2D
    // at 9 + address, effect data 0x30 to 0x46 at 18 + address, controller data 0x50 to 0x58 at 20
    // + address. For example, the 46 common bytes end the first block at 9 + 46 + 2 = 57, and 57 +
    // 9 = 66 is the offset of 0x30. Addresses in the gaps have no offset.
    const OffsetRow rows[] = {
        {0x00, 9},  {0x2D, 54}, {0x2E, {}},  {0x2F, {}},  {0x30, 66}, {0x46, 88},
        {0x47, {}}, {0x4F, {}}, {0x50, 100}, {0x58, 108}, {0x59, {}}, {0x7F, {}},
    };
    for (const OffsetRow& row : rows)
        EXPECT_EQ(editor::CommonOffset(row.address), row.offset) << int(row.address);
}

TEST(EditBufferOffsets, LayerAddressesLieInTheirLayerBlock) {
    // A layer block takes 9 + 41 + 2 = 52 bytes, so an address lies at 68 + 52 * layer + address:
    // layer 1 starts at 120 and layer 4 at 276.
    EXPECT_EQ(editor::LayerOffset(1, 0x00), 120u);
    EXPECT_EQ(editor::LayerOffset(1, 0x28), 160u);
    EXPECT_EQ(editor::LayerOffset(4, 0x00), 276u);
    EXPECT_EQ(editor::LayerOffset(4, 0x28), 316u); // the last data byte before checksum, F7
    EXPECT_EQ(editor::LayerOffset(1, 0x29), std::nullopt);
    EXPECT_EQ(editor::LayerOffset(0, 0x00), std::nullopt);
    EXPECT_EQ(editor::LayerOffset(5, 0x00), std::nullopt);
}

TEST_F(EditorFixture, SetCommonWritesTheBufferAndSendsOneMessage) {
    edit.SetCommon(0x50, 0x50);
    edit.SetCommon(0x43, 0x11);
    edit.SetCommon(0x08, 3);
    // One address from each block: 0x50 lies at 20 + 80, 0x43 at 18 + 67 and 0x08 at 9 + 8.
    EXPECT_EQ(bufferByte(100), 0x50);
    EXPECT_EQ(bufferByte(85), 0x11);
    EXPECT_EQ(bufferByte(17), 3);
    EXPECT_EQ(sent,
              (std::vector<Bytes>{param(0, 0x50, 0x50), param(0, 0x43, 0x11), param(0, 0x08, 3)}));
}

TEST_F(EditorFixture, AddressesThatDoNotExistWriteAndSendNothing) {
    const cs1x::TPerformanceImage before = edit.EditBuffer;
    for (BYTE address : {BYTE(0x2E), BYTE(0x2F), BYTE(0x47), BYTE(0x4F), BYTE(0x59)})
        edit.SetCommon(address, 0x55);
    // The pair is refused as a whole: 0x46 exists, yet it is not written either.
    edit.SetCommon2(0x46, 1, 2); // its second address does not exist
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(0, std::memcmp(&before, &edit.EditBuffer, sizeof before));
}

TEST_F(EditorFixture, SetCommon2WritesTwoAddressesInOneMessage) {
    edit.SetCommon2(0x29, 1, 73);
    EXPECT_EQ(bufferByte(9 + 0x29), 1);
    EXPECT_EQ(bufferByte(9 + 0x2A), 73);
    // The two bytes hold seven bits each, high part first: 1 * 128 + 73 = 201.
    EXPECT_EQ(edit.ArpTempoNumber(), 201);
    EXPECT_EQ(sent, (std::vector<Bytes>{param2(0, 0x29, 1, 73)}));
}

TEST_F(EditorFixture, SetLayerGoesToTheCurrentLayerOrToAllFour) {
    edit.CurrentLayer = 3;
    edit.SetLayer(0x07, 100);
    EXPECT_EQ(edit.LayerValue(3, 0x07), 100);
    EXPECT_EQ(edit.LayerValue(1, 0x07), 0);
    EXPECT_EQ(sent, (std::vector<Bytes>{param(3, 0x07, 100)}));
    sent.clear();
    // AllLayers takes precedence over CurrentLayer, which is still 3. The change goes out as one
    // message per layer, in layer order.
    edit.AllLayers = true;
    edit.SetLayer2(0x05, 7, 9);
    ASSERT_EQ(sent.size(), 4u);
    for (int layer = 1; layer <= 4; ++layer) {
        EXPECT_EQ(sent[std::size_t(layer - 1)], param2(BYTE(layer), 0x05, 7, 9));
        EXPECT_EQ(edit.LayerValue(layer, 0x05), 7);
        EXPECT_EQ(edit.LayerValue(layer, 0x06), 9);
    }
}

TEST_F(EditorFixture, WithoutAnOutputTheBufferIsStillWritten) {
    edit.Send = nullptr;
    edit.SetCommon(0x53, 70);
    // No layer was chosen, so this goes to layer 1, the editor's initial current layer.
    edit.SetLayer(0x00, 5);
    EXPECT_EQ(edit.CommonValue(0x53), 70);
    EXPECT_EQ(edit.LayerValue(1, 0x00), 5);
}

struct DisplayRow {
    editor::Display display;
    int position;
    const char* text;
};

TEST(DisplayConversions, PlainAndSignedOffset) {
    using editor::Display;
    // SignedOffset shows the position minus 64 and puts a sign on zero and positive results as
    // well, so the middle position 64 reads "+0".
    const DisplayRow rows[] = {
        {Display::Plain, 0, "0"},           {Display::Plain, 127, "127"},
        {Display::SignedOffset, 40, "-24"}, {Display::SignedOffset, 63, "-1"},
        {Display::SignedOffset, 64, "+0"},  {Display::SignedOffset, 88, "+24"},
        {Display::SignedOffset, 0, "-64"},  {Display::SignedOffset, 127, "+63"},
    };
    for (const DisplayRow& row : rows)
        EXPECT_EQ(editor::DisplayText(row.display, row.position), row.text) << row.position;
}

TEST(ControlTables, TagsSelectTheirAddressesInOrder) {
    const BYTE addresses[] = {0x56, 0x54, 0x43, 0x51, 0x52, 0x50,
                              0x53, 0x58, 0x24, 0x25, 0x26, 0x27};
    // Tags count from 1 and the array from 0, hence tag - 1. Both neighbours of the range, 0 and
    // 13, throw below instead of giving some other slider.
    for (int tag = 1; tag <= 12; ++tag)
        EXPECT_EQ(editor::CommonSliderOfTag(tag).address, addresses[tag - 1]) << tag;
    EXPECT_EQ(editor::CommonSliderOfTag(7).min, 40);
    EXPECT_EQ(editor::CommonSliderOfTag(7).largeStep, 5);
    EXPECT_EQ(editor::CommonSliderOfTag(9).max, 96);
    EXPECT_THROW(editor::CommonSliderOfTag(13), std::out_of_range);
    EXPECT_THROW(editor::CommonSliderOfTag(0), std::out_of_range);
}

TEST_F(EditorFixture, ResetByDoubleClickSendsTheDefault) {
    const struct {
        int tag;
        int value;
    } defaults[] = {{1, 0}, {2, 64}, {3, 64}, {4, 10}, {5, 0}, {6, 64}, {7, 66}, {8, 0}, {9, 64}};
    // The reset returns the value it sent, and both are checked against the same row. The recorder
    // is emptied for each tag so that exactly one message is accepted.
    for (const auto& row : defaults) {
        sent.clear();
        EXPECT_EQ(edit.CommonSliderReset(row.tag), row.value) << row.tag;
        const BYTE address = editor::CommonSliderOfTag(row.tag).address;
        EXPECT_EQ(sent, (std::vector<Bytes>{param(0, address, BYTE(row.value))})) << row.tag;
    }
}

TEST_F(EditorFixture, SlidersSendAtTheEndOfScrollOrEveryStep) {
    // With SendWhileScrolling off, intermediate steps send nothing; the call whose last argument
    // is true sends the final position.
    for (int p = 65; p <= 80; ++p)
        edit.CommonSliderScroll(6, p, false);
    EXPECT_TRUE(sent.empty());
    edit.CommonSliderScroll(6, 80, true);
    EXPECT_EQ(sent, (std::vector<Bytes>{param(0, 0x50, 80)}));

    sent.clear();
    // Now each step sends at once. Four steps and the closing call make five messages, with 84
    // sent twice.
    SendWhileScrolling = true;
    for (int p = 81; p <= 84; ++p)
        edit.CommonSliderScroll(6, p, false);
    edit.CommonSliderScroll(6, 84, true); // the end of the action is a step as well
    EXPECT_EQ(sent, (std::vector<Bytes>{param(0, 0x50, 81), param(0, 0x50, 82), param(0, 0x50, 83),
                                        param(0, 0x50, 84), param(0, 0x50, 84)}));
}

TEST_F(EditorFixture, NameIsCleanedPaddedAndSentAsEightMessages) {
    EXPECT_EQ(PerformanceEditor::CleanName("ABCDEFGHIJ"), "ABCDEFGH");
    // The top bit is dropped: 0xC1 becomes 0x41, 'A'. The literal is split because "b" would
    // otherwise be read as another hex digit of the escape.
    EXPECT_EQ(PerformanceEditor::CleanName(std::string("\xC1"
                                                       "b")),
              "Ab");
    // Each of the eight letters has its own address, 0 to 7, and unused places are filled with
    // spaces so that nothing of a longer earlier name remains. ShownName drops the trailing spaces
    // again but keeps a leading one, and an empty name reads back as empty.
    edit.SendName("AB");
    ASSERT_EQ(sent.size(), 8u);
    for (BYTE i = 0; i < 8; ++i)
        EXPECT_EQ(sent[i], param(0, i, BYTE(i == 0 ? 'A' : i == 1 ? 'B' : ' ')));
    EXPECT_EQ(edit.ShownName(), "AB");
    edit.SendName("");
    EXPECT_EQ(edit.ShownName(), "");
    edit.SendName(" x");
    EXPECT_EQ(edit.ShownName(), " x");
}

TEST_F(EditorFixture, CategoryAndListsAboveTheirRangeShowTheLastEntry) {
    edit.SetCommon(0x08, 30);
    edit.SetCommon(0x2B, 40);
    edit.SetCommon(0x2C, 12);
    // The stored 30, 40 and 12 are limited for display to the last entries 22, 29 and 9; the
    // buffer itself is not corrected.
    EXPECT_EQ(edit.ShownCategory(), 22);
    EXPECT_EQ(edit.ShownArpType(), 29);
    EXPECT_EQ(edit.ShownArpSubDiv(), 9);
    EXPECT_EQ(edit.CommonValue(0x08), 30) << "the value stays until an entry is picked";
}

struct ArpRow {
    BYTE before;
    void (PerformanceEditor::*click)();
    std::optional<BYTE> sent; // nothing: the click sends nothing
};

TEST_F(EditorFixture, ArpeggiatorButtonsChangeTheSwitchByte) {
    // The low two bits are the state, 0 off, 1 on and 2 hold, and bit 0x04 set means split off.
    // ArpClick turns on and hold alike to off: 0x06 becomes 0x04, with the split bit untouched.
    const ArpRow rows[] = {
        {0x00, &PerformanceEditor::ArpClick, 0x01},   // off -> on
        {0x04, &PerformanceEditor::ArpClick, 0x05},   // split bit kept
        {0x05, &PerformanceEditor::ArpClick, 0x04},   // on -> off
        {0x06, &PerformanceEditor::ArpClick, 0x04},   // hold -> off
        {0x01, &PerformanceEditor::HoldClick, 0x02},  // on -> hold
        {0x02, &PerformanceEditor::HoldClick, 0x01},  // hold -> on
        {0x00, &PerformanceEditor::HoldClick, {}},    // off: nothing
        {0x04, &PerformanceEditor::HoldClick, {}},    // off, split off: nothing
        {0x01, &PerformanceEditor::SplitClick, 0x05}, // split on -> off
        {0x05, &PerformanceEditor::SplitClick, 0x01},
    };
    for (const ArpRow& row : rows) {
        // Written past SetCommon so that preparing a row sends nothing. The messages of the
        // previous row are cleared before the click.
        edit.EditBuffer.Common[9 + 0x2D] = row.before;
        sent.clear();
        (edit.*row.click)();
        if (row.sent)
            EXPECT_EQ(sent, (std::vector<Bytes>{param(0, 0x2D, *row.sent)})) << int(row.before);
        else
            EXPECT_TRUE(sent.empty()) << int(row.before);
    }
}

TEST(ArpTempo, TypedTextIsAWholeNumberLimitedToTheRange) {
    // Numbers are limited to 40 to 240, and spaces around them are accepted. Text that is not
    // wholly a whole number gives no tempo. A number too large for an int still counts as too high
    // and gives 240.
    const struct {
        const char* text;
        std::optional<int> tempo;
    } rows[] = {
        {"120", 120}, {"300", 240}, {"10", 40},  {"-5", 40},  {" 99 ", 99},
        {"", {}},     {"abc", {}},  {"12a", {}}, {"1.5", {}}, {"99999999999999999999", 240}};
    for (const auto& row : rows)
        EXPECT_EQ(PerformanceEditor::ParseArpTempo(row.text), row.tempo) << row.text;
}

TEST_F(EditorFixture, TempoAndMidiSync) {
    // The tempo is 240 minus the position, and the number sent is the tempo minus 39. So 240 bpm
    // is 201, sent as 1 and 73, and 40 bpm is 1, sent as 0 and 1.
    edit.SendArpTempoPosition(0); // tempo 240
    EXPECT_EQ(sent.back(), param2(0, 0x29, 1, 73));
    edit.SendArpTempoPosition(200); // tempo 40
    EXPECT_EQ(sent.back(), param2(0, 0x29, 0, 1));
    sent.clear();
    // Number 0 stands for the MIDI clock. The same call made twice has opposite effects, because
    // it looks at the tempo number now in the buffer.
    edit.ArpMidiClick(120); // the tempo is set: the clock takes over
    EXPECT_EQ(sent, (std::vector<Bytes>{param2(0, 0x29, 0, 0)}));
    edit.ArpMidiClick(120); // back to the slider's tempo, 120 bpm = number 81
    EXPECT_EQ(sent.back(), param2(0, 0x29, 0, 81));
}

TEST_F(EditorFixture, PortamentoShowsAndToggles) {
    // Odd values and 16 are shown as on. The click looks at odd or even instead: an odd value
    // becomes 0 and an even one 1, so 16 is shown on and still gives 1.
    const struct {
        BYTE value;
        bool on;
        BYTE afterClick;
    } rows[] = {{0, false, 1}, {1, true, 0},  {2, false, 1},
                {15, true, 0}, {16, true, 1}, {17, true, 0}};
    for (const auto& row : rows) {
        // Address 0x57 is byte 7 of the controller data, which follows the 9 header bytes. The
        // direct write sends nothing.
        edit.EditBuffer.Controller[9 + 7] = row.value;
        EXPECT_EQ(edit.PortamentoShownOn(), row.on) << int(row.value);
        sent.clear();
        edit.PortaClick();
        EXPECT_EQ(sent, (std::vector<Bytes>{param(0, 0x57, row.afterClick)})) << int(row.value);
    }
}

TEST_F(EditorFixture, KnobsAreStoredIntoTheEditedSet) {
    // Until a knob set is chosen, storing a knob has no effect.
    edit.StoreKnob(1, 20);
    EXPECT_TRUE(sent.empty());
    edit.KnobEditMode = 1;
    edit.StoreKnob(1, 20);
    edit.KnobEditMode = 3;
    edit.StoreKnob(6, 99);
    // The addresses fit sets of six knobs from 0x0A on: set 3, knob 6 is 0x0A + 2 * 6 + 5 = 0x1B.
    EXPECT_EQ(sent, (std::vector<Bytes>{param(0, 0x0A, 20), param(0, 0x1B, 99)}));
}

TEST_F(EditorFixture, NewGivesTheDefaultPerformanceWithEveryLayerOff) {
    // Overwrites the whole common block, header included, so that the checks below cannot pass on
    // bytes left from construction.
    edit.EditBuffer.Common.fill(0x11);
    edit.LoadDefaults();
    cs1x::TBank bank{};
    // The bank is empty, so the name in the label can come only from the edit buffer.
    EXPECT_EQ(cs1x::PerformanceLabel(cs1x::ItemCurrent, bank, edit.EditBuffer), "--:InitPerf");
    for (int layer = 1; layer <= 4; ++layer)
        EXPECT_EQ(edit.EditBuffer.layer(layer), cs1x::DefaultLayer);
    EXPECT_EQ(edit.EditBuffer.Effect, cs1x::DefaultEffect);
    EXPECT_EQ(edit.ArpTempoNumber(), 101);
}

// Vectors are compared, so the order of the steps counts as well as their choice. Code 0 runs all
// the steps named here, codes 4 to 7 share one list, and 8, beyond the last code, gives an empty
// list instead of an error.
TEST(RefreshCodes, EachCodeRunsItsSteps) {
    using S = editor::RefreshStep;
    EXPECT_EQ(editor::RefreshSteps(0),
              (std::vector<S>{S::Arpeggiator, S::EffectTypes, S::Variation, S::NameCategory,
                              S::CommonSliders, S::Mixer, S::Knobs, S::Layer}));
    EXPECT_EQ(editor::RefreshSteps(1),
              (std::vector<S>{S::Arpeggiator, S::NameCategory, S::Mixer, S::Knobs}));
    EXPECT_EQ(editor::RefreshSteps(2),
              (std::vector<S>{S::CommonSliders, S::EffectTypes, S::Variation, S::Mixer}));
    EXPECT_EQ(editor::RefreshSteps(3), (std::vector<S>{S::CommonSliders}));
    for (int code = 4; code <= 7; ++code)
        EXPECT_EQ(editor::RefreshSteps(code), (std::vector<S>{S::Mixer, S::Layer}));
    EXPECT_TRUE(editor::RefreshSteps(8).empty());
}

} // namespace
