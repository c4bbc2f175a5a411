// The Compare window's section buttons and its file source in the running program: what a
// section taken puts on the wire and into the virtual CS1x, its undo, and a performance read
// from a SysEx file to compare with and take from.

#include "windows/editor/TPEdit.h"

#include "core/Core.h"
#include "cs1x/BulkDump.h"
#include "cs1x/PerformanceData.h"
#include "cs1x/params/EditHistory.h"
#include "editor/EditorWindowFixture.h"
#include "sim/SynthMemory.h"
#include "windows/editor/TCompare.h"
#include "windows/panel/TForm1.h"
#include "windows/transfer/TFormSysEx.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <span>

namespace {

namespace fs = std::filesystem;
using testing_support::Bytes;

// Several rounds, because handling one event can post another that the test also has to see done.
void processEvents() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The enum value is the index into BTake, so the buttons must stand in the order of the Section
// values.
QPushButton& takeButton(TCompare& compare, editor::Section section) {
    return *compare.BTake[std::size_t(section)];
}

// A performance unlike the defaults in its effects, arpeggiator, name and layer 2.
cs1x::TPerformanceImage otherPerformance(const cs1x::TPerformanceImage& base) {
    // Changes a copy, so all other bytes stay equal to the base. Exactly four sections are
    // touched: effects, arpeggiator, common and layer 2. The values are fixed, so a byte that
    // already holds its value in the base would not show as a difference.
    cs1x::TPerformanceImage other = base;
    // dataByte counts from the first data byte of a block. Effect addresses begin at 0x30, which
    // is therefore subtracted; common and layer addresses begin at 0.
    cs1x::dataByte(other.Effect, 0x30 - 0x30) = 2;  // reverb "Rev Room1"
    cs1x::dataByte(other.Effect, 0x38 - 0x30) = 1;  // variation parameter 2
    cs1x::dataByte(other.Effect, 0x44 - 0x30) = 40; // chorus to reverb
    cs1x::dataByte(other.Common, 0x2D) = 1;         // arpeggiator on
    cs1x::dataByte(other.Common, 0x00) = 'Q';
    cs1x::dataByte(other.layer(2), 0x11) = 30; // cutoff
    cs1x::dataByte(other.layer(2), 0x12) = 90; // resonance
    return other;
}

// Positions in the buffer of the bytes whose values differ.
std::vector<std::size_t> differences(const cs1x::TPerformanceImage& a,
                                     const cs1x::TPerformanceImage& b) {
    // Covers headers and checksums as well as parameters, so a stray write anywhere in the image
    // shows up. Positions come out in rising order.
    std::vector<std::size_t> found;
    for (std::size_t p = 0; p < sizeof(cs1x::TPerformanceImage); ++p)
        if (reinterpret_cast<const BYTE*>(&a)[p] != reinterpret_cast<const BYTE*>(&b)[p])
            found.push_back(p);
    return found;
}

class CompareSectionsTest : public testing_support::EditorWindowFixture {
protected:
    void SetUp() override {
        EditorWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The history starts from the performance shown.
        PEdit->History().Clear();
        dir = fs::temp_directory_path() /
              ("lorimbel-compare-sections-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        EditorWindowFixture::TearDown();
    }
    // The compare window against user performance `number` (1..128).
    TCompare& compareWithUser(int number) {
        PEdit->Compare1->trigger();
        TCompare& compare = *PEdit->CompareWindow();
        compare.CBSource->setCurrentIndex(TCompare::SourceUser);
        compare.EUserNumber->setValue(number);
        compare.RefreshList();
        processEvents();
        return compare;
    }
    fs::path dir;
};

TEST_F(CompareSectionsTest, TheButtonsOfferTheSectionsThatDiffer) {
    // The edit buffer holds user performance 5, which then changes in the bank: only the
    // changed sections differ.
    cs1x::TPerformanceImage base{};
    // base is kept unchanged as the reference for what taking a section alters and what undo must
    // restore.
    cs1x::CopyToCurrent(Form1->UserBank[4], base);
    PEdit->EditBuffer = base;
    replaced(0);
    processEvents();
    // Done after the edit buffer received its copy, so the two differ just in what
    // otherPerformance changes.
    Form1->UserBank[4] = otherPerformance(Form1->UserBank[4]);
    TCompare& compare = compareWithUser(5);
    using editor::Section;
    EXPECT_TRUE(takeButton(compare, Section::Effects).isEnabled());
    EXPECT_TRUE(takeButton(compare, Section::Arpeggiator).isEnabled());
    EXPECT_TRUE(takeButton(compare, Section::Common).isEnabled());
    EXPECT_FALSE(takeButton(compare, Section::Layer1).isEnabled());
    EXPECT_TRUE(takeButton(compare, Section::Layer2).isEnabled());
    EXPECT_FALSE(takeButton(compare, Section::Layer3).isEnabled());
    EXPECT_EQ(takeButton(compare, Section::Layer2).text(), "Layer 2");
    EXPECT_EQ(takeButton(compare, Section::Layer2).objectName(), "BTakeLayer2");

    QPixmap picture(compare.size());
    // A new QPixmap has undefined contents, so it is filled before the window is drawn on it.
    picture.fill(Qt::white);
    compare.render(&picture);
    const QString folder = QStringLiteral(LORIMBEL_PICTURE_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(picture.save(folder + "/compare-sections.png"));

    // The effects: exactly those bytes, sent as parameter changes, one undo step.
    wire(0);
    // Earlier steps may already be in the history, so the test compares with this count rather
    // than with 1.
    const std::size_t steps = PEdit->History().UndoCount();
    takeButton(compare, Section::Effects).click();
    processEvents();
    const auto sent = wire(3);
    // One message for each changed effect parameter, in address order. 0x30 and 0x38 go out as
    // pairs, ten bytes with the unchanged neighbour as second value; 0x44 goes alone in nine.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], (Bytes{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x30, 2, 0, 0xF7}));
    EXPECT_EQ(sent[1][6], 0x38);
    EXPECT_EQ(sent[2], (Bytes{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x44, 40, 0xF7}));
    // The neighbours sent along keep their values and so do not appear: the positions are 66, 74
    // and 86.
    EXPECT_EQ(differences(base, PEdit->EditBuffer),
              (std::vector<std::size_t>{18 + 0x30, 18 + 0x38, 18 + 0x44}));
    EXPECT_EQ(PEdit->History().UndoCount(), steps + 1);
    EXPECT_FALSE(takeButton(compare, Section::Effects).isEnabled()) << "taken, it is the same";
    ASSERT_GE(compare.LVDifferences->topLevelItemCount(), 1);

    PEdit->Undo1->trigger();
    processEvents();
    const auto undone = wire(3);
    ASSERT_EQ(undone.size(), 3u);
    // Byte 7 is the first value of a parameter change. Undo sends the same addresses in the same
    // order, now with the earlier values.
    EXPECT_EQ(undone[0][7], cs1x::dataByte(base.Effect, 0));
    EXPECT_EQ(undone[2][7], cs1x::dataByte(base.Effect, 0x44 - 0x30));
    EXPECT_TRUE(editor::SameData(PEdit->EditBuffer, base));
    processEvents();
    EXPECT_TRUE(takeButton(compare, Section::Effects).isEnabled()) << "the list follows undo";
}

// A swap leaves the CS1x playing the stored version: the edit buffer is sent back before the
// section's changes, so the CS1x plays what the editor holds.
TEST_F(CompareSectionsTest, TakingWhileTheStoredVersionPlaysSendsTheEditBufferFirst) {
    Form1->UserBank[9] = otherPerformance(Form1->UserBank[9]);
    TCompare& compare = compareWithUser(10);
    compare.BSwap->click();
    processEvents();
    // A whole performance is seven blocks: common, effect, controller and four layers.
    ASSERT_EQ(wire(7).size(), 7u);
    takeButton(compare, editor::Section::Layer2).click();
    processEvents();
    // Seven blocks come first, then at least one change. The edit buffer was not copied from this
    // bank entry, so layer 2 may differ in more than the two bytes set above and the exact number
    // is left open.
    const auto sent = wire(9);
    ASSERT_GE(sent.size(), 8u);
    // In a block, byte 6 is the 0x60 that a parameter change has at byte 4, so this together with
    // the size tells a block from a change.
    EXPECT_EQ(sent[0][6], 0x60) << "the edit buffer first";
    EXPECT_EQ(sent[0].size(), cs1x::CommonImageSize);
    // Index 7 is the first message after the seven blocks; byte 5 of a parameter change is the
    // layer.
    for (std::size_t i = 7; i < sent.size(); ++i)
        EXPECT_EQ(sent[i][5], 2) << "then layer 2's changes";
    EXPECT_EQ(compare.LPlaying->text(), "The CS1x plays the edit buffer.");
}

// The blocks of `image` as a raw SysEx file: the current performance, or user performance
// `user` (0..127).
void writePerformance(std::ofstream& out, cs1x::TPerformanceImage image, std::optional<int> user) {
    const BYTE kind = user ? cs1x::AddressUser : cs1x::AddressCurrent;
    const int number = user.value_or(0);
    // put hands writable parts of the image to BuildBulkDump, which is why the image is passed by
    // value: the caller's performance stays as it is. A length of 0 counts as failure, and the
    // assertion then leaves only this lambda.
    auto put = [&](std::span<BYTE> block, int layer, BYTE low) {
        const WORD length = cs1x::BuildBulkDump(kind, layer, low, number, block);
        ASSERT_GT(length, 0);
        out.write(reinterpret_cast<const char*>(block.data()), length);
    };
    // The last argument is the address at which each block's data starts, the same 0x00, 0x30 and
    // 0x50 that parameter changes use.
    put(image.Common, 0, 0x00);
    put(image.Effect, 0, 0x30);
    put(image.Controller, 0, 0x50);
    for (int layer = 1; layer <= cs1x::LayerCount; ++layer)
        put(image.layer(layer), layer, 0x00);
}

TEST_F(CompareSectionsTest, AFileIsReadAndItsPerformancesComparedAndTakenFrom) {
    const cs1x::TPerformanceImage base = PEdit->EditBuffer;
    cs1x::TPerformanceImage current = otherPerformance(base);
    cs1x::TPerformanceImage user = base;
    cs1x::dataByte(user.Common, 0x09) = 77;     // volume
    // Byte 3 of the controller data is address 0x53. It lies in another block than the volume but
    // belongs to the same section, Common.
    cs1x::dataByte(user.Controller, 0x03) = 70; // pitch range
    const fs::path file = dir / "two.syx";
    {
        // Binary mode keeps the bytes free of line-end translation. The inner scope closes the
        // stream, so the file is complete on disk before the window reads it.
        std::ofstream out(file, std::ios::binary);
        writePerformance(out, current, std::nullopt);
        writePerformance(out, user, 11);
    }
    PEdit->Compare1->trigger();
    processEvents();
    TCompare& compare = *PEdit->CompareWindow();
    // Cancelled: nothing read.
    dialogs.files = {std::nullopt};
    compare.BFile->click();
    processEvents();
    EXPECT_EQ(compare.CBFileItem->count(), 0);

    dialogs.files = {file.string()};
    compare.BFile->click();
    processEvents();
    // The cancelled dialog counts too, so the second entry is the one that opened the file.
    ASSERT_EQ(dialogs.fileDialogs.size(), 2u);
    EXPECT_EQ(dialogs.fileDialogs[1].title, "Open Performance");
    // The text after << is evaluated only if the check fails, so boxes[0] is not touched while the
    // list is empty.
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text;
    EXPECT_EQ(compare.CBSource->currentIndex(), TCompare::SourceFile);
    ASSERT_EQ(compare.CBFileItem->count(), 2);
    EXPECT_TRUE(compare.CBFileItem->itemText(0).startsWith("Current: "));
    // User number 11 in the file is shown counted from 1 and with three digits.
    EXPECT_TRUE(compare.CBFileItem->itemText(1).startsWith("012: "));
    ASSERT_TRUE(compare.Stored());
    EXPECT_TRUE(editor::SameData(*compare.Stored(), current))
        << "the file's current performance as saved";
    EXPECT_TRUE(takeButton(compare, editor::Section::Layer2).isEnabled());

    compare.CBFileItem->setCurrentIndex(1);
    compare.RefreshList();
    ASSERT_TRUE(compare.Stored());
    EXPECT_TRUE(editor::SameData(*compare.Stored(), user));
    QTreeWidget* list = compare.LVDifferences;
    // One row for the volume and one for the pitch range.
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_FALSE(takeButton(compare, editor::Section::Layer2).isEnabled());
    wire(0);
    takeButton(compare, editor::Section::Common).click();
    processEvents();
    const auto sent = wire(2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (Bytes{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x09, 77, 0xF7}));
    EXPECT_EQ(sent[1], (Bytes{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x00, 0x53, 70, 0xF7}));
    EXPECT_TRUE(editor::SameData(PEdit->EditBuffer, user));
    // With nothing left to differ, the list holds a single row that says so, not zero rows.
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "No parameter differs.");

    // A file without a performance: its message, and the file read before stays.
    const fs::path empty = dir / "empty.syx";
    // A complete SysEx message that is no performance block, so the file can be read but offers
    // nothing to compare. The unnamed stream closes at the end of the statement.
    std::ofstream(empty, std::ios::binary) << "\xF0\x7E\x7F\x06\x01\xF7";
    dialogs.files = {empty.string()};
    compare.BFile->click();
    processEvents();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "The file contains no Performance.");
    EXPECT_EQ(compare.CBFileItem->count(), 2);
}

// Against the virtual CS1x: what the sections send leaves its edit buffer equal to the
// editor's, and undoing them gives the earlier bytes back.
class CompareSectionsOnVirtualCS1xTest : public testing_support::EditorOnVirtualCS1xFixture {
protected:
    static sim::PerformanceData dataOf(const cs1x::TPerformanceImage& image) {
        // 319 bytes is the whole image: 57 common, 34 effect, 20 controller and four layers of 52.
        return sim::PerformanceData::fromImage(
            std::span<const BYTE, 319>(reinterpret_cast<const BYTE*>(&image), 319));
    }
};

TEST_F(CompareSectionsOnVirtualCS1xTest, TheSynthesizerFollowsEverySectionAndItsUndo) {
    PEdit->Model().LoadDefaults();
    ++RefreshSerial;
    PEdit->RequestRefresh(0);
    core::Core::current().SendCurrent();
    deliver();
    PEdit->History().Clear();
    const sim::PerformanceData original = synthMemory().edit;
    ASSERT_EQ(original, dataOf(PEdit->EditBuffer));

    Form1->UserBank[2] = otherPerformance(PEdit->EditBuffer);
    cs1x::dataByte(Form1->UserBank[2].layer(4), 0x01) = 8;    // another voice bank
    cs1x::dataByte(Form1->UserBank[2].Controller, 0x08) = 50; // porta time
    PEdit->Compare1->trigger();
    TCompare& compare = *PEdit->CompareWindow();
    compare.CBSource->setCurrentIndex(TCompare::SourceUser);
    compare.EUserNumber->setValue(3);
    compare.RefreshList();
    processEvents();
    std::size_t steps = 0;
    for (editor::Section section : editor::AllSections) {
        QPushButton& button = takeButton(compare, section);
        if (!button.isEnabled())
            continue;
        button.click();
        processEvents();
        ++steps;
        deliver();
        EXPECT_EQ(synthMemory().edit, dataOf(PEdit->EditBuffer)) << editor::SectionName(section);
    }
    EXPECT_EQ(steps, 5u);
    EXPECT_EQ(PEdit->History().UndoCount(), steps);
    for (std::size_t i = 0; i < steps; ++i) {
        PEdit->Undo1->trigger();
        processEvents();
    }
    deliver();
    EXPECT_EQ(synthMemory().edit, original);
    EXPECT_EQ(dataOf(PEdit->EditBuffer), original);
}

} // namespace
