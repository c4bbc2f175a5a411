// The bank compiler with performances out of files (.syx and .mid): the contents of a file,
// drops from the contents and the file list, auditioning, the errors of files, taking the new
// bank into the control panel, "Save as", and a bank compiled from three files sent to the
// virtual CS1x and read back from it.

#include "banktools/BankCompilerFixture.h"
#include "banktools/BankCompilerTestData.h"
#include "controls/TMidiKeyb.h"
#include "core/Core.h"
#include "support/SynthData.h"
#include "windows/editor/TPEdit.h"
#include "windows/transfer/TFormSysEx.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace {

using testing_support::markedPerformance;
using testing_support::NumberedPerformance;

// The performances of the scratch files: alpha.syx holds A0..A3 (Ba), beta.mid B0, B1 (Or),
// gamma.syx G0 (St); empty.syx holds no SysEx at all.
const std::map<std::string, cs1x::TPerformanceImage>& performances() {
    // Built on the first call and kept for the whole run, so the references handed out stay valid.
    // The third argument is a seed that differs for each performance (10 to 13, 20, 21 and 30), so
    // a mix-up shows in the data bytes as well as in the name.
    static const std::map<std::string, cs1x::TPerformanceImage> all = [] {
        std::map<std::string, cs1x::TPerformanceImage> p;
        for (int i = 0; i < 4; ++i)
            p["A" + std::to_string(i)] =
                markedPerformance("Alpha " + std::to_string(i), 5, BYTE(10 + i));
        for (int i = 0; i < 2; ++i)
            p["B" + std::to_string(i)] =
                markedPerformance("Beta " + std::to_string(i), 3, BYTE(20 + i));
        p["G0"] = markedPerformance("Gamma", 6, 30);
        return p;
    }();
    return all;
}

// A key that is not in the map makes at() throw, so a mistyped key fails the test instead of
// comparing against an empty performance.
const cs1x::TPerformanceImage& perf(const std::string& key) {
    return performances().at(key);
}

// The data bytes of slot p are those of performance `expected` (the user form of each block).
::testing::AssertionResult sameData(const cs1x::TPerformanceImage& slot,
                                    const cs1x::TPerformanceImage& expected) {
    // The comparison begins at index 9, behind the block header. The header holds the address with
    // the slot number, which may differ between a performance as written to a file and the same
    // one in a bank slot or the edit buffer.
    auto same = [](auto& a, auto& b, std::size_t n) {
        return std::equal(a.begin() + 9, a.begin() + 9 + std::ptrdiff_t(n), b.begin() + 9);
    };
    if (!same(slot.Common, expected.Common, cs1x::CommonDataSize))
        return ::testing::AssertionFailure() << "common differs";
    // Only the effect bytes of the user form count. The block of a current performance can hold
    // more of them, and those are not compared.
    if (!same(slot.Effect, expected.Effect, cs1x::UserEffectDataSize))
        return ::testing::AssertionFailure() << "effect differs";
    if (!same(slot.Controller, expected.Controller, cs1x::ControllerDataSize))
        return ::testing::AssertionFailure() << "controller differs";
    // Layers are numbered from 1, so the loop runs from 1 to 4 and the failure text names the
    // layer as the program does.
    for (int l = 1; l <= 4; ++l)
        if (!same(slot.layer(l), expected.layer(l), cs1x::LayerDataSize))
            return ::testing::AssertionFailure() << "layer " << l << " differs";
    return ::testing::AssertionSuccess();
}

