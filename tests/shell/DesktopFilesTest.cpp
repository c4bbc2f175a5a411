// A file from the desktop opens as if chosen in a dialog: a song in the player, a SysEx file
// or a MIDI file of dumps with the item selection of File/Open (no file dialog), a song that
// carries set-up dumps among its notes in the player, and none while a modal dialog is open.

#include "shell/DesktopFiles.h"
#include "core/Core.h"
#include "player/PlayerControl.h"
#include "smf/TSMF.h"
#include "support/ProgramFixture.h"
#include "windows/ProgramObjects.h"
#include "windows/player/TPlayer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;
using shell::DesktopFileUse;

// A format 0 file of one track: `events` (delta times included), then the end of the track.
Bytes midiFile(Bytes events) {
    for (BYTE b : {0x00, 0xFF, 0x2F, 0x00})
        events.push_back(BYTE(b));
    Bytes file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60, 'M', 'T', 'r', 'k'};
    const auto size = std::uint32_t(events.size());
    for (int shift : {24, 16, 8, 0})
        file.push_back(BYTE(size >> shift));
    file.insert(file.end(), events.begin(), events.end());
    return file;
}

const Bytes noteEvents{0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x40};

class DesktopFilesTest : public testing_support::ProgramFixture {
protected:
    DesktopFilesTest() { addLoopback(); }
    void SetUp() override {
        ProgramFixture::SetUp();
        if (HasFatalFailure())
            return;
        startProgram();
        if (HasFatalFailure())
            return;
        closePorts();
        openPortsNamed("Loopback", "Loopback");
        dialogs.boxes.clear();
    }
    void TearDown() override {
        closePorts();
        ProgramFixture::TearDown();
    }

    std::string write(const char* name, const Bytes& bytes) {
        const std::string path = dir.filePath(name).toStdString();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    // User performance 5 saved alone into `name` through File/Save As.
    std::string saveSlot5(const char* name) {
        const std::string path = dir.filePath(name).toStdString();
        core::Core::current().Transfer().Selected.fill(false);
        core::Core::current().Transfer().Selected[5] = true;
        dialogs.files = {path};
        EXPECT_TRUE(core::Core::current().SaveItems(
            core::ItemSet::Of(core::Core::current().Transfer().Selected), true, cs1x::FileKindAll));
        dialogs.fileDialogs.clear();
        return path;
    }
    // The first block of user performance 5 as the SysEx event of a MIDI file.
    Bytes slot5DumpEvent() {
        const auto& common = Form1->UserBank[5].Common;
        Bytes event{0x00, 0xF0, BYTE(common.size() - 1)};
        event.insert(event.end(), common.begin() + 1, common.end());
        return event;
    }

    QTemporaryDir dir;
};

TEST_F(DesktopFilesTest, WhatOpensAFile) {
    Bytes setUpSong = slot5DumpEvent();
    setUpSong.insert(setUpSong.end(), noteEvents.begin(), noteEvents.end());
    struct Row {
        const char* name;
        std::string path;
        DesktopFileUse use;
    };
    const Row rows[] = {
        {"a song", write("song.mid", midiFile(noteEvents)), DesktopFileUse::Player},
        {"a song in capitals", write("SONG.MID", midiFile(noteEvents)), DesktopFileUse::Player},
        {"dumps saved as a MIDI file", saveSlot5("dumps.mid"), DesktopFileUse::Items},
        {"dumps written by another program", write("other.mid", midiFile(slot5DumpEvent())),
         DesktopFileUse::Items},
        {"a song with set-up dumps", write("setup.mid", midiFile(setUpSong)),
         DesktopFileUse::Player},
        {"a SysEx file", saveSlot5("bank.syx"), DesktopFileUse::Items},
        {"a broken MIDI file (the player says why)", write("broken.mid", {'M', 'T'}),
         DesktopFileUse::Player},
        {"any other file (File/Open says why)", write("notes.txt", {'x'}), DesktopFileUse::Items},
    };
    for (const Row& row : rows)
        EXPECT_EQ(shell::desktopFileUse(row.path), row.use) << row.name;
}

TEST_F(DesktopFilesTest, ASysExFileOpensWithTheItemSelectionAndNoFileDialog) {
    for (const char* name : {"bank.syx", "dumps.mid"}) {
        const auto saved = Form1->UserBank[5];
        const std::string path = saveSlot5(name);
        Form1->UserBank[5].Common[10] ^= 0x01; // the name changed since
        modal->shown.clear();
        modal->answer = [](QDialog&) { return int(QDialog::Accepted); };
        dialogs.answers = {platform::ui::Answer::No}; // do not update the synthesizer
        dialogs.boxes.clear();
        shell::openDesktopFile(path);
        EXPECT_TRUE(dialogs.fileDialogs.empty()) << name << ": the file was asked for";
        EXPECT_EQ(modal->shown.size(), 1u) << name << ": the item selection";
        ASSERT_EQ(dialogs.boxes.size(), 1u) << name;
        EXPECT_EQ(dialogs.boxes[0].text, "Do you want to update the CS1x ?");
        // The data loaded from the file (the header carries the slot's own address now).
        const auto& loaded = Form1->UserBank[5].Common;
        EXPECT_TRUE(std::equal(loaded.begin() + 9, loaded.end() - 2, saved.Common.begin() + 9))
            << name << ": loaded from the file";
        // The next File/Open starts from it, as after a dialog.
        EXPECT_EQ(core::Core::current().Files().FileName[0], path);
        EXPECT_EQ(core::Core::current().Files().FilterIndex[0],
                  std::string(name) == "bank.syx" ? 1 : 2);
    }
}

TEST_F(DesktopFilesTest, ASongOpensInThePlayer) {
    Player->hide();
    const std::string path = write("desktop-song.mid", midiFile(noteEvents));
    shell::openDesktopFile(path);
    EXPECT_TRUE(Player->isVisible());
    ASSERT_NE(Player->Control().SMF(), nullptr);
    EXPECT_EQ(Player->Control().SMF()->FileName(), "desktop-song.mid");
    EXPECT_TRUE(modal->shown.empty());
    EXPECT_TRUE(dialogs.fileDialogs.empty());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A file while a modal dialog is open is not opened under it: the caller offers it again.
TEST_F(DesktopFilesTest, WhileAModalDialogIsOpenAFileWaitsForIt) {
    Player->hide();
    const std::string path = write("waiting-song.mid", midiFile(noteEvents));
    {
        QDialog dialog(Form1);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
        EXPECT_FALSE(shell::openDesktopFile(path));
        EXPECT_FALSE(Player->isVisible());
    }
    EXPECT_TRUE(shell::openDesktopFile(path));
    EXPECT_TRUE(Player->isVisible());
    ASSERT_NE(Player->Control().SMF(), nullptr);
    EXPECT_EQ(Player->Control().SMF()->FileName(), "waiting-song.mid");
}

} // namespace
