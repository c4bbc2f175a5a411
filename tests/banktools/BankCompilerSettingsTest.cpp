// The bank compiler's section of the settings file with the whole program in-process: the
// favourites and the directory read at start (a favourite whose directory is gone is dropped)
// and written at exit in menu order, the options taken from the settings dialog's record, and
// the window's size.

#include "platform/ProfileFile.h"
#include "support/ProgramFixture.h"
#include "windows/ProgramObjects.h"
#include "windows/banktools/TBankCompiler.h"
#include "windows/panel/TForm1.h"
#include "windows/settings/TSettingForm.h"

#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The settings file has to be written before startProgram and read after closeProgram, because the
// program touches its section at those two moments.
class BankCompilerSettings : public testing_support::ProgramFixture {
protected:
    BankCompilerSettings() : ProgramFixture({.manualClock = true}) {}
    void SetUp() override {
        ProgramFixture::SetUp();
        dialogs.defaultAnswer = platform::ui::Answer::No;
        ASSERT_TRUE(folder.isValid());
        // Only these two directories are made. "Gone" never exists, so the favourite pointing at
        // it is the one to be dropped.
        QDir(folder.path()).mkdir("Banks");
        QDir(folder.path()).mkdir("Songs");
    }
    std::string dir(const char* name) const { return folder.filePath(name).toStdString(); }

    QTemporaryDir folder;
};

TEST_F(BankCompilerSettings, FavouritesAndTheDirectoryGoThroughTheFile) {
    // The missing directory stands in the middle on purpose: Songs must still be found after it,
    // so reading may not stop at the first favourite it drops.
    settings.write("[Bank Compiler]\nName1=Banks\nDir1=" + dir("Banks") +
                   "\nName2=Gone\nDir2=" + dir("Gone") + "\nName3=Songs\nDir3=" + dir("Songs") +
                   "\nInitialDir=" + dir("Songs") +
                   "\nLoadPFMfromCP=0\nShowMouseKeybWhenListen=0\nWidth=820\nHeight=460\n");
    startProgram();
    ASSERT_NE(BankCompiler, nullptr);
    EXPECT_EQ(BankCompiler->Favourites(), (std::vector<std::pair<std::string, std::string>>{
                                              {"Banks", dir("Banks")}, {"Songs", dir("Songs")}}));
    EXPECT_EQ(BankCompiler->Directory().toStdString(), dir("Songs"));
    // Without a file this option is true, so false here shows that the 0 was read.
    EXPECT_FALSE(BankCompiler->LoadPFMfromCP);
    EXPECT_FALSE(BankCompiler->ShowMouseKeybWhenListen);
    EXPECT_EQ(BankCompiler->size(), QSize(820, 460));
    // The window is left open until the program closes; the last check expects ShowBC to be 1.
    BankCompiler->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(BankCompiler));
    // Started with an empty new bank, as the option says.
    EXPECT_EQ(BankCompiler->NewBank->count(), 0);

    // Deleting Banks and adding its directory under a new name moves it behind Songs, so the file
    // must number Songs 1 and "Banks again" 2.
    BankCompiler->FavouriteDeleteItem("Banks")->trigger();
    EXPECT_TRUE(BankCompiler->AddFavourite("Banks again", dir("Banks")));
    BankCompiler->SetDirectory(folder.path());
    closeProgram();
    const platform::ProfileFile file = settings.read();
    EXPECT_EQ(file.readString("Bank Compiler", "Name1", ""), "Songs");
    EXPECT_EQ(file.readString("Bank Compiler", "Dir1", ""), dir("Songs"));
    EXPECT_EQ(file.readString("Bank Compiler", "Name2", ""), "Banks again");
    EXPECT_EQ(file.readString("Bank Compiler", "Dir2", ""), dir("Banks"));
    // The file held a Name3 at the start. With two favourites left it must be gone, or the next
    // start would read a third one.
    EXPECT_FALSE(file.value("Bank Compiler", "Name3"));
    EXPECT_EQ(file.readString("Bank Compiler", "InitialDir", ""), folder.path().toStdString());
    EXPECT_EQ(file.readString("Bank Compiler", "LoadPFMfromCP", ""), "0");
    EXPECT_EQ(file.readString("Bank Compiler", "Width", ""), "820");
    EXPECT_EQ(file.readString("Last", "ShowBC", ""), "1");
}

TEST_F(BankCompilerSettings, WithoutAFileTheWindowStandsBelowTheControlPanel) {
    startProgram();
    ASSERT_NE(BankCompiler, nullptr);
    EXPECT_TRUE(BankCompiler->LoadPFMfromCP);
    EXPECT_TRUE(BankCompiler->Favourites().empty());
    // The offset is measured from the top of Form1: with that at y = 100, the bank compiler
    // belongs at y = 140.
    EXPECT_EQ(BankCompiler->pos().y(), Form1->pos().y() + 40);
    EXPECT_EQ(BankCompiler->Directory(), QDir::homePath());
}

TEST_F(BankCompilerSettings, TheSettingsDialogSetsBothOptions) {
    startProgram();
    ASSERT_NE(SettingForm, nullptr);
    // This runs in the user's place while the dialog is modal. It sets the controls and accepts,
    // so Execute returns without waiting for input.
    modal->answer = [](QDialog&) {
        SettingForm->CBShowMouseKeyb->setChecked(false);
        SettingForm->RBEmpty->setChecked(true);
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(SettingForm->Execute(TSettingForm::Ports::IfChanged));
    EXPECT_FALSE(BankCompiler->ShowMouseKeybWhenListen);
    EXPECT_FALSE(BankCompiler->LoadPFMfromCP);
    // The options were checked in the window first; closing now shows that the same values reach
    // the file as 0.
    closeProgram();
    const platform::ProfileFile file = settings.read();
    EXPECT_EQ(file.readString("Bank Compiler", "ShowMouseKeybWhenListen", ""), "0");
    EXPECT_EQ(file.readString("Bank Compiler", "LoadPFMfromCP", ""), "0");
}

} // namespace