// Adds the scratch files to any fixture derived from the bank compiler's one, so the same folder
// serves the tests on the loopback and those on the virtual CS1x. Base is a template parameter,
// hence the this-> before inherited functions that take no dependent argument.
template <typename Base> class WithFiles : public Base {
protected:
    // The order matters: the base fixture shows the bank compiler, the files are written, the new
    // bank is cut to ten entries, and only then is the folder listed, so the first listing already
    // finds the files.
    void SetUp() override {
        Base::SetUp();
        // A failed ASSERT returns only from the function it stands in. Without this check the
        // set-up would go on with a window that may not exist.
        if (this->HasFatalFailure())
            return;
        ASSERT_TRUE(folder.isValid());
        // The number beside each performance is its slot counted from 0. It comes back in the
        // contents list counted from 1, so B0 in slot 7 of beta.mid is listed as 008.
        testing_support::writeSyxFile(
            path("alpha.syx"),
            {{perf("A0"), 0}, {perf("A1"), 1}, {perf("A2"), 2}, {perf("A3"), 3}});
        testing_support::writeMidFile(path("beta.mid"), {{perf("B0"), 7}, {perf("B1"), 8}});
        testing_support::writeSyxFile(path("gamma.syx"), {{perf("G0"), 0}});
        // One file has a listed extension but no performance in it, the other an extension that
        // the default filter leaves out. They test the reader and the filter separately.
        std::ofstream(path("empty.syx")) << "no SysEx here";
        std::ofstream(path("notes.txt")) << "not listed";
        this->keepTen();
        if (this->HasFatalFailure())
            return;
        BankCompiler->SetDirectory(folder.path());
        // Waits while events are handled until the list holds the three files with performances
        // and empty.syx. notes.txt must not be counted.
        QTRY_COMPARE(BankCompiler->FileNames().size(), 4);
    }
    std::string path(const char* name) const { return folder.filePath(name).toStdString(); }
    static QListWidget& contents() { return *BankCompiler->Contents; }
    // Replaces the selection instead of adding to it. The rows must exist, because item() gives
    // null for a row past the end; a test therefore selects a file before it calls this.
    static void selectContents(std::initializer_list<int> rows) {
        contents().clearSelection();
        for (int row : rows)
            contents().item(row)->setSelected(true);
    }

    // Each test has a folder of its own, which is removed with its files when the fixture is
    // destroyed.
    QTemporaryDir folder;
};

using BankCompilerFiles = WithFiles<testing_support::BankCompilerFixture>;

TEST_F(BankCompilerFiles, OnlyMidiAndSysExFilesAreListedUnlessAllFilesAreChosen) {
    EXPECT_EQ(bc().FileNames(), (QStringList{"alpha.syx", "beta.mid", "empty.syx", "gamma.syx"}));
    bc().FilterCB->setCurrentIndex(1);
    // Setting the index from code does not emit activated(), which Qt keeps for a choice made by
    // the user, so the test emits it by hand.
    emit bc().FilterCB->activated(1);
    QTRY_COMPARE(bc().FileNames().size(), 5);
}

TEST_F(BankCompilerFiles, ASelectedFileShowsItsPerformances) {
    bc().SelectFiles({"beta.mid"});
    ASSERT_EQ(contents().count(), 2);
    // The label is made of the slot number plus one, the category and the name filled up to eight
    // characters: slot 7, Or and "Beta 0" give "008: Or:Beta 0  ".
    EXPECT_EQ(contents().item(0)->text().toStdString(), "008: Or:Beta 0  ");
    EXPECT_EQ(contents().item(1)->text().toStdString(), "009: Or:Beta 1  ");
    EXPECT_EQ(bc().ShownFile, path("beta.mid"));
    // Two files selected: no contents.
    bc().SelectFiles({"beta.mid", "alpha.syx"});
    EXPECT_EQ(contents().count(), 0);
    EXPECT_TRUE(bc().ShownFile.empty());
    bc().SelectFiles({"empty.syx"});
    EXPECT_EQ(contents().count(), 0);
    EXPECT_EQ(state(), "The file contains no Performance.");
}

TEST_F(BankCompilerFiles, AFileThatCannotBeReadShowsWhyAndLeavesTheBank) {
    // The file breaks off inside its header chunk, so it has a listed extension but cannot be read
    // as a MIDI file.
    std::ofstream(path("broken.mid"), std::ios::binary) << "MThd\x00\x00";
    // No new SetDirectory is needed: the list notices a file added to the folder, and the wait
    // gives it time to do so.
    QTRY_COMPARE(bc().FileNames().size(), 5);
    bc().SelectFiles({"broken.mid"});
    EXPECT_EQ(contents().count(), 0);
    EXPECT_FALSE(state().empty());
    // Kept to check further down that adding the file directly reports the same reason as
    // selecting it.
    const std::string shown = state();
    bc().SelectFiles({"broken.mid", "gamma.syx"});
    bc().FileAddToNewBank->trigger();
    // The readable file is added behind the ten entries; the other is reported.
    ASSERT_EQ(list().count(), 11);
    EXPECT_EQ(text(10), "011: St:Gamma   ");
    bc().SelectFiles({"gamma.syx", "broken.mid"});
    bc().AddFileContents(path("broken.mid"), 0, true);
    EXPECT_EQ(state(), shown);
    EXPECT_EQ(list().count(), 11);
}

