// The library's two menu items in the running program: View > Library shows the window, and
// File > Undo Last Overwrite asks, then gives a file saved over its old contents back.

#include "core/Core.h"
#include "library/Library.h"
#include "library/LibraryModel.h"
#include "shell/ProgramLibrary.h"
#include "support/LibraryReady.h"
#include "support/ProgramFixture.h"
#include "windows/ProgramObjects.h"
#include "windows/banktools/TRandomizer.h"
#include "windows/library/TLibraryWindow.h"

#include <QAction>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

#include <fstream>
#include <iterator>

namespace {

std::string contents(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

class ProgramMenuTest : public testing_support::ProgramFixture {
protected:
    QAction* item(const char* name) {
        QAction* action = Form1->findChild<QAction*>(name);
        EXPECT_TRUE(action) << name;
        return action;
    }
};

TEST_F(ProgramMenuTest, ViewLibraryShowsTheWindowAndUndoPutsASavedOverFileBack) {
    startProgram();
    ASSERT_FALSE(HasFatalFailure());
    shell::ProgramLibrary library(shell::libraryFilePath(), core::Core::find());
    ASSERT_TRUE(testing_support::waitForLibrary(library));
    ASSERT_TRUE(library.ProblemText().empty()) << library.ProblemText();
    // A fresh settings file: whole-bank sends are verified, no fresh receive before a send.
    EXPECT_TRUE(core::Core::current().VerifyBankSends);
    EXPECT_FALSE(core::Core::current().FreshSnapshots);
    EXPECT_EQ(QString::fromStdString(library.Library().Path()).left(settings.folder().size()),
              settings.folder())
        << "the library is the test's own";

    item("MILibrary")->trigger();
    ASSERT_TRUE(library.Window());
    EXPECT_TRUE(library.Window()->isVisible());
    // What a file gives shows in the open window at once.
    const int before = library.Window()->Model().MatchCount();
    cs1x::TPerformanceImage opened = core::Core::current().UserBank()[0];
    cs1x::dataByte(opened.Common, 0) = 'Q';
    const cs1x::CarriedItem carried{0, &opened, nullptr};
    emit core::Core::current().itemsOpened("/somewhere/q.syx", {carried});
    EXPECT_EQ(library.Window()->Model().MatchCount(), before + 1);

    const std::string path = QDir(settings.folder()).filePath("all.syx").toStdString();
    std::ofstream(path, std::ios::binary) << "old contents";
    core::Core::current().Transfer().Selected.fill(false);
    core::Core::current().Transfer().Selected[0] = true;
    dialogs.files.push_back(path);
    ASSERT_TRUE(core::Core::current().SaveItems(
        core::ItemSet::Of(core::Core::current().Transfer().Selected), true, cs1x::FileKindAll));
    ASSERT_NE(contents(path), "old contents");

    // Asked first: No leaves the file as it is.
    dialogs.boxes.clear();
    dialogs.answers = {platform::ui::Answer::No};
    item("MIUndoOverwrite")->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find(path), std::string::npos) << dialogs.boxes[0].text;
    EXPECT_NE(contents(path), "old contents");

    dialogs.boxes.clear();
    dialogs.answers = {platform::ui::Answer::Yes, platform::ui::Answer::Ok};
    item("MIUndoOverwrite")->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(contents(path), "old contents");
    EXPECT_NE(dialogs.boxes[1].text.find("again"), std::string::npos) << dialogs.boxes[1].text;

    // Nothing left: one box says so.
    dialogs.boxes.clear();
    item("MIUndoOverwrite")->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "There is no overwrite to undo.");
}

TEST_F(ProgramMenuTest, ARandomBankIsKeptWithTheRandomizerAsItsSource) {
    startProgram();
    ASSERT_FALSE(HasFatalFailure());
    shell::ProgramLibrary library(shell::libraryFilePath(), core::Core::find());
    ASSERT_TRUE(testing_support::waitForLibrary(library));
    ASSERT_TRUE(library.Library().IsOpen());
    // Yes to the random bank, No to sending it.
    dialogs.answers = {platform::ui::Answer::Yes, platform::ui::Answer::No};
    Randomizer->CreateBankClick();
    EXPECT_EQ(library.Library().BankCount(), 1);
    const auto ids =
        library.Library().FindPerformances({"", static_cast<int>(library::Source::Randomizer)});
    EXPECT_EQ(ids.size(), library.Library().PerformanceCount());
    EXPECT_GT(ids.size(), 100u) << "128 random performances, hardly any alike";
    const auto seen = library.Library().SightingsOf(ids.front());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().text, "Randomizer");
}

// Offline the window still hands its performance on: the bank slot and the edit buffer take
// it (the send then asks to go online, which the script declines).
TEST_F(ProgramMenuTest, SendToASlotAndListenHandThePerformanceToTheProgram) {
    startProgram();
    ASSERT_FALSE(HasFatalFailure());
    shell::ProgramLibrary library(shell::libraryFilePath(), core::Core::find());
    cs1x::TPerformanceImage kept = core::Core::current().UserBank()[0];
    ASSERT_TRUE(testing_support::waitForLibrary(library));
    for (std::size_t i = 0; i < cs1x::NameLength; ++i)
        cs1x::dataByte(kept.Common, i) = BYTE("Keeper  "[i]);
    cs1x::dataByte(kept.layer(1), cs1x::LayerProgram) = 77;
    library.Library().RecordPerformance(kept, library::Source::File, "/k.syx", 0);
    TLibraryWindow* window = library.Window();
    ASSERT_TRUE(window);
    window->Reload();
    window->show();
    window->List->setCurrentIndex(window->Model().index(0, 0));
    ASSERT_EQ(window->Model().EntryAt(0)->name, "Keeper");

    window->SESlot->setValue(5);
    window->BSendToSlot->click();
    EXPECT_EQ(library::DataOf(core::Core::current().UserBank()[4]), library::DataOf(kept));

    window->BListen->click();
    EXPECT_EQ(cs1x::dataByte(core::Core::current().EditBuffer().layer(1), cs1x::LayerProgram), 77);
    EXPECT_EQ(cs1x::dataByte(core::Core::current().EditBuffer().Common, 0), 'K');
}

} // namespace
