// Sections taken from a stored performance into the edit buffer, without a window: which bytes
// change, what goes out, and that the edit history takes it back as one step.

#include "cs1x/params/PerformanceSections.h"

#include "cs1x/params/EditHistory.h"
#include "cs1x/params/PerformanceEditor.h"
#include "windows/ProgramObjects.h"

#include <gtest/gtest.h>

#include "cs1x/DefaultImages.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using Message = std::vector<BYTE>;
using editor::Section;

BYTE* bytesOf(cs1x::TPerformanceImage& image) {
    return reinterpret_cast<BYTE*>(&image);
}
const BYTE* bytesOf(const cs1x::TPerformanceImage& image) {
    return reinterpret_cast<const BYTE*>(&image);
}

// The buffer positions a parameter change F0 43 10 4B 60 mid low value [value2] F7 writes.
std::vector<std::size_t> positionsOf(const Message& m) {
    std::vector<std::size_t> positions;
    for (std::size_t v = 7; v + 1 < m.size(); ++v) {
        const BYTE address = BYTE(m[6] + v - 7);
        const auto offset =
            m[5] == 0 ? editor::CommonOffset(address) : editor::LayerOffset(m[5], address);
        EXPECT_TRUE(offset) << int(m[5]) << " " << int(address);
        if (offset)
            positions.push_back(*offset);
    }
    return positions;
}

// What a synthesizer holding `image` holds after the messages.
cs1x::TPerformanceImage played(cs1x::TPerformanceImage image, const std::vector<Message>& sent) {
    for (const Message& m : sent) {
        const std::vector<std::size_t> positions = positionsOf(m);
        for (std::size_t i = 0; i < positions.size(); ++i)
            bytesOf(image)[positions[i]] = m[7 + i];
    }
    return image;
}

class SectionsTest : public ::testing::Test {
protected:
    SectionsTest() {
        editor.LoadDefaults();
        editor.Send = [this](std::span<const BYTE> m) { sent.emplace_back(m.begin(), m.end()); };
        history.SendPerformance = [this] { ++performanceSends; };
        // The history starts from the defaults.
        history.Clear();
        // The stored performance: every parameter byte of every section another value.
        stored = editor.EditBuffer;
        for (Section section : editor::AllSections)
            for (std::size_t position : editor::SectionPositions(section))
                bytesOf(stored)[position] = BYTE((bytesOf(stored)[position] + 3) & 0x7F);
    }
    std::vector<Message> take() { return std::exchange(sent, {}); }

    editor::PerformanceEditor editor;
    editor::EditHistory history{editor};
    cs1x::TPerformanceImage stored{};
    std::vector<Message> sent;
    int performanceSends = 0;
};

class SectionsTaken : public SectionsTest, public ::testing::WithParamInterface<Section> {};

// Exactly the section's bytes change, what is sent gives the synthesizer the same bytes, and
// one undo step restores them with the same messages.
TEST_P(SectionsTaken, ChangeOnlyTheirBytesAreSentAndAreOneUndoStep) {
    const Section section = GetParam();
    const cs1x::TPerformanceImage original = editor.EditBuffer;
    const std::vector<std::size_t> positions = editor::SectionPositions(section);
    const std::set<std::size_t> inSection(positions.begin(), positions.end());

    const int count = editor::TakeSection(editor, stored, section);
    history.EventDone();
    const std::vector<Message> taken = take();
    ASSERT_EQ(std::size_t(count), taken.size());
    ASSERT_FALSE(taken.empty());
    for (std::size_t p = 0; p < sizeof(cs1x::TPerformanceImage); ++p)
        EXPECT_EQ(bytesOf(editor.EditBuffer)[p],
                  inSection.contains(p) ? bytesOf(stored)[p] : bytesOf(original)[p])
            << "position " << p;
    for (const Message& m : taken) {
        ASSERT_TRUE(m.size() == 9 || m.size() == 10);
        for (std::size_t p : positionsOf(m))
            EXPECT_TRUE(inSection.contains(p)) << "sent outside the section: " << p;
    }
    const cs1x::TPerformanceImage synth = played(original, taken);
    EXPECT_EQ(0, std::memcmp(&editor.EditBuffer, &synth, sizeof(cs1x::TPerformanceImage)))
        << "the synthesizer holds what the buffer holds";
    EXPECT_EQ(editor.CurrentLayer, 1);
    EXPECT_FALSE(editor.AllLayers);

    ASSERT_EQ(history.UndoCount(), 1u);
    ASSERT_TRUE(history.Undo());
    EXPECT_TRUE(editor::SameData(editor.EditBuffer, original));
    const std::vector<Message> undone = take();
    EXPECT_EQ(performanceSends, 0) << "undone with its own parameter changes";
    ASSERT_EQ(undone.size(), taken.size());
    EXPECT_TRUE(editor::SameData(played(synth, undone), original));
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(take(), taken);
}