// The popup handlers are called directly, so the enabled states are tested without opening a menu.
// Renaming needs exactly one file and listening exactly one performance; adding works with several
// but not with none.
TEST_F(BankCompilerFiles, PopupStatesFollowTheFilesAndContentsSelected) {
    bc().SelectFiles({"alpha.syx", "beta.mid"});
    bc().FilePopUpPopup();
    EXPECT_TRUE(bc().FileAddToNewBank->isEnabled());
    EXPECT_TRUE(bc().FileTakeAsNewBank->isEnabled());
    EXPECT_TRUE(bc().FileDelete->isEnabled());
    EXPECT_FALSE(bc().FileRename->isEnabled());
    bc().SelectFiles({"alpha.syx"});
    bc().FilePopUpPopup();
    EXPECT_TRUE(bc().FileRename->isEnabled());
    selectContents({0, 1});
    bc().ContentsPopUpPopup();
    EXPECT_FALSE(bc().ContentsListen->isEnabled());
    EXPECT_TRUE(bc().ContentsAddToNewBank->isEnabled());
    selectContents({1});
    bc().ContentsPopUpPopup();
    EXPECT_TRUE(bc().ContentsListen->isEnabled());
    contents().clearSelection();
    bc().ContentsPopUpPopup();
    EXPECT_FALSE(bc().ContentsAddToNewBank->isEnabled());
}

TEST_F(BankCompilerFiles, ThreePerformancesDraggedOntoEntryFiveOfTen) {
    bc().SelectFiles({"alpha.syx"});
    ASSERT_EQ(contents().count(), 4);
    selectContents({0, 2, 3});
    // The drag carries only the name of its source list, so what is inserted is that list's
    // selection at the moment of the drop. Rows 0, 2 and 3 land on 5, 6 and 7, and the old entries
    // 5 to 9 move down by three, which puts Entry 9 at row 12.
    drop("Contents", 5);
    ASSERT_EQ(list().count(), 13);
    EXPECT_EQ(text(4), "005: Pf:Entry 4 ");
    EXPECT_EQ(text(5), "006: Ba:Alpha 0 ");
    EXPECT_EQ(text(6), "007: Ba:Alpha 2 ");
    EXPECT_EQ(text(7), "008: Ba:Alpha 3 ");
    EXPECT_EQ(text(8), "009: Pf:Entry 5 ");
    EXPECT_EQ(text(12), "013: Pf:Entry 9 ");
    EXPECT_EQ(selectedRows(), (std::vector<int>{5, 6, 7}));
}

