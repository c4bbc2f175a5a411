// The bank compiler window in the running program: its buttons, keys, menus, popups, drops and
// in-place renaming on the new bank, the file list's safe rename and delete, the favourites and
// a picture of the window.

#include "banktools/BankCompilerFixture.h"
#include "banktools/BankCompilerTestData.h"
#include "shell/ControlPanelSupport.h"
#include "windows/ProgramObjects.h"
#include "windows/banktools/TBankCompiler.h"
#include "windows/banktools/TGiveName.h"
#include "windows/editor/TPEdit.h"
#include "windows/panel/TForm1.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using testing_support::markedPerformance;

using BankCompilerWindow = testing_support::BankCompilerFixture;

TEST_F(BankCompilerWindow, ShowingTakesTheControlPanelsBank) {
    ASSERT_EQ(list().count(), 128);
    EXPECT_EQ(text(0), "001: Pf:Entry 0 ");
    // A row is the entry's number counted from 1 in three digits, the category's letters and the
    // name in exactly eight characters: "Entry 0" gets one space, and "Entry 127" in the last row
    // is cut to "Entry 12".
    EXPECT_EQ(text(127), "128: Pf:Entry 12");
    EXPECT_TRUE(selectedRows().empty());
    EXPECT_EQ(bc().windowTitle(), "CS1x Bank Compiler");
    EXPECT_EQ(bc().FileList->toolTip(),
              "Drag file(s) to Newbank to add all contents.\nRight mouse click for menu.");
    EXPECT_EQ(bc().NewBank->toolTip(), "To change the position, drag a coherent selection\nto "
                                       "the new place. Right click for menu.");
    EXPECT_EQ(bc().BUp->toolTip(), "Move Selection up");
}

TEST_F(BankCompilerWindow, UpWithAnIncoherentSelectionOrAtEntryZeroMovesNothing) {
    keepTen();
    // Row 4 is missing between 3 and 5, so the selection is not one block. The move is refused as
    // a whole: a message appears, and both the entries and the selection stay.
    select({2, 3, 5});
    QTest::mouseClick(bc().BUp, Qt::LeftButton);
    EXPECT_EQ(state(), "You have to select a coherent range of PFMs.");
    EXPECT_EQ(text(2), "003: Pf:Entry 2 ");
    EXPECT_EQ(text(5), "006: Pf:Entry 5 ");
    EXPECT_EQ(selectedRows(), (std::vector<int>{2, 3, 5}));

    // A single entry is a coherent block, but row 0 has nothing above it to change places with, so
    // the click leaves everything as it is.
    select({0});
    QTest::mouseClick(bc().BUp, Qt::LeftButton);
    EXPECT_EQ(text(0), "001: Pf:Entry 0 ");
    EXPECT_EQ(selectedRows(), std::vector<int>{0});

    // Moving down carries the block past the entry below it: Entry 5 goes from row 5 to row 3, and
    // Entries 3 and 4 land in rows 4 and 5. The selection follows the entries, so another click
    // would move the same block on.
    select({3, 4});
    QTest::mouseClick(bc().BDown, Qt::LeftButton);
    EXPECT_EQ(text(3), "004: Pf:Entry 5 ");
    EXPECT_EQ(text(4), "005: Pf:Entry 3 ");
    EXPECT_EQ(text(5), "006: Pf:Entry 4 ");
    EXPECT_EQ(selectedRows(), (std::vector<int>{4, 5}));
}

TEST_F(BankCompilerWindow, DraggingASelectionInsideTheBankMovesIt) {
    keepTen();
    select({1, 2});
    // The target row is counted in the finished list. Taking out Entries 1 and 2 and putting them
    // back at row 6 gives 0, 3, 4, 5, 6, 7, 1, 2, 8, 9, so Entry 3 is now in row 1.
    drop("NewBank", 6);
    EXPECT_EQ(text(6), "007: Pf:Entry 1 ");
    EXPECT_EQ(text(7), "008: Pf:Entry 2 ");
    EXPECT_EQ(text(1), "002: Pf:Entry 3 ");
    EXPECT_EQ(selectedRows(), (std::vector<int>{6, 7}));
    // Below the last entry: as far down as the bank goes.
    select({0});
    // Ten rows end at row 9, so row 10 lies past the end. The target is held at 9, the last row
    // where a block of one still fits.
    drop("NewBank", 10);
    EXPECT_EQ(text(9), "010: Pf:Entry 0 ");
}