INSTANTIATE_TEST_SUITE_P(Sections, SectionsTaken, ::testing::ValuesIn(editor::AllSections),
                         [](const auto& info) {
                             std::string name = editor::SectionName(info.param);
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });

// What belongs to which section: the sections do not overlap and hold every parameter byte of
// the edit buffer (the effect block's two fixed bytes are none).
TEST_F(SectionsTest, SectionsShareNoByteAndCoverEveryParameter) {
    std::set<std::size_t> all;
    std::size_t total = 0;
    for (Section section : editor::AllSections) {
        const auto positions = editor::SectionPositions(section);
        total += positions.size();
        all.insert(positions.begin(), positions.end());
    }
    EXPECT_EQ(all.size(), total);
    // 46 common, 21 effect, 9 controller and 41 bytes per layer.
    EXPECT_EQ(total, 46u + 21u + 9u + 4u * 41u);
    const auto arp = editor::SectionPositions(Section::Arpeggiator);
    EXPECT_EQ(arp, (std::vector<std::size_t>{9 + 0x29, 9 + 0x2A, 9 + 0x2B, 9 + 0x2C, 9 + 0x2D}));
}

Message param(BYTE mid, BYTE low, BYTE value) {
    return {0xF0, 0x43, 0x10, 0x4B, 0x60, mid, low, value, 0xF7};
}
Message param2(BYTE mid, BYTE low, BYTE value1, BYTE value2) {
    return {0xF0, 0x43, 0x10, 0x4B, 0x60, mid, low, value1, value2, 0xF7};
}
// Default values of a common and of a layer address.
BYTE c(BYTE address) {
    return editor::CommonDefault(address);
}
BYTE l(BYTE address) {
    return cs1x::dataByte(cs1x::DefaultLayer, address);
}

struct SendCase {
    const char* name;
    Section section;
    // Changes to the stored performance, by buffer position.
    std::vector<std::pair<std::size_t, BYTE>> changes;
    std::function<std::vector<Message>()> expected;
};

class SectionSends : public ::testing::TestWithParam<SendCase> {};

// Only what differs is sent, as the editor's controls send it, in address order.
TEST_P(SectionSends, SendWhatDiffersAsTheControlsDo) {
    editor::PerformanceEditor editor;
    editor.LoadDefaults();
    std::vector<Message> sent;
    editor.Send = [&](std::span<const BYTE> m) { sent.emplace_back(m.begin(), m.end()); };
    cs1x::TPerformanceImage stored = editor.EditBuffer;
    for (const auto& [position, value] : GetParam().changes)
        bytesOf(stored)[position] = value;
    editor::TakeSection(editor, stored, GetParam().section);
    EXPECT_EQ(sent, GetParam().expected());
}

