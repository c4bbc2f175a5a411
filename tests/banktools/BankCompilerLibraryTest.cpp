// The bank compiler and the library in the running program, on the virtual CS1x: performances
// dragged from the Library window into the new bank, the banks the compiler makes kept with
// their source, and the undo of "Close and Take into Control Panel" after its send.

#include "banktools/BankCompilerFixture.h"
#include "banktools/BankCompilerTestData.h"
#include "core/Core.h"
#include "cs1x/banks/NewBank.h"
#include "library/Library.h"
#include "library/LibraryModel.h"
#include "shell/ProgramLibrary.h"
#include "support/LibraryReady.h"
#include "support/SynthData.h"
#include "windows/banktools/TBankCompiler.h"
#include "windows/library/LibraryList.h"
#include "windows/library/TLibraryWindow.h"
#include "windows/transfer/TFormSysEx.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::markedPerformance;
using testing_support::sameUserData;

class BankCompilerLibrary : public testing_support::BankCompilerFixture {
protected:
    BankCompilerLibrary() : BankCompilerFixture(Synth::Virtual) {}
    void SetUp() override {
        BankCompilerFixture::SetUp();
        if (HasFatalFailure())
            return;
        library =
            std::make_unique<shell::ProgramLibrary>(shell::libraryFilePath(), core::Core::find());
        ASSERT_TRUE(testing_support::waitForLibrary(*library));
        ASSERT_TRUE(library->Library().IsOpen()) << library->ProblemText();
        core::Core::current().Transfer().SendSpeed = 231; // no pauses between the blocks
    }
    void TearDown() override {
        library.reset();
        BankCompilerFixture::TearDown();
    }
    library::Library& lib() { return library->Library(); }

    // The Library window showing what the library holds, the given rows selected.
    TLibraryWindow& libraryWindow(std::initializer_list<int> rows) {
        TLibraryWindow* window = library->Window();
        EXPECT_TRUE(window);
        window->Reload();
        window->show();
        window->List->clearSelection();
        for (int row : rows)
            window->List->selectionModel()->select(window->Model().index(row, 0),
                                                   QItemSelectionModel::Select |
                                                       QItemSelectionModel::Rows);
        return *window;
    }
    // The drag of the Library window's selection dropped on the new bank's row `row`.
    static void dropFromLibrary(TLibraryWindow& window, int row) {
        auto* from = dynamic_cast<LibraryList*>(window.List);
        ASSERT_TRUE(from);
        std::unique_ptr<QMimeData> data = from->DragData();
        ASSERT_TRUE(data);
        dropData(*data, row);
    }
    static void dropData(QMimeData& data, int row) {
        QPoint at;
        if (row < list().count())
            at = list().visualItemRect(list().item(row)).center();
        else
            at = QPoint(10, list().viewport()->height() - 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list().viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list().viewport(), &event);
    }
    std::unique_ptr<shell::ProgramLibrary> library;
};

// Three library performances, newest first in the list: C, B, A.
void recordThree(library::Library& lib) {
    lib.RecordPerformance(markedPerformance("Lib A", 2, 101), library::Source::File, "/a.syx", 0);
    lib.RecordPerformance(markedPerformance("Lib B", 2, 102), library::Source::File, "/b.syx", 0);
    lib.RecordPerformance(markedPerformance("Lib C", 2, 103), library::Source::File, "/c.syx", 0);
}

TEST_F(BankCompilerLibrary, SelectedLibraryPerformancesAreInsertedAtTheDropInListOrder) {
    keepTen();
    recordThree(lib());
    TLibraryWindow& window = libraryWindow({2, 0});
    ASSERT_EQ(window.Model().EntryAt(0)->name, "Lib C");
    ASSERT_EQ(window.Model().EntryAt(2)->name, "Lib A");
    EXPECT_TRUE(window.List->dragEnabled());
    EXPECT_TRUE(window.Model().flags(window.Model().index(0, 0)) & Qt::ItemIsDragEnabled);

    dropFromLibrary(window, 5);
    ASSERT_EQ(list().count(), 12);
    EXPECT_EQ(bc().Bank().NameOf(5), "Lib C   ");
    EXPECT_EQ(bc().Bank().NameOf(6), "Lib A   ");
    EXPECT_EQ(bc().Bank().NameOf(7), "Entry 5 ");
    EXPECT_EQ(text(6).substr(0, 5), "007: ");
    EXPECT_EQ(text(11).substr(0, 5), "012: ");
    EXPECT_EQ(selectedRows(), (std::vector<int>{5, 6}));

    // Past the end: appended. Then the whole bank taken into the control panel and sent: the
    // dropped performances arrive with all their blocks.
    libraryWindow({1});
    dropFromLibrary(window, 99);
    ASSERT_EQ(list().count(), 13);
    EXPECT_EQ(bc().Bank().NameOf(12), "Lib B   ");
    dialogs.answers = {platform::ui::Answer::Yes};
    bc().Close1->trigger();
    backend->synth().settle();
    const sim::SynthMemory synth = synthMemory();
    EXPECT_TRUE(sameUserData(markedPerformance("Lib C", 2, 103), synth.user[5]));
    EXPECT_TRUE(sameUserData(markedPerformance("Lib A", 2, 101), synth.user[6]));
    EXPECT_TRUE(sameUserData(markedPerformance("Entry 5", 1, 5), synth.user[7]));
    EXPECT_TRUE(sameUserData(markedPerformance("Lib B", 2, 102), synth.user[12]));
}