TEST_F(BankCompilerWindow, DeletingThreeToFiveAsksAndSelectsTheEntryThatMovesUp) {
    keepTen();
    select({3, 4, 5});
    list().setFocus();
    // The answer is queued before the key is pressed, since the question is put and answered while
    // the key click is being handled.
    dialogs.answers.push_back(platform::ui::Answer::No);
    QTest::keyClick(&list(), Qt::Key_Delete);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Are you sure to delete the selected items ?");
    EXPECT_EQ(list().count(), 10);

    dialogs.answers.push_back(platform::ui::Answer::Yes);
    QTest::keyClick(&list(), Qt::Key_Delete);
    ASSERT_EQ(list().count(), 7);
    // With rows 3 to 5 gone, Entry 6 slides up into row 3 and becomes the selection, and Entry 9
    // ends in row 6 of the seven left.
    EXPECT_EQ(text(3), "004: Pf:Entry 6 ");
    EXPECT_EQ(selectedRows(), std::vector<int>{3});
    EXPECT_EQ(text(6), "007: Pf:Entry 9 ");
}

TEST_F(BankCompilerWindow, BothSortsFromTheMenu) {
    keepTen();
    // Categories Pf, --, Ba; names out of order.
    list().clearSelection();
    auto& bank = bc().Bank();
    bank.Rename(1, "Init 1");
    bank.Rename(2, "Alpha");
    // The category is written straight into the entry's data, in the byte after the eight
    // characters of the name. The value 0 is shown as "--" and 5 as "Ba"; the untouched entries
    // keep "Pf".
    bank.Entry(1).event->DataPtr[9 + 8] = 0;
    bank.Entry(2).event->DataPtr[9 + 8] = 5;
    // The expected order of categories, --, Ba, Pf, is also the alphabetical order of their
    // letters. The selection must be empty afterwards.
    bc().SortCategory1->trigger();
    EXPECT_EQ(text(0), "001: --:Init 1  ");
    EXPECT_EQ(text(1), "002: Ba:Alpha   ");
    EXPECT_EQ(text(2), "003: Pf:Entry 0 ");
    EXPECT_TRUE(selectedRows().empty());
    // Here the category no longer counts: Alpha comes first, the eight remaining "Entry" names
    // follow, and Init 1 goes to the last row although its category put it first before.
    bc().SortName1->trigger();
    EXPECT_EQ(text(0), "001: Ba:Alpha   ");
    EXPECT_EQ(text(1), "002: Pf:Entry 0 ");
    EXPECT_EQ(text(9), "010: --:Init 1  ");
}

TEST_F(BankCompilerWindow, RenamingAnEntryToThreeLettersInPlace) {
    keepTen();
    select({4});
    bc().NewBankRename->trigger();
    ASSERT_TRUE(bc().EFloating->isVisible());
    // The box opens with the stored name, padding included, so the trailing space is part of the
    // text.
    EXPECT_EQ(bc().EFloating->text(), "Entry 4 ");
    // Selecting all first makes the typed letters replace the old name instead of being added to
    // it.
    bc().EFloating->selectAll();
    QTest::keyClicks(bc().EFloating, "Pad");
    QTest::keyClick(bc().EFloating, Qt::Key_Return);
    EXPECT_FALSE(bc().EFloating->isVisible());
    EXPECT_EQ(text(4), "005: Pf:Pad     ");
    // Both the row and the stored data must hold the name filled up to eight characters, so a
    // short name leaves no letters of the longer one behind.
    EXPECT_EQ(bc().Bank().NameOf(4), "Pad     ");

    // Escape leaves the name as it was; without exactly one entry selected nothing starts.
    bc().NewBankRename->trigger();
    QTest::keyClicks(bc().EFloating, "XYZ");
    QTest::keyClick(bc().EFloating, Qt::Key_Escape);
    EXPECT_FALSE(bc().EFloating->isVisible());
    EXPECT_EQ(text(4), "005: Pf:Pad     ");
    select({1, 2});
    bc().NewBankRename->trigger();
    EXPECT_FALSE(bc().EFloating->isVisible());
    EXPECT_EQ(state(), "You have not selected one item.");
}