TEST_F(BankCompilerFiles, TwoFilesDroppedAtZeroGoInFileOrder) {
    bc().SelectFiles({"alpha.syx", "beta.mid"});
    // Four performances and two more go in front of the ten entries, which makes 16 and moves
    // Entry 0 to number 007. The selection afterwards covers the entries of both files, not just
    // those of the last one.
    drop("FileList", 0);
    ASSERT_EQ(list().count(), 16);
    const std::vector<std::string> wanted{
        "001: Ba:Alpha 0 ", "002: Ba:Alpha 1 ", "003: Ba:Alpha 2 ", "004: Ba:Alpha 3 ",
        "005: Or:Beta 0  ", "006: Or:Beta 1  ", "007: Pf:Entry 0 "};
    for (std::size_t i = 0; i < wanted.size(); ++i)
        EXPECT_EQ(text(int(i)), wanted[i]);
    EXPECT_EQ(selectedRows(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(BankCompilerFiles, AFullBankTakesNoFileAndAMissingFileIsNamed) {
    // Fills the new bank again from the control panel, so the entries deleted in the set-up are
    // back and no place is free.
    bc().TakefromControlPanel1->trigger();
    ASSERT_EQ(list().count(), 128);
    bc().SelectFiles({"gamma.syx"});
    drop("FileList", 3);
    EXPECT_EQ(state(), "Could not insert: Bank is full");
    // gamma.syx is still the one selected file, so its performance can be dropped from the
    // contents too. The two lists report a full bank with different texts.
    selectContents({0});
    drop("Contents", 3);
    EXPECT_EQ(state(), "Could not insert performances: Bank is full");
    EXPECT_EQ(list().count(), 128);
    // The bank is still full here, yet the message is about the missing file.
    bc().AddFileContents(path("none.syx"), 0, true);
    EXPECT_EQ(state(), "File " + path("none.syx") + " does not exist.");
}

TEST_F(BankCompilerFiles, ListeningSendsThePerformanceAsTheCurrentOne) {
    bc().SelectFiles({"alpha.syx"});
    selectContents({1});
    // The keyboard is hidden first, so finding it visible at the end shows that listening brought
    // it up. Clearing the sent bytes likewise leaves only what the button sends.
    MidiKeyb->hide();
    loopback->clearSent();
    QTest::mouseClick(bc().BListen1, Qt::LeftButton);
    EXPECT_TRUE(sameData(PEdit->EditBuffer, perf("A1")));
    // A performance goes out as seven messages: common, effect, controller and four layers. Byte 6
    // of the first holds the address of the current performance, and its 46 data bytes start at
    // index 9.
    const auto sent = wire(7);
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent[0][6], cs1x::AddressCurrent);
    EXPECT_TRUE(
        std::equal(sent[0].begin() + 9, sent[0].begin() + 9 + 46, perf("A1").Common.begin() + 9));
    EXPECT_TRUE(MidiKeyb->isVisible());

    MidiKeyb->hide();
    bc().ShowMouseKeybWhenListen = false;
    select({2});
    QTest::mouseClick(bc().BListen2, Qt::LeftButton);
    // The first common data byte is the first letter of the name, here the E of "Entry 2 ". Data
    // byte 20 holds the seed, which the fixture sets to the entry's number, so 2 proves that the
    // right entry was taken.
    EXPECT_EQ(PEdit->EditBuffer.Common[9], 'E');
    EXPECT_EQ(cs1x::dataByte(PEdit->EditBuffer.Common, 20), 2);
    EXPECT_FALSE(MidiKeyb->isVisible());

    select({2, 3});
    QTest::mouseClick(bc().BListen2, Qt::LeftButton);
    EXPECT_EQ(state(), "You have not selected one Performance.");
}

TEST_F(BankCompilerFiles, TakingThreeEntriesIntoTheControlPanelInitialisesTheRest) {
    // Without this the ten entries would stay in front, and the three performances would not begin
    // at slot 0.
    bc().Clear1->trigger();
    bc().SelectFiles({"alpha.syx"});
    selectContents({0, 1, 3});
    bc().ContentsAddToNewBank->trigger();
    ASSERT_EQ(list().count(), 3);
    // The answer is queued before the trigger because the question comes up while Close1 runs.
    dialogs.answers.push_back(platform::ui::Answer::No);
    loopback->clearSent();
    bc().Close1->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Do you want to update the CS1x ?");
    // The entries are packed without gaps: A3 was row 3 of the file but is the third entry of the
    // new bank, so it goes to slot 2. Slots 3 to 127 are initialised.
    EXPECT_TRUE(sameData(Form1->UserBank[0], perf("A0")));
    EXPECT_TRUE(sameData(Form1->UserBank[1], perf("A1")));
    EXPECT_TRUE(sameData(Form1->UserBank[2], perf("A3")));
    for (int p = 3; p < 128; ++p)
        EXPECT_EQ(cs1x::PerformanceLabel(p, Form1->UserBank, {}), "--:InitPerf") << p;
    EXPECT_FALSE(bc().isVisible());
    // The question was answered with No, so the control panel has the new bank but nothing was
    // sent.
    EXPECT_TRUE(wire(0).empty());
}

TEST_F(BankCompilerFiles, AnEmptyNewBankLeavesTheUserBank) {
    const auto before = std::make_unique<cs1x::TBank>(Form1->UserBank);
    bc().Clear1->trigger();
    bc().Close1->trigger();
    // Exactly one box, the notice itself: an empty bank leads to no question about updating the
    // synthesizer.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text,
              "Your new Bank is empty. Your User-Bank in the Control Panel remains.");
    EXPECT_EQ(std::memcmp(before.get(), &Form1->UserBank, sizeof(cs1x::TBank)), 0);
    EXPECT_FALSE(bc().isVisible());
}

TEST_F(BankCompilerFiles, SaveAsLeavesTheUserBankAsItWas) {
    bc().SelectFiles({"alpha.syx"});
    selectContents({0, 1, 2, 3});
    drop("Contents", 0);
    // The four performances in front of the ten entries make 14. Each takes 317 bytes in the saved
    // file: 240 data bytes (46 + 21 + 9 + 4 x 41) and 11 more for each of the seven blocks, nine
    // of them the header.
    ASSERT_EQ(list().count(), 14);
    const auto before = std::make_unique<cs1x::TBank>(Form1->UserBank);
    dialogs.files.push_back(path("saved.syx"));
    bc().NewBankSaveAs->trigger();
    ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
    // The dialog is expected to start in the listed folder and to propose the name of the one
    // selected file.
    EXPECT_EQ(dialogs.fileDialogs[0].directory, folder.path().toStdString());
    EXPECT_EQ(QFileInfo(QString::fromStdString(dialogs.fileDialogs[0].fileName)).fileName(),
              "alpha.syx");
    EXPECT_EQ(std::memcmp(before.get(), &Form1->UserBank, sizeof(cs1x::TBank)), 0);
    // Fourteen user performances of 317 bytes, the first one from alpha.syx.
    EXPECT_EQ(QFileInfo(folder.filePath("saved.syx")).size(), 14 * 317);
    // The folder is listed again to read the saved file back as any other file. The four files of
    // the set-up and saved.syx make five.
    bc().SetDirectory(folder.path());
    QTRY_COMPARE(bc().FileNames().size(), 5);
    bc().SelectFiles({"saved.syx"});
    ASSERT_EQ(contents().count(), 14);
    EXPECT_EQ(contents().item(0)->text().toStdString(), "001: Ba:Alpha 0 ");
    EXPECT_EQ(contents().item(4)->text().toStdString(), "005: Pf:Entry 0 ");
}

// The slow second press may begin a drag: the rename waits for the release, and a pointer that
// has moved on the way (as it does to drag the entry elsewhere) renames nothing.
TEST_F(BankCompilerFiles, ASlowSecondPressThatMovesOnRenamesNothing) {
    // visualItemRect() counts from the list's viewport, so the mouse events have to go to the
    // viewport and not to the list.
    const QPoint at = list().visualItemRect(list().item(2)).center();
    const std::string before = text(2);
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, at);
    // The pause makes this a slow second press, which can start a rename. The test below shows
    // that a gap of 50 ms does not.
    QTest::qWait(450);
    QTest::mousePress(list().viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bc().EFloating->isVisible());
    // The pointer moves in steps of one pixel and is released six pixels below the press. That
    // movement alone must cancel the rename.
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(list().viewport(), at + QPoint(0, step));
    QTest::mouseRelease(list().viewport(), Qt::LeftButton, {}, at + QPoint(0, 6));
    QCoreApplication::processEvents();
    EXPECT_FALSE(bc().EFloating->isVisible());
    EXPECT_EQ(text(2), before);
}