// Positions: common address a at 9 + a, effect 18 + a, controller 20 + a, layer L 68 + 52 L + a.
const SendCase sendCases[] = {
    {"NothingDiffers", Section::Common, {}, [] { return std::vector<Message>{}; }},
    {"TheNameLetterByLetter",
     Section::Common,
     {{9 + 0, 'Z'}, {9 + 2, 'Y'}},
     [] {
         return std::vector<Message>{param(0, 0x00, 'Z'), param(0, 0x02, 'Y')};
     }},
    {"AnAssign2PairInOneMessageAndAController",
     Section::Common,
     {{9 + 0x1F, 5}, {20 + 0x53, 70}},
     [] {
         return std::vector<Message>{param2(0, 0x1E, c(0x1E), 5), param(0, 0x53, 70)};
     }},
    {"TheArpeggiatorTempoAsTwoBytes",
     Section::Arpeggiator,
     {{9 + 0x2A, 10}, {9 + 0x2D, 1}},
     [] {
         return std::vector<Message>{param2(0, 0x29, c(0x29), 10), param(0, 0x2D, 1)};
     }},
    {"AVariationParameter",
     Section::Effects,
     {{18 + 0x38, 1}},
     [] { return std::vector<Message>{param2(0, 0x38, 1, c(0x39))}; }},
    {"AVariationTypeWithAllItsParameters",
     Section::Effects,
     {{18 + 0x34, 9}, {18 + 0x44, 30}},
     [] {
         std::vector<Message> m{param2(0, 0x34, 9, c(0x35))};
         for (BYTE a = 0x36; a < 0x42; a += 2)
             m.push_back(param2(0, a, c(a), c(BYTE(a + 1))));
         m.push_back(param(0, 0x44, 30));
         return m;
     }},
    {"AVoiceBankWithItsProgram",
     Section::Layer3,
     {{68 + 3 * 52 + 0x01, 8}},
     [] {
         return std::vector<Message>{param(3, 0x00, l(0x00)), param(3, 0x01, 8),
                                     param(3, 0x02, l(0x02))};
     }},
    {"TheDetuneInOneMessage",
     Section::Layer2,
     {{68 + 2 * 52 + 0x06, 3}},
     [] { return std::vector<Message>{param2(2, 0x05, l(0x05), 3)}; }},
    {"ALayerParameterOfItsOwnLayer",
     Section::Layer4,
     {{68 + 4 * 52 + 0x11, 20}, {68 + 1 * 52 + 0x11, 21}},
     [] { return std::vector<Message>{param(4, 0x11, 20)}; }},
};

INSTANTIATE_TEST_SUITE_P(Sections, SectionSends, ::testing::ValuesIn(sendCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The editor's layer choice stays; only the section's layer is written.
TEST_F(SectionsTest, ALayerIsTakenWhateverLayerTheEditorEdits) {
    editor.CurrentLayer = 3;
    editor.AllLayers = true;
    const cs1x::TPerformanceImage original = editor.EditBuffer;
    editor::TakeSection(editor, stored, Section::Layer1);
    EXPECT_EQ(editor.CurrentLayer, 3);
    EXPECT_TRUE(editor.AllLayers);
    EXPECT_EQ(editor.EditBuffer.layer(2), original.layer(2));
    EXPECT_EQ(editor.EditBuffer.layer(3), original.layer(3));
    EXPECT_TRUE(std::equal(editor.EditBuffer.layer(1).begin() + 9,
                           editor.EditBuffer.layer(1).begin() + 50, stored.layer(1).begin() + 9));
    for (const Message& m : take())
        EXPECT_EQ(m[5], 1);
}

// Two sections taken in two events are two steps, undone one after the other.
TEST_F(SectionsTest, EachSectionIsItsOwnStep) {
    const cs1x::TPerformanceImage original = editor.EditBuffer;
    editor::TakeSection(editor, stored, Section::Effects);
    history.EventDone();
    const cs1x::TPerformanceImage withEffects = editor.EditBuffer;
    editor::TakeSection(editor, stored, Section::Layer2);
    history.EventDone();
    ASSERT_EQ(history.UndoCount(), 2u);
    ASSERT_TRUE(history.Undo());
    EXPECT_TRUE(editor::SameData(editor.EditBuffer, withEffects));
    ASSERT_TRUE(history.Undo());
    EXPECT_TRUE(editor::SameData(editor.EditBuffer, original));
}

} // namespace