// A keyboard user renames and goes on in the list: Enter and Escape hand the focus back to
// the list renamed in, so that the next Delete or arrow key acts on the entries.
TEST_F(BankCompilerWindow, FinishingOrCancellingARenameGivesTheFocusBackToTheList) {
    keepTen();
    bc().activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // checks below need the window to be active first.
    QTRY_VERIFY(bc().isActiveWindow());
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        select({3});
        bc().NewBankRename->trigger();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(bc().EFloating));
        // Return stores "Keys" in the first pass; Escape must throw "Lost" away in the second. The
        // check after the loop therefore still finds "Keys" in row 3.
        QTest::keyClicks(bc().EFloating, key == Qt::Key_Return ? "Keys" : "Lost");
        QTest::keyClick(bc().EFloating, key);
        EXPECT_FALSE(bc().EFloating->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(&list())) << key;
    }
    EXPECT_EQ(text(3), "004: Pf:Keys    ");
    select({3});
    // The key is sent to whichever widget has the focus rather than to the list by name, so the
    // missing entry shows that the focus really came back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(list().count(), 9);
}

TEST_F(BankCompilerWindow, PopupStatesFollowTheSelection) {
    keepTen();
    select({2});
    // The menu items are enabled or disabled by this handler, so the test calls it again after
    // each change of selection, as opening the menu would.
    bc().NewBankPopupPopup();
    EXPECT_TRUE(bc().NewBankListen->isEnabled());
    EXPECT_TRUE(bc().NewBankRename->isEnabled());
    EXPECT_TRUE(bc().NewBankDelete->isEnabled());
    EXPECT_TRUE(bc().NewBankAddCurrentPFM->isEnabled());
    select({2, 3});
    bc().NewBankPopupPopup();
    // Listen and Rename work on one entry, so two selected rows turn them off.
    EXPECT_FALSE(bc().NewBankListen->isEnabled());
    EXPECT_FALSE(bc().NewBankRename->isEnabled());
    bc().Clear1->trigger();
    EXPECT_EQ(list().count(), 0);
    bc().NewBankPopupPopup();
    // An empty bank has nothing to delete, clear or sort, but Save As stays available.
    EXPECT_FALSE(bc().NewBankDelete->isEnabled());
    EXPECT_FALSE(bc().NewBankClear->isEnabled());
    EXPECT_FALSE(bc().NewBankSortName->isEnabled());
    EXPECT_TRUE(bc().NewBankSaveAs->isEnabled());
    bc().FilePopUpPopup();
    EXPECT_FALSE(bc().FileAddToNewBank->isEnabled());
    EXPECT_FALSE(bc().FileRename->isEnabled());
}

TEST_F(BankCompilerWindow, AddCurrentAppendsTheEditBufferUntilTheBankIsFull) {
    PEdit->EditBuffer = markedPerformance("Current", 2, 7);
    // The bank still holds the 128 entries it was shown with, so nothing may be appended and the
    // reason goes to the status line.
    bc().AddCurrentPFM1->trigger();
    EXPECT_EQ(state(), "Add Current PFM failed: New Bank is full.");
    EXPECT_EQ(list().count(), 128);
    keepTen();
    bc().AddCurrentPFM1->trigger();
    ASSERT_EQ(list().count(), 11);
    // After keepTen the rows run from 0 to 9, so the new entry takes row 10 and is numbered 011.
    // Category 2 from the edit buffer is shown as "Cp", and the new entry becomes the selection.
    EXPECT_EQ(text(10), "011: Cp:Current ");
    EXPECT_EQ(selectedRows(), std::vector<int>{10});
}