TEST_F(BankCompilerFiles, ASlowSecondClickRenamesAnEntry) {
    const QPoint at = list().visualItemRect(list().item(2)).center();
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, at);
    QTest::qWait(450);
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, at);
    // The box need not be there as soon as the click returns, so the test waits for it. It holds
    // the name with its padding but neither number nor category.
    QTRY_VERIFY(bc().EFloating->isVisible());
    EXPECT_EQ(bc().EFloating->text(), "Entry 2 ");
    bc().EFloating->setText("Slow");
    // Leaving the box finishes the rename.
    list().setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(bc().EFloating->isVisible());
    EXPECT_EQ(text(2), "003: Pf:Slow    ");

    // A quick second click is no rename.
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, at);
    QTest::qWait(50);
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, at);
    // Gives the list time to handle the second click before the box is looked for; a check made at
    // once could miss one that opens a little later.
    QTest::qWait(50);
    EXPECT_FALSE(bc().EFloating->isVisible());
}

TEST_F(BankCompilerFiles, ThePictureOfTheWindowShowsAllFourColumns) {
    bc().SelectFiles({"alpha.syx"});
    selectContents({1});
    select({3});
    bc().resize(900, 480);
    // The resize has to be worked off first, so that the columns have their final places when they
    // are drawn and measured.
    QCoreApplication::processEvents();
    QPixmap picture(bc().size());
    // A new pixmap has undefined contents. Without the fill, chance colours could be counted as
    // drawn text.
    picture.fill(Qt::white);
    bc().render(&picture);
    const QImage image = picture.toImage();
    const QString pictures = QStringLiteral(LORIMBEL_PICTURE_DIR);
    QDir().mkpath(pictures);
    ASSERT_TRUE(image.save(pictures + "/BankCompiler.png"));
    // Each column holds drawn text: more than the background and frame colours.
    for (QWidget* column :
         std::initializer_list<QWidget*>{bc().FileList, bc().Contents, bc().NewBank}) {
        // The column's rectangle is relative to its parent but is used as a place in the picture,
        // so this holds only while that parent starts at the window's top left corner.
        const QRect area = column->geometry();
        std::set<QRgb> colours;
        // Looks at every second pixel in both directions, a quarter of the area, which is enough
        // to meet the shades of drawn text.
        for (int y = area.top(); y < area.bottom(); y += 2)
            for (int x = area.left(); x < area.right(); x += 2)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 4u) << column->objectName().toStdString();
    }
}

