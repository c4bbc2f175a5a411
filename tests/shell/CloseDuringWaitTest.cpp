// Closing the program while something waits with the message loop running: a receive of the
// dump the synthesizer sends from its panel, a MIDI file loading with its box up. The wait ends
// first (a receive cancelled, nothing stored half), then the program closes as usual, the
// settings written; nothing is freed under the wait. Run under AddressSanitizer too.

#include "core/Core.h"
#include "shell/QuitOnSignal.h"
#include "support/ProgramFixture.h"
#include "support/SynthData.h"
#include "windows/ProgramObjects.h"
#include "windows/panel/TForm1.h"
#include "windows/player/TPlayer.h"

#include <QToolButton>

#include "cs1x/PerformanceData.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "sim/SimOptions.h"
#include "smf/TSMF.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

namespace {

using testing_support::pumpUntil;

class CloseDuringWaitTest : public testing_support::ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Both ports on the virtual CS1x, its wire as slow as a real one so the dump takes a
        // while; the program goes online at start.
        sim::SimOptions options;
        options.wireBytesPerSecond = sim::MidiWireBytesPerSecond;
        addVirtualCS1x(options);
        settings.write(
            "[Settings]\nMidiIn=Virtual CS1x\nMidiOut=Virtual CS1x\n[Last]\nShowHelp=0\n");
        startProgram();
        if (HasFatalFailure())
            return;
        Form1->ShowStartWindows();
        ASSERT_TRUE(Form1->IsOnline());
        ASSERT_TRUE(pumpUntil([] { return MidiOutPort->AllPlayed(); }, 10000));
        backend->synth().settle();
        for (std::size_t p = 0; p < before.size(); ++p)
            before[p] = Form1->UserBank[p];
    }

    // Starts the synthesizer's panel "dump all" and runs `during` once, from the message loop,
    // as soon as the program's receive of it has taken `blocks` blocks.
    void dumpAllAnd(int blocks, std::function<void()> during) {
        core::Core& c = core::Core::current();
        auto* poll = new QTimer(Form1);
        poll->setInterval(1);
        QObject::connect(poll, &QTimer::timeout, [poll, blocks, during, &c] {
            if (!c.Busy() || c.Transfer().ReceivedCount < blocks)
                return;
            poll->stop();
            during();
        });
        poll->start();
        backend->synth().withSimulator([](sim::Simulator& s) { s.synth().panelDumpAll(); });
    }

    // Every user performance holds either the synthesizer's data or what it held before.
    void expectEachSlotWholeOrUntouched() {
        const sim::SynthMemory synth = synthMemory();
        for (std::size_t p = 0; p < 128; ++p) {
            const bool whole = testing_support::sameUserData(Form1->UserBank[p], synth.user[p]);
            const bool untouched =
                std::memcmp(&Form1->UserBank[p], &before[p], sizeof before[p]) == 0;
            EXPECT_TRUE(whole || untouched) << "slot " << p << " is half written";
        }
    }

    // The program ended as closing its main window ends it: the settings are written, the
    // ports are gone.
    void expectClosedCleanly() {
        EXPECT_TRUE(pumpUntil([] { return !Form1->isVisible(); }, 60000));
        EXPECT_FALSE(core::Core::current().Busy());
        EXPECT_EQ(MidiInPort, nullptr);
        EXPECT_EQ(MidiOutPort, nullptr);
        EXPECT_EQ(settings.read().value("Settings", "MidiIn").value_or(""), "Virtual CS1x")
            << "the settings were written";
    }

    std::array<cs1x::TPerformanceImage, 128> before{};
};

TEST_F(CloseDuringWaitTest, ClosingTheMainWindowDuringAPanelDumpEndsTheReceiveFirst) {
    bool closeAsked = false;
    dumpAllAnd(30, [&] {
        closeAsked = true;
        Form1->close();
        EXPECT_TRUE(Form1->isVisible()) << "the window stays while the receive runs";
        EXPECT_NE(MidiInPort, nullptr) << "the port the receive reads stays";
    });
    ASSERT_TRUE(pumpUntil([&] { return closeAsked; }, 60000));
    expectClosedCleanly();
    EXPECT_LT(core::Core::current().Transfer().ReceivedCount, 897) << "the receive was cancelled";
    expectEachSlotWholeOrUntouched();
}

TEST_F(CloseDuringWaitTest, ASignalDuringAPanelDumpEndsTheReceiveFirst) {
    shell::QuitOnSignal quitOnSignal;
    bool signalled = false;
    dumpAllAnd(30, [&] {
        signalled = true;
        std::raise(SIGTERM);
    });
    ASSERT_TRUE(pumpUntil([&] { return signalled; }, 60000));
    expectClosedCleanly();
    EXPECT_LT(core::Core::current().Transfer().ReceivedCount, 897) << "the receive was cancelled";
    expectEachSlotWholeOrUntouched();
    shell::QuitOnSignal::reset();
}