TEST_F(BankCompilerWindow, FavouritesAreAddedChosenAndDeleted) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QDir(folder.path()).mkdir("Banks");
    const std::string banks = folder.filePath("Banks").toStdString();
    // The Delete menu is shown only while there is a favourite to delete: it is hidden here,
    // appears with the first one and goes again with the last.
    EXPECT_FALSE(bc().Delete1->isVisible());
    EXPECT_TRUE(bc().AddFavourite("Mine", banks));
    // A name may be used once, even if the second directory is a different one; a directory that
    // does not exist is refused as well.
    EXPECT_FALSE(bc().AddFavourite("Mine", folder.path().toStdString()));
    EXPECT_FALSE(bc().AddFavourite("Gone", banks + "/none"));
    EXPECT_TRUE(bc().Delete1->isVisible());
    ASSERT_NE(bc().FavouriteItem("Mine"), nullptr);
    bc().FavouriteItem("Mine")->trigger();
    EXPECT_EQ(bc().Directory().toStdString(), banks);

    // "&Add" names the favourite after the directory's last component.
    platform::ui::ModalScript modal;
    // The script checks the name the dialog proposes and then puts another in its place, so both
    // the proposal and the user's change are covered.
    modal.answer = [](QDialog& dialog) {
        auto& give = static_cast<TGiveName&>(dialog);
        EXPECT_EQ(give.EName->text(), "Banks");
        give.EName->setText("Second");
        return int(QDialog::Accepted);
    };
    bc().Add1->trigger();
    // Names must differ, but two favourites may lead to the same directory. They are listed in the
    // order in which they were added.
    EXPECT_EQ(bc().Favourites(), (std::vector<std::pair<std::string, std::string>>{
                                     {"Mine", banks}, {"Second", banks}}));
    bc().FavouriteDeleteItem("Mine")->trigger();
    bc().FavouriteDeleteItem("Second")->trigger();
    EXPECT_TRUE(bc().Favourites().empty());
    EXPECT_FALSE(bc().Delete1->isVisible());
}

TEST_F(BankCompilerWindow, EnterInTheNameBoxClosesTheDialogWithOK) {
    ASSERT_NE(GiveName, nullptr);
    EXPECT_EQ(GiveName->windowTitle(), "Enter a name");
    EXPECT_EQ(GiveName->EName->maxLength(), 40);
    // Shown for real: the box has the focus, and Enter ends the dialog with its text.
    GiveName->EName->setText("");
    // The dialog is opened with show() rather than exec(), so control comes back to the test,
    // which can then type into the box itself.
    GiveName->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(GiveName));
    GiveName->activateWindow();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(GiveName->EName));
    QTest::keyClicks(GiveName->EName, "Favourite");
    QTest::keyClick(GiveName->EName, Qt::Key_Return);
    // The dialog may close a little after the key, so its result is read once it is hidden.
    QTRY_VERIFY(!GiveName->isVisible());
    const std::string name = GiveName->EName->text().toStdString();
    EXPECT_EQ(GiveName->result(), QDialog::Accepted);
    EXPECT_EQ(name, "Favourite");
}

// The file list of a scratch directory.
class BankCompilerFileList : public BankCompilerWindow {
protected:
    void SetUp() override {
        BankCompilerWindow::SetUp();
        // A failed ASSERT in the base SetUp leaves that function only. Without this check the code
        // below would go on with a window that may not exist.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(folder.isValid());
        // One letter is enough as content, because these tests work with the files' names and not
        // with performances in them.
        for (const char* name : {"one.syx", "two.syx", "keep.mid"})
            std::ofstream(folder.filePath(name).toStdString()) << "x";
        bc().SetDirectory(folder.path());
        // QFileSystemModel reads a directory in the background, so the tests may start only once
        // all three names have arrived.
        QTRY_COMPARE(bc().FileNames().size(), 3);
    }
    QString path(const char* name) const { return folder.filePath(name); }

    QTemporaryDir folder;
};