// Both ports on the virtual CS1x.
class OnVirtualCS1x : public testing_support::BankCompilerFixture {
protected:
    // WithFiles passes nothing to its base, so the choice of the virtual CS1x has to be made in a
    // default constructor.
    OnVirtualCS1x() : BankCompilerFixture(Synth::Virtual) {}
};
using BankCompilerOnVirtualCS1x = WithFiles<OnVirtualCS1x>;

TEST_F(BankCompilerOnVirtualCS1x, ABankOfThreeFilesReadsBackInTheCompiledOrder) {
    core::Core::current().Transfer().SendSpeed = 231; // no pauses between the blocks
    // alpha.syx taken as the new bank, beta.mid dropped before it, gamma's performance
    // dropped on entry 3.
    bc().SelectFiles({"alpha.syx"});
    bc().FileTakeAsNewBank->trigger();
    bc().SelectFiles({"beta.mid"});
    drop("FileList", 0);
    bc().SelectFiles({"gamma.syx"});
    selectContents({0});
    drop("Contents", 3);
    const std::vector<std::string> order{"B0", "B1", "A0", "G0", "A1", "A2", "A3"};
    ASSERT_EQ(list().count(), int(order.size()));

    dialogs.answers.push_back(platform::ui::Answer::Yes);
    bc().Close1->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u) << dialogs.boxes.back().text;
    backend->synth().settle();
    const sim::SynthMemory synth = synthMemory();
    for (std::size_t p = 0; p < order.size(); ++p) {
        EXPECT_TRUE(testing_support::sameUserData(perf(order[p]), synth.user[p])) << p;
    }

    // Received back into a fresh bank: the same bytes, in the same order.
    for (int p = 0; p < 128; ++p)
        cs1x::InitBankSlot(Form1->UserBank, p);
    cs1x::DumpTransfer& engine = core::Core::current().Transfer();
    engine.Selected.fill(false);
    for (std::size_t p = 0; p < order.size(); ++p)
        engine.Selected[p] = true;
    engine.AcceptUser = engine.KeepNumbers = true;
    engine.AcceptCurrent = engine.AcceptUtility = engine.UserToCurrent = false;
    ASSERT_TRUE(core::Core::current().ReceiveItems(core::ItemSet::Of(engine.Selected),
                                                   {false, true, false, false, true, 0}));
    for (std::size_t p = 0; p < order.size(); ++p)
        EXPECT_TRUE(sameData(Form1->UserBank[p], perf(order[p]))) << p << " " << order[p];
    EXPECT_EQ(cs1x::PerformanceLabel(int(order.size()), Form1->UserBank, {}), "--:InitPerf");
}

} // namespace