TEST_F(CloseDuringWaitTest, PortsClosingDuringAPanelDumpEndTheReceiveWithoutFreeingThem) {
    bool closed = false;
    dumpAllAnd(30, [&] {
        closed = true;
        core::Core::current().CloseMidiPorts();
        EXPECT_NE(MidiInPort, nullptr) << "the port objects stay for the receive";
    });
    ASSERT_TRUE(pumpUntil([&] { return closed && !core::Core::current().Busy(); }, 60000));
    EXPECT_FALSE(Form1->IsOnline());
    EXPECT_TRUE(Form1->isVisible());
    expectEachSlotWholeOrUntouched();
    EXPECT_FALSE(Form1->BOnLine->isChecked()) << "the panel shows the program offline";
}

TEST_F(CloseDuringWaitTest, ASignalWhileTheBoxOfAFileWithoutNotesIsUpClosesAfterTheLoad) {
    // A MIDI file of one empty track: the player says it holds no notes, in a box.
    QTemporaryDir folder;
    const std::string path = folder.filePath("nonotes.mid").toStdString();
    const unsigned char file[] = {0x4d, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00,
                                  0x00, 0x00, 0x01, 0x00, 0x60, 0x4d, 0x54, 0x72, 0x6b,
                                  0x00, 0x00, 0x00, 0x04, 0x00, 0xff, 0x2f, 0x00};
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file), sizeof file);
    shell::QuitOnSignal quitOnSignal;
    bool boxShown = false;
    dialogs.onBox = [&](const platform::ui::MessageBoxRequest& box) {
        if (box.text.find("contains no notes") == std::string::npos || boxShown)
            return;
        boxShown = true;
        std::raise(SIGTERM);
        // The box stays up a moment with a loop of its own, as a shown box does.
        QEventLoop boxLoop;
        QTimer::singleShot(50, &boxLoop, &QEventLoop::quit);
        boxLoop.exec();
    };
    Player->show();
    // The load runs from the program's event loop, as when the file comes from the desktop.
    QEventLoop programLoop;
    QTimer::singleShot(0, [&] { Player->Load(path); });
    QTimer ended;
    QObject::connect(&ended, &QTimer::timeout, [&] {
        if (!Form1->isVisible())
            programLoop.quit();
    });
    ended.start(5);
    QTimer::singleShot(60000, &programLoop, &QEventLoop::quit);
    programLoop.exec();
    EXPECT_TRUE(boxShown);
    expectClosedCleanly();
    EXPECT_FALSE(Player->isVisible());
    shell::QuitOnSignal::reset();
}

TEST_F(CloseDuringWaitTest, ATakeRecordedWhenASignalEndsTheProgramIsKeptAndToldAtTheNextStart) {
    // A song of one long note, recorded over while it plays.
    QTemporaryDir folder;
    const std::string song = folder.filePath("song.mid").toStdString();
    const unsigned char file[] = {0x4d, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00,
                                  0x00, 0x01, 0x00, 0x60, 0x4d, 0x54, 0x72, 0x6b, 0x00, 0x00,
                                  0x00, 0x0d, 0x00, 0x90, 0x3c, 0x40, 0x83, 0x60, 0x80, 0x3c,
                                  0x00, 0x00, 0xff, 0x2f, 0x00};
    std::ofstream(song, std::ios::binary).write(reinterpret_cast<const char*>(file), sizeof file);
    Player->show();
    ASSERT_TRUE(Player->Load(song));
    Player->BRec()->click();
    ASSERT_TRUE(Player->Control().IsRecording());
    ASSERT_TRUE(pumpUntil([] { return Player->Control().SMF()->GetPosTicks() > 0; }));
    Player->Control().RecordShort(0x90, 0x40, 0x50);
    Player->Control().RecordShort(0x80, 0x40, 0x00);

    shell::QuitOnSignal quitOnSignal;
    std::raise(SIGTERM);
    expectClosedCleanly();
    shell::QuitOnSignal::reset();
    const std::string take = settings.read().value("Player", "RecoveredTake").value_or("");
    ASSERT_FALSE(take.empty()) << "the settings name the kept take";
    EXPECT_EQ(QFileInfo(QString::fromStdString(take)).absolutePath(), folder.path())
        << "beside the song";
    TSMF kept;
    kept.LoadFromFile(take);
    EXPECT_EQ(kept.TrackCount(), 2) << "the song and the take";

    // The next start says where it is, once the windows show; the key is gone after it.
    dialogs.boxes.clear();
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (Form1 && Form1->isVisible())
            Form1->close();
    });
    closer.start(10);
    EXPECT_EQ(runProgram(), 0);
    int told = 0;
    for (const auto& box : dialogs.boxes)
        told += box.text.find(take) != std::string::npos;
    EXPECT_EQ(told, 1);
    EXPECT_EQ(settings.read().value("Player", "RecoveredTake"), std::nullopt);
}

} // namespace