// Two slow clicks on a file, as on the new bank's entries, rename it in place; a click that
// first shows a file's contents counts like any other.
TEST_F(BankCompilerFileList, ASlowSecondClickRenamesAFile) {
    const QModelIndex two = bc().FileList->model()->index(int(bc().FileNames().indexOf("two.syx")),
                                                          0, bc().FileList->rootIndex());
    ASSERT_TRUE(two.isValid());
    const QPoint at = bc().FileList->visualRect(two).center();
    QWidget* viewport = bc().FileList->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    // The pause keeps the two clicks from counting as a double click.
    QTest::qWait(450);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    // The edit box need not open within the second click itself, so the test waits for it.
    QTRY_VERIFY(bc().EFloating->isVisible());
    // The extension is not offered for editing. It is put back on Return, which turns "second"
    // into second.syx.
    EXPECT_EQ(bc().EFloating->text(), "two");
    bc().EFloating->setText("second");
    QTest::keyClick(bc().EFloating, Qt::Key_Return);
    EXPECT_FALSE(bc().EFloating->isVisible());
    EXPECT_TRUE(QFile::exists(path("second.syx")));
    EXPECT_FALSE(QFile::exists(path("two.syx")));
}

// A right click on a folder of the tree opens its menu for that folder: the tree, the file
// list and the menu's "New Folder" and "Add To Directories" all mean the folder clicked, never
// a highlighted folder other than the one whose files are shown.
TEST_F(BankCompilerFileList, ARightClickOnAFolderShowsItAndOpensItsMenu) {
    ASSERT_TRUE(QDir(folder.path()).mkdir("sub"));
    std::ofstream(folder.filePath("sub/inner.syx").toStdString()) << "x";
    auto* model = qobject_cast<QFileSystemModel*>(bc().DirList->model());
    ASSERT_NE(model, nullptr);
    // The new folder has a row on screen only after its parent is expanded and the model has
    // loaded it. Until then visualRect is invalid and there is no point to click on.
    bc().DirList->expand(model->index(folder.path()));
    const QModelIndex sub = model->index(folder.filePath("sub"));
    QTRY_VERIFY(bc().DirList->visualRect(sub).isValid());
    const QPoint at = bc().DirList->visualRect(sub).center();
    QWidget* viewport = bc().DirList->viewport();
    QTest::mousePress(viewport, Qt::RightButton, {}, at);
    // QTest's mouse functions send just the mouse events, so the context menu event is sent by
    // hand between press and release.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &menu);
    QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
    EXPECT_TRUE(bc().DirPopUp->isVisible());
    // The popup is closed before the checks go on, so it does not stay open over the window.
    bc().DirPopUp->hide();
    EXPECT_EQ(bc().Directory().toStdString(),
              QDir(folder.filePath("sub")).absolutePath().toStdString());
    EXPECT_EQ(bc().DirList->currentIndex(), sub);
    // The new folder's files are loaded in the background too, hence the wait for its single file.
    QTRY_COMPARE(bc().FileNames(), QStringList{"inner.syx"});
}

TEST_F(BankCompilerFileList, RenamingAFileTakesAPlainNameOnly) {
    bc().SelectFiles({"one.syx"});
    bc().FileRenameClick();
    ASSERT_TRUE(bc().EFloating->isVisible());
    EXPECT_EQ(bc().EFloating->text(), "one");
    // With its extension this name would mean a file in the parent directory. The test looks in
    // both places: the old file must still be there and no out.syx may appear outside.
    bc().EFloating->setText("../out");
    QTest::keyClick(bc().EFloating, Qt::Key_Return);
    EXPECT_EQ(state(), "Error renaming the file.");
    EXPECT_TRUE(QFile::exists(path("one.syx")));
    EXPECT_FALSE(QFile::exists(folder.filePath("../out.syx")));

    // A name already taken is refused too: nothing is overwritten.
    bc().SelectFiles({"one.syx"});
    bc().FileRenameClick();
    bc().EFloating->setText("two");
    QTest::keyClick(bc().EFloating, Qt::Key_Return);
    EXPECT_EQ(state(), "Error renaming the file.");
    EXPECT_TRUE(QFile::exists(path("one.syx")));

    bc().SelectFiles({"one.syx"});
    bc().FileRenameClick();
    // A free, plain name goes through after the two refusals, so a failed rename does not block
    // the next one.
    bc().EFloating->setText("three");
    QTest::keyClick(bc().EFloating, Qt::Key_Return);
    EXPECT_TRUE(QFile::exists(path("three.syx")));
    EXPECT_FALSE(QFile::exists(path("one.syx")));
}