TEST_F(BankCompilerLibrary, AFullBankTakesNoDropAndBytesThatAreNoPerformancesAreRefused) {
    recordThree(lib());
    ASSERT_EQ(list().count(), 128);
    TLibraryWindow& window = libraryWindow({0});
    dropFromLibrary(window, 3);
    EXPECT_EQ(list().count(), 128);
    EXPECT_EQ(state(), "Could not insert performances: Bank is full");
    EXPECT_EQ(bc().Bank().NameOf(3), "Entry 3 ");

    keepTen();
    QMimeData broken;
    broken.setData(banktools::PerformanceDragFormat,
                   QByteArray(int(banktools::DraggedPerformanceSize()) + 1, '\x10'));
    dropData(broken, 2);
    EXPECT_EQ(list().count(), 10);
    EXPECT_EQ(bc().Bank().NameOf(2), "Entry 2 ");
}

TEST_F(BankCompilerLibrary, SaveAsKeepsTheSavedBankWithTheBankCompilerAsItsSource) {
    keepTen();
    const std::string path = QDir(settings.folder()).filePath("compiled.syx").toStdString();
    dialogs.files.push_back(path);
    bc().Saveas1->trigger();
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
    const auto ids = lib().FindPerformances({"", int(library::Source::BankCompiler)});
    EXPECT_EQ(ids.size(), 10u);
    EXPECT_EQ(lib().BankCount(), 1);
    const auto seen = lib().SightingsOf(ids.front());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().source, library::Source::BankCompiler);
    EXPECT_EQ(seen.back().text, "Bank Compiler");
    // The control panel's bank lent its slots to the save and has them back.
    EXPECT_NE(cs1x::PerformanceLabel(0, Form1->UserBank, {}).find("Entry 0"), std::string::npos);
}

TEST_F(BankCompilerLibrary, CloseAndTakeIsKeptAndItsSendUndoneGivesTheSynthesizersBankBack) {
    // The synthesizer's bank as the library last saw it: received from it.
    cs1x::DumpTransfer& engine = core::Core::current().Transfer();
    engine.Selected.fill(false);
    for (int p = 0; p < 128; ++p)
        engine.Selected[std::size_t(p)] = true;
    core::Core::current().SendItems(core::ItemSet::Of(engine.Selected));
    backend->synth().settle();
    const sim::SynthMemory before = synthMemory();
    ASSERT_TRUE(sameUserData(markedPerformance("Entry 42", 1, 42), before.user[42]));

    keepTen();
    select({3});
    bc().BDown->click(); // Entry 3 after Entry 4
    dialogs.answers = {platform::ui::Answer::Yes};
    dialogs.boxes.clear();
    bc().Close1->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u) << dialogs.boxes.back().text;
    backend->synth().settle();
    const sim::SynthMemory taken = synthMemory();
    EXPECT_TRUE(sameUserData(markedPerformance("Entry 4", 1, 4), taken.user[3]));
    EXPECT_FALSE(sameUserData(markedPerformance("Entry 42", 1, 42), taken.user[42]));
    EXPECT_EQ(lib().FindPerformances({"", int(library::Source::BankCompiler)}).size(), 10u);

    const std::string question = library->UndoQuestion();
    EXPECT_NE(question.find("(1, 2, 3, "), std::string::npos) << question;
    const std::string done = library->UndoLastOverwrite();
    EXPECT_NE(done.find("again"), std::string::npos) << done;
    backend->synth().settle();
    EXPECT_EQ(synthMemory().user, before.user);
    // The control panel keeps the bank the compiler made.
    EXPECT_NE(cs1x::PerformanceLabel(3, Form1->UserBank, {}).find("Entry 4"), std::string::npos);
}

} // namespace
