// The editor's File Open, Save and Save As in the running program on the loopback: the edit
// buffer saved as the current performance or as a user performance, a cancelled save that
// changes nothing, and a performance opened from a file into the edit buffer. The control
// panel's File menu saves and opens everything.

#include "EditorWindowFixture.h"

#include "cs1x/files/SysExFiles.h"
#include "windows/panel/TForm1.h"
#include "windows/transfer/TFormSysEx.h"
#include "windows/transfer/TQuestion.h"
#include "windows/transfer/TSelect.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using testing_support::Bytes;

// Reads in binary so that no byte of the SysEx data is translated. A file that can't be opened
// gives an empty buffer, which the size checks of the tests then report.
Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

class EditorFileTest : public testing_support::EditorWindowFixture {
protected:
    void SetUp() override {
        EditorWindowFixture::SetUp();
        // The process number and the test's name make the folder distinct, so tests running side
        // by side don't see each other's files.
        dir = fs::temp_directory_path() /
              ("lorimbel-editor-files-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run with the same number goes first: the tests check which
        // files exist.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        EditorWindowFixture::TearDown();
    }
    // The question's Save page answered: the current performance, or user performance n.
    void answerSave(std::optional<int> user) {
        // The script runs later, inside the action's trigger(), when this function has already
        // returned, so user is captured by value. It stays installed until another answer replaces
        // it, and one call can serve several saves.
        modal.answer = [user](QDialog& dialog) {
            // The cast holds only while the save question is the dialog shown, so a test that goes
            // on to open a file must install another answer first.
            auto& question = static_cast<TQuestion&>(dialog);
            EXPECT_EQ(question.Notebook->currentIndex(), int(TQuestion::Page::Save));
            if (user) {
                question.RBSaveUser->setChecked(true);
                question.CBSaveUser->setCurrentIndex(*user);
            } else {
                question.RBSaveCurrent->setChecked(true);
            }
            return int(QDialog::Accepted);
        };
    }

    platform::ui::ModalScript modal;
    fs::path dir;
};

TEST_F(EditorFileTest, SaveWritesTheEditBufferAndAsksForANameOnlyTheFirstTime) {
    ASSERT_TRUE(PEdit->BOpen->isEnabled());
    ASSERT_TRUE(PEdit->BSave->isEnabled());
    // Common starts with nine header bytes, so index 9 is the first data byte, the first character
    // of the name. It serves as a marker that is easy to find in the file.
    PEdit->EditBuffer.Common[9] = 'S';
    answerSave(std::nullopt);
    dialogs.files = {(dir / "one.syx").string()};
    PEdit->BSave->trigger();
    ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
    EXPECT_EQ(dialogs.fileDialogs[0].title, "Save Current");
    Bytes bytes = readFile(dir / "one.syx");
    // 319 bytes are the whole performance image with its block headers; the same data saved as a
    // user performance takes 317, as the next test checks.
    ASSERT_EQ(bytes.size(), 319u);
    EXPECT_EQ(bytes[6], 0x60) << "addressed as the current performance";
    EXPECT_EQ(bytes[9], 'S');
    // Save again: the same file, no dialog.
    PEdit->EditBuffer.Common[9] = 'T';
    PEdit->BSave->trigger();
    EXPECT_EQ(dialogs.fileDialogs.size(), 1u);
    EXPECT_EQ(readFile(dir / "one.syx")[9], 'T');
    // Save As asks again.
    dialogs.files = {(dir / "two.mid").string()};
    PEdit->BSaveAs->trigger();
    EXPECT_EQ(dialogs.fileDialogs.size(), 2u);
    EXPECT_TRUE(fs::exists(dir / "two.mid"));
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(wire(0).empty()) << "saving sends nothing";
}

// Runs the same save twice, first with the file dialog cancelled and then with a file name, to
// show that the user slot is stored after the file and not when the question is answered.
TEST_F(EditorFileTest, SaveAsUserPerformanceStoresTheSlotOnlyWhenTheFileIsWritten) {
    // A copy, not a reference: it has to keep the old bytes for the comparison after the cancelled
    // save.
    const cs1x::TPerformanceImage slot = Form1->UserBank[6];
    const int selectedBefore = SelectedPerformance;
    PEdit->EditBuffer.Common[9] = 'U';
    answerSave(6);
    // An empty entry stands for a cancelled file dialog.
    dialogs.files = {std::nullopt};
    PEdit->BSaveAs->trigger();
    EXPECT_EQ(std::memcmp(&Form1->UserBank[6], &slot, sizeof slot), 0) << "cancelled";
    EXPECT_EQ(SelectedPerformance, selectedBefore);
    EXPECT_TRUE(wire(0).empty());

    dialogs.files = {(dir / "user.syx").string()};
    dialogs.answers = {platform::ui::Answer::Yes};
    PEdit->BSaveAs->trigger();
    settle();
    const Bytes bytes = readFile(dir / "user.syx");
    ASSERT_EQ(bytes.size(), 317u);
    EXPECT_EQ(bytes[6], 0x70);
    // The slot number counts from zero in the file, in UserBank and in SelectedPerformance: entry
    // 6 is user performance 7.
    EXPECT_EQ(bytes[7], 6);
    EXPECT_EQ(bytes[9], 'U');
    EXPECT_EQ(Form1->UserBank[6].Common[9], 'U');
    EXPECT_EQ(SelectedPerformance, 6);
    EXPECT_TRUE(Form1->BUser->isChecked());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Do you want to send the new Performance to the CS1x ?");
    EXPECT_EQ(dialogs.boxes[0].helpTopic, 43);
    // Yes: user performance 7 goes to the synthesizer's user memory.
    bool sentAsUser = false;
    // The message may stand anywhere among those sent, so the loop looks for a common block by its
    // length of 57 bytes, address 0x70, slot 6 and the marker in the name.
    for (const Bytes& m : wire(7))
        sentAsUser |= m.size() == 57 && m[6] == 0x70 && m[7] == 6 && m[9] == 'U';
    EXPECT_TRUE(sentAsUser);
}

// A performance opened from a file is a step of the edit history, as one chosen on the
// control panel: nothing asks about the history, and undo brings back the edited performance.
TEST_F(EditorFileTest, OpeningAPerformanceIsAStepOfTheEditHistory) {
    answerSave(std::nullopt);
    dialogs.files = {(dir / "history.syx").string()};
    PEdit->BSaveAs->trigger();
    ASSERT_TRUE(fs::exists(dir / "history.syx"));
    PEdit->History().Clear();
    PEdit->EditBuffer.Common[9] = 'H';
    PEdit->History().Replaced();
    ASSERT_EQ(PEdit->History().UndoCount(), 1u);
    const cs1x::TPerformanceImage edited = PEdit->EditBuffer;

    dialogs.boxes.clear();
    dialogs.files = {(dir / "history.syx").string()};
    dialogs.answers = {platform::ui::Answer::No};
    modal.answer = [](QDialog& dialog) {
        static_cast<TSelect&>(dialog).LBSelect->item(0)->setSelected(true);
        return int(QDialog::Accepted);
    };
    PEdit->BOpen->trigger();
    settle();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Do you want to update the CS1x ?");
    EXPECT_EQ(PEdit->History().UndoCount(), 2u);
    EXPECT_NE(PEdit->EditBuffer.Common[9], 'H');
    PEdit->Undo1->trigger();
    settle();
    EXPECT_TRUE(editor::SameData(PEdit->EditBuffer, edited));
}

TEST_F(EditorFileTest, OpenLoadsTheFilesCurrentPerformanceIntoTheEditBuffer) {
    PEdit->EditBuffer.Common[9] = 'O';
    answerSave(std::nullopt);
    dialogs.files = {(dir / "open.mid").string()};
    PEdit->BSaveAs->trigger();
    ASSERT_TRUE(fs::exists(dir / "open.mid"));
    // Overwritten after the save, so that finding 'O' again proves that the file was loaded.
    PEdit->EditBuffer.Common[9] = 'X';
    // Compared for a change and not for a fixed step, as opening may raise the serial more than
    // once.
    const auto serial = RefreshSerial;

    dialogs.files = {(dir / "open.mid").string()};
    dialogs.answers = {platform::ui::Answer::No};
    modal.answer = [](QDialog& dialog) {
        auto& select = static_cast<TSelect&>(dialog);
        EXPECT_EQ(select.Lines().size(), 1u);
        select.LBSelect->item(0)->setSelected(true);
        return int(QDialog::Accepted);
    };
    PEdit->BOpen->trigger();
    settle();
    EXPECT_EQ(PEdit->EditBuffer.Common[9], 'O');
    EXPECT_NE(RefreshSerial, serial);
    // The first file dialog was the one of Save As, so the Open dialog is entry 1.
    ASSERT_EQ(dialogs.fileDialogs.size(), 2u);
    EXPECT_EQ(dialogs.fileDialogs[1].title, "Open Performance");
    EXPECT_EQ(dialogs.fileDialogs[1].filterIndex, 2);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Do you want to update the CS1x ?");
    EXPECT_TRUE(wire(0).empty()) << "No sends nothing";
}

// A file that holds one item offers it chosen: OK alone loads it.
TEST_F(EditorFileTest, OKOnTheOneItemOfAFileLoadsIt) {
    PEdit->EditBuffer.Common[9] = 'K';
    answerSave(std::nullopt);
    dialogs.files = {(dir / "one.syx").string()};
    PEdit->BSaveAs->trigger();
    ASSERT_TRUE(fs::exists(dir / "one.syx"));
    PEdit->EditBuffer.Common[9] = 'X';

    dialogs.files = {(dir / "one.syx").string()};
    dialogs.answers = {platform::ui::Answer::No};
    bool offered = false;
    modal.answer = [&](QDialog& dialog) {
        auto& select = static_cast<TSelect&>(dialog);
        offered = select.LBSelect->count() == 1 && select.LBSelect->item(0)->isSelected();
        return int(QDialog::Accepted);
    };
    PEdit->BOpen->trigger();
    settle();
    EXPECT_TRUE(offered) << "the one item is chosen when the dialog opens";
    EXPECT_EQ(PEdit->EditBuffer.Common[9], 'K');
}

TEST_F(EditorFileTest, TheControlPanelsFileMenuSavesAndOpensEverything) {
    modal.answer = [](QDialog& dialog) {
        auto& select = static_cast<TSelect&>(dialog);
        EXPECT_EQ(select.Label1->text().toStdString(), "Select the Items to save:");
        // Clears the selection first, so that the file holds a single performance; the 317 bytes
        // checked below confirm it.
        select.BNoneClick();
        select.LBSelect->item(2)->setSelected(true); // user performance 3
        return int(QDialog::Accepted);
    };
    Form1->UserBank[2].Common[9] = 'P';
    dialogs.files = {(dir / "panel.syx").string()};
    Form1->MISaveAs->trigger();
    ASSERT_EQ(readFile(dir / "panel.syx").size(), 317u);
    EXPECT_EQ(dialogs.fileDialogs.back().title, "Save All");

    // The slot is spoiled after saving, so the 'P' expected below can come only from the file.
    Form1->UserBank[2].Common[9] = 'Z';
    dialogs.files = {(dir / "panel.syx").string()};
    dialogs.answers = {platform::ui::Answer::No};
    modal.answer = [](QDialog&) { return int(QDialog::Accepted); }; // all lines are selected
    Form1->MIOpen->trigger();
    settle();
    EXPECT_EQ(Form1->UserBank[2].Common[9], 'P');
    EXPECT_EQ(SelectedPerformance, 2) << "the lowest performance loaded is selected";
    EXPECT_TRUE(Form1->BUser->isChecked());
    EXPECT_EQ(PEdit->EditBuffer.Common[9], 'P') << "and taken into the current performance";
}

} // namespace