// The box shows the name without its last extension; finishing the rename without a change
// leaves the file as it is, and a name typed in full, however long, is the file's new name with
// its extension kept.
TEST_F(BankCompilerFileList, ARenameKeepsTheExtensionAndChangesNothingUntouched) {
    struct Row {
        const char* file;
        const char* shown;
        const char* typed; // nullptr: finished as shown
        const char* after;
    };
    const Row rows[] = {
        {"live.take2.syx", "live.take2", nullptr, "live.take2.syx"},
        {"mybankfile2024.syx", "mybankfile2024", nullptr, "mybankfile2024.syx"},
        {"live.take2.syx", "live.take2", "live.take3", "live.take3.syx"},
        {"mybankfile2024.syx", "mybankfile2024", "my bank file of the year 2025",
         "my bank file of the year 2025.syx"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file + std::string(" ") + (row.typed ? row.typed : "unchanged"));
        std::ofstream(path(row.file).toStdString()) << "x";
        QTRY_VERIFY(bc().FileNames().contains(row.file));
        bc().SelectFiles({row.file});
        bc().FileRenameClick();
        ASSERT_TRUE(bc().EFloating->isVisible());
        EXPECT_EQ(bc().EFloating->text().toStdString(), row.shown);
        if (row.typed) {
            // The user types the whole name over the selected one.
            QTest::keyClicks(bc().EFloating, row.typed);
            EXPECT_EQ(bc().EFloating->text().toStdString(), row.typed);
        }
        QTest::keyClick(bc().EFloating, Qt::Key_Return);
        EXPECT_FALSE(bc().EFloating->isVisible());
        EXPECT_NE(state(), "Error renaming the file.");
        EXPECT_TRUE(QFile::exists(path(row.after)));
        QDir dir(folder.path());
        const QStringList files = dir.entryList({"*.syx"}, QDir::Files);
        EXPECT_FALSE(files.contains("live.take2.take2.syx"));
        EXPECT_FALSE(files.contains("mybankfile.syx"));
        QFile::remove(path(row.after));
        QTRY_VERIFY(!bc().FileNames().contains(row.after));
    }
}

TEST_F(BankCompilerFileList, DeletingAsksAndDeletesOnlyTheSelectedFiles) {
    bc().SelectFiles({"one.syx", "two.syx"});
    // No must leave the files alone; the same selection is then deleted with Yes, without being
    // made again.
    dialogs.answers.push_back(platform::ui::Answer::No);
    bc().FileDelete->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Are you sure to delete the selected files ?");
    EXPECT_TRUE(QFile::exists(path("one.syx")));

    dialogs.answers.push_back(platform::ui::Answer::Yes);
    bc().FileDelete->trigger();
    EXPECT_FALSE(QFile::exists(path("one.syx")));
    EXPECT_FALSE(QFile::exists(path("two.syx")));
    // This file was not selected, so it has to outlive the deletion.
    EXPECT_TRUE(QFile::exists(path("keep.mid")));
}

TEST_F(BankCompilerFileList, ShiftDeleteInTheFileListDeletesWithoutAsking) {
    bc().SelectFiles({"two.syx"});
    bc().FileList->setFocus();
    QTest::keyClick(bc().FileList, Qt::Key_Delete, Qt::ShiftModifier);
    // No box at all may have been opened: Shift skips the question that Delete alone would ask.
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_FALSE(QFile::exists(path("two.syx")));
    EXPECT_TRUE(QFile::exists(path("one.syx")));
}

