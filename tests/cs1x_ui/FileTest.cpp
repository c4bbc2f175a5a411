// SysEx files through the transfer window against the virtual CS1x: a bank received, saved as
// .syx and .mid, and sent back from the file after the synthesizer's bank changed; the dialogs
// a save and an open run, and pictures of the file's item selection.

#include "TransferFixture.h"

#include "support/Pictures.h"

#include "cs1x/files/SysExFiles.h"
#include "sim/FactoryBanks.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <cstring>
#include <filesystem>
#include <set>

namespace transfer_test {
namespace {

namespace fs = std::filesystem;

class FileTest : public TransferFixture {
protected:
    FileTest() {
        // The process number and the test's name keep runs side by side out of each other's files.
        dir = fs::temp_directory_path() /
              ("lorimbel-files-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process number may have left, so each test
        // starts with an empty folder.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~FileTest() override { fs::remove_all(dir); }

    // The selection dialog drawn as it is shown, saved as NAME.png and NAME@2x.png in the
    // build's pictures folder for people to look at; the number of colours in it.
    std::size_t savePicture(const QString& name) {
        select->resize(select->size().expandedTo(select->sizeHint()));
        const QString folder = QStringLiteral(LORIMBEL_PICTURE_DIR);
        testing_support::savePicture(*select, folder, name, 2);
        return testing_support::coloursIn(testing_support::savePicture(*select, folder, name), 3);
    }

    // The selection dialog answered with OK after `choose` picked its lines.
    void answerSelection(std::function<void()> choose) {
        // The answer stays in place for later dialogs until another replaces it, so whatever
        // `choose` refers to must outlive them.
        modal->answer = [choose = std::move(choose)](QDialog&) {
            choose();
            return int(QDialog::Accepted);
        };
    }

    fs::path dir;
};

TEST_F(FileTest, ABankSavedAsEitherFormIsSentBackFromItsFileByteForByte) {
    start();
    engine.SendSpeed = 231;
    selectWholeBank();
    acceptEverything();
    ASSERT_TRUE(receiveSelected());
    const sim::SynthMemory original = synthMemory();
    for (std::size_t p = 0; p < 128; ++p)
        ASSERT_TRUE(sameUserData(bank[p], original.user[p])) << "slot " << p;

    for (const char* name : {"bank.syx", "bank.mid"}) {
        const fs::path path = dir / name;
        // Save As with the selection dialog: the user bank alone.
        dialogs.files = {path.string()};
        answerSelection([this] {
            EXPECT_EQ(select->Label1->text(), "Select the Items to save:");
            EXPECT_EQ(select->Lines().size(), 130u);
            select->BNoneClick();
            for (int row = 0; row < select->LBSelect->count(); ++row)
                if (select->LBSelect->item(row)->data(Qt::UserRole).toInt() < 128)
                    select->LBSelect->item(row)->setSelected(true);
        });
        ASSERT_TRUE(core.SaveChosenItems(true, cs1x::FileKindAll)) << name;
        ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
        EXPECT_EQ(dialogs.fileDialogs[0].title, "Save All");
        EXPECT_EQ(dialogs.fileDialogs[0].kind, platform::ui::FileDialogKind::Save);
        EXPECT_EQ(dialogs.fileDialogs[0].filter, "Sys Ex (*.syx);;Midi (*.mid);;All Files (*.*)");
        if (std::string(name) == "bank.syx") {
            EXPECT_EQ(fs::file_size(path), 128u * 317u);
        }

        // The synthesizer's bank and the program's change.
        backend->synth().withSimulator([](sim::Simulator& s) {
            for (int p = 0; p < 128; ++p)
                s.memory().user[std::size_t(p)] = sim::presetPerformance(127 - p);
        });
        for (int p = 0; p < 128; ++p)
            cs1x::InitBankSlot(bank, p);

        // Open: every line found is offered and selected; Yes sends them.
        dialogs.files = {path.string()};
        dialogs.fileDialogs.clear();
        dialogs.answers = {platform::ui::Answer::Yes};
        int selected = -1;
        QObject::connect(&core, &core::Core::userPerformanceChosen, [&](int p) { selected = p; });
        answerSelection([this] {
            EXPECT_EQ(select->Label1->text(), "The following items were found.");
            EXPECT_EQ(select->Label2->text(), "Select which you want to load.");
            EXPECT_EQ(select->Lines().size(), 128u);
            EXPECT_EQ(select->SelectedTags().size(), 128u) << "all lines selected";
            EXPECT_TRUE(select->BAll->isVisibleTo(select.get()));
        });
        played = 0;
        ASSERT_TRUE(core.OpenItems(cs1x::FileKindAll)) << name;
        ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
        EXPECT_EQ(dialogs.fileDialogs[0].title, "Open All");
        EXPECT_EQ(dialogs.fileDialogs[0].filterIndex, std::string(name) == "bank.syx" ? 1 : 2);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, "Do you want to update the CS1x ?");
        EXPECT_EQ(dialogs.boxes[0].helpTopic, 43);
        untilPlayed(128 * 7);
        const sim::SynthMemory after = synthMemory();
        for (std::size_t p = 0; p < 128; ++p)
            EXPECT_EQ(after.user[p], original.user[p]) << name << " slot " << p;
        EXPECT_EQ(selected, 0) << "the lowest performance loaded is selected";
        dialogs.boxes.clear();
        dialogs.fileDialogs.clear();
    }
}

TEST_F(FileTest, TheSelectionOfAFilesItemsIsDrawn) {
    startOnLoopback();
    for (std::size_t p = 0; p < 128; ++p)
        std::memcpy(&bank[p], sim::PresetBankImages[p].data(), sizeof bank[p]);
    std::memcpy(&current, sim::PresetBankImages[20].data(), sizeof current);
    const fs::path path = dir / "items.syx";
    selectItems({129, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 128});
    dialogs.files = {path.string()};
    ASSERT_TRUE(core.SaveItems(core::ItemSet::Of(engine.Selected), true, cs1x::FileKindAll));

    std::size_t several = 0, one = 0;
    dialogs.files = {path.string()};
    modal->answer = [&](QDialog&) {
        several = savePicture("file-items-open-all");
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(core.OpenItems(cs1x::FileKindAll));
    dialogs.files = {path.string()};
    modal->answer = [&](QDialog&) {
        EXPECT_FALSE(select->BAll->isVisibleTo(select.get()));
        EXPECT_EQ(select->Lines(), std::vector<std::string>{
                                       "Current: " + cs1x::PerformanceLabel(128, bank, current)});
        select->LBSelect->item(0)->setSelected(true);
        one = savePicture("file-items-open-performance");
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(core.OpenItems(cs1x::FileKindPerformance));
    EXPECT_GT(several, 3u) << "a drawn dialog, not a blank picture";
    EXPECT_GT(one, 3u);
    EXPECT_TRUE(dialogs.boxes.empty()) << "a cancelled selection says nothing";
}

TEST_F(FileTest, AFileWithoutTheKindsItemsShowsItsErrorBox) {
    startOnLoopback();
    const fs::path path = dir / "user.mid";
    selectItems({3});
    dialogs.files = {path.string()};
    ASSERT_TRUE(core.SaveItems(core::ItemSet::Of(engine.Selected), true, cs1x::FileKindAll));
    dialogs.files = {path.string()};
    EXPECT_FALSE(core.OpenItems(cs1x::FileKindPerformance));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "The file contains no Current Performance.");
    EXPECT_EQ(dialogs.boxes[0].icon, platform::ui::Icon::Error);
    EXPECT_EQ(dialogs.boxes[0].helpTopic, 41);
    EXPECT_TRUE(modal->shown.empty()) << "no selection for a file without items";
}

} // namespace
} // namespace transfer_test