TEST_F(BankCompilerFileList, NewFolderTakesAPlainName) {
    platform::ui::ModalScript modal;
    std::string name = "Sub";
    // The name is captured by reference, so the same script answers the second dialog with the
    // value assigned further down.
    modal.answer = [&name](QDialog& dialog) {
        static_cast<TGiveName&>(dialog).EName->setText(QString::fromStdString(name));
        return int(QDialog::Accepted);
    };
    bc().DirNewFolder->trigger();
    EXPECT_TRUE(QFileInfo(path("Sub")).isDir());
    // This name leads out of the shown directory, so it must end in an error box with no folder
    // created beside the scratch directory.
    name = "../Outside";
    bc().DirNewFolder->trigger();
    // This has to be an ASSERT, because calling back() on an empty list would be undefined.
    ASSERT_FALSE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.boxes.back().text, "Unable to create folder.");
    EXPECT_FALSE(QFileInfo(folder.filePath("../Outside")).exists());
}

TEST_F(BankCompilerWindow, TheColumnsShareTheWidthAtEverySize) {
    // The last size is below the minimum, so the window must stay at 300 by 200 or more, and the
    // columns are measured against the width it really has.
    for (const QSize size : {QSize(900, 480), QSize(640, 360), QSize(120, 90)}) {
        bc().resize(size);
        QCoreApplication::processEvents();
        EXPECT_GE(bc().width(), 300);
        EXPECT_GE(bc().height(), 200);
        const int gap = bc().Gap;
        // The six gaps are one before each of the four columns and one on either side of the
        // buttons. With a gap of 4, buttons 24 wide and a window of 900, each column gets (900 -
        // 24 - 24) / 4 = 213, and they start at 4, 221, 438 and 655.
        const int w = (bc().width() - bc().BDown->width() - 6 * gap) / 4;
        const std::vector<QWidget*> columns{bc().DirList, bc().FileList, bc().Contents,
                                            bc().NewBank};
        for (int k = 0; k < 4; ++k) {
            const QWidget* column = columns[std::size_t(k)];
            EXPECT_EQ(column->x(), gap + k * (w + gap)) << k;
            EXPECT_EQ(column->width(), w) << k;
            EXPECT_EQ(column->y(), bc().TopMargin) << k;
        }
        // The buttons right of the new bank, around its middle; the boxes and Listen buttons
        // under their columns, above the status line.
        EXPECT_GT(bc().BUp->x(), bc().NewBank->geometry().right());
        const int middle = bc().NewBank->geometry().center().y();
        EXPECT_LT(bc().BUp->geometry().bottom(), middle);
        EXPECT_GT(bc().BDown->y(), middle - 2);
        EXPECT_EQ(bc().BListen2->x(), bc().NewBank->x());
        EXPECT_GT(bc().CBDrive->y(), bc().DirList->geometry().bottom());
        EXPECT_LT(bc().CBDrive->geometry().bottom(), bc().PState->y());
        EXPECT_EQ(bc().LNewBank->x(), bc().NewBank->x());
        EXPECT_LT(bc().LNewBank->geometry().bottom(), bc().NewBank->y());
    }
}

TEST_F(BankCompilerWindow, TheDriveBoxOffersHomeAndTheRoot) {
    ASSERT_GE(bc().CBDrive->count(), 2);
    EXPECT_EQ(bc().CBDrive->itemData(0).toString(), QDir::homePath());
    EXPECT_EQ(bc().CBDrive->itemData(1).toString(), "/");
    // QComboBox sends activated only for a choice made by the user, not for setCurrentIndex, so
    // the test emits it to play that choice.
    emit bc().CBDrive->activated(1);
    EXPECT_EQ(bc().Directory(), "/");
    // The box follows the directory to the place it lies in.
    bc().SetDirectory(QDir::homePath());
    // The home directory also lies under the root, yet the box must show the closer place, entry
    // 0. A directory outside home, such as /usr, falls to the root.
    EXPECT_EQ(bc().CBDrive->currentIndex(), 0);
    bc().SetDirectory("/usr");
    EXPECT_EQ(bc().CBDrive->currentIndex(), 1);
}

} // namespace
