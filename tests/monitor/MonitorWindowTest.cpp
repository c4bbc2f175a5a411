// The MIDI monitor window in the running program: opened from the View menu, it shows what the
// program sends and receives, decoded, filters by direction, pauses, clears and saves the raw
// SysEx; a picture of it with traffic goes to <build>/pictures/monitor/. And the player's
// Controller Chase option, which the settings file holds only while it is on.

#include "shell/ControlPanelSupport.h"

#include "midi/TMidiOutput.h"
#include "platform/ui/Dialogs.h"
#include "windows/ProgramObjects.h"
#include "windows/monitor/TMidiMonitor.h"
#include "windows/player/TPlayer.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

using testing_support::Bytes;

// The lines without their time: "Out  Note On ...".
std::vector<std::string> untimed(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        out.push_back(line.substr(11));
    return out;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MonitorWindowTest : public testing_support::ControlPanelFixture {
protected:
    TMidiMonitor* openMonitor() {
        Form1->MIMidiMonitor->trigger();
        return Form1->MidiMonitor;
    }
    // Lets the traffic arrive until the monitor has recorded `out` and `in` messages.
    static bool recorded(TMidiMonitor& monitor, std::uint64_t out, std::uint64_t in) {
        return testing_support::pumpUntil([&] {
            monitor.Drain();
            return monitor.Log().TotalOut() >= out && monitor.Log().TotalIn() >= in;
        });
    }
    static std::string pictures() {
        const QString path = QCoreApplication::applicationDirPath() + "/../pictures/monitor";
        QDir().mkpath(path);
        return QDir(path).absolutePath().toStdString();
    }

    const Bytes parameter{0xF0, 0x43, 0x10, 0x4B, 0x60, 0x02, 0x11, 0x4A, 0xF7};
    const Bytes masterTune{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0xF7};
};

TEST_F(MonitorWindowTest, TheMonitorShowsBothDirectionsDecodedFiltersPausesClearsAndSaves) {
    TMidiMonitor* monitor = openMonitor();
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(monitor->isVisible());
    EXPECT_EQ(openMonitor(), monitor) << "one window, brought to the front";

    MidiOutPort->PutShort(0x90, 60, 100);
    MidiOutPort->PutDeviceLong(parameter.data(), WORD(parameter.size()));
    loopback->injectShort(0xB0, 7, 90);
    loopback->inject(masterTune);
    ASSERT_TRUE(recorded(*monitor, 2, 2));
    const auto lines = untimed(monitor->ShownLines());
    EXPECT_TRUE(contains(lines, "Out  Note On ch 1 C3 (60) vel 100"));
    EXPECT_TRUE(contains(lines, "Out  CS1x Parameter dev 1 Layer 2: Filter Cut Off = +10"));
    EXPECT_TRUE(contains(lines, "In   Control Change ch 1 7 Channel Volume MSB = 90"));
    EXPECT_TRUE(contains(lines, "In   XG Master Tune dev 1 = 1024"));
    // More traffic for the picture: a dump request, the master volume, a program change out,
    // a pitch bend in.
    const Bytes request{0xF0, 0x43, 0x20, 0x4B, 0x70, 0x04, 0x00, 0xF7};
    const Bytes volume{0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x64, 0xF7};
    MidiOutPort->PutDeviceLong(request.data(), WORD(request.size()));
    MidiOutPort->PutLong(volume.data(), WORD(volume.size()));
    MidiOutPort->PutShort(0xC0, 12, 0);
    loopback->injectShort(0xE0, 0, 80);
    ASSERT_TRUE(recorded(*monitor, 5, 3));
    const auto more = untimed(monitor->ShownLines());
    EXPECT_TRUE(contains(more, "Out  CS1x Dump Request dev 1 PFM Nr.5 Common"));
    EXPECT_TRUE(contains(more, "Out  Universal Master Volume = 100"));
    EXPECT_TRUE(contains(more, "In   Pitch Bend ch 1 +2048"));
    QPixmap picture = monitor->grab();
    EXPECT_TRUE(picture.save(QString::fromStdString(pictures() + "/midi-monitor.png")));

    // Only what was sent, then only SysEx of it: the saved file holds the raw bytes.
    monitor->CBIn()->setChecked(false);
    for (const std::string& line : untimed(monitor->ShownLines()))
        EXPECT_EQ(line.rfind("Out", 0), 0u) << line;
    monitor->CBKind(monitor::MessageKind::Note)->setChecked(false);
    EXPECT_FALSE(contains(untimed(monitor->ShownLines()), "Out  Note On ch 1 C3 (60) vel 100"));
    const std::string path = settings.folder().toStdString() + "/sent.syx";
    dialogs.files.push_back(path);
    monitor->BSave()->click();
    ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
    Bytes sysEx = parameter;
    sysEx.insert(sysEx.end(), request.begin(), request.end());
    sysEx.insert(sysEx.end(), volume.begin(), volume.end());
    EXPECT_EQ(readFile(path), std::string(sysEx.begin(), sysEx.end()));

    // Paused, nothing more is recorded; Clear empties the list.
    monitor->BPause()->click();
    const auto before = monitor->Log().TotalOut();
    MidiOutPort->PutShort(0xC0, 5, 0);
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        monitor->Drain();
        return monitor->Log().Skipped() >= 1;
    }));
    EXPECT_EQ(monitor->Log().TotalOut(), before);
    monitor->BPause()->click();
    monitor->BClear()->click();
    EXPECT_TRUE(monitor->ShownLines().empty());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(MonitorWindowTest, TheListHoldsTheLast50000MessagesAndFollowsTheRecord) {
    TMidiMonitor* monitor = openMonitor();
    ASSERT_NE(monitor, nullptr);
    monitor->Drain();
    monitor->BClear()->click();
    // More than the record keeps, straight into the program's capture as a sender would.
    constexpr int kSent = 50100;
    for (int i = 0; i < kSent; ++i)
        monitor::ProgramCapture().TapShort(platform::MidiDirection::Out,
                                           DWORD(0xB0 | (i / 128 % 16)) | DWORD(i % 128) << 16 |
                                               DWORD(1) << 8);
    monitor->Drain();
    EXPECT_EQ(monitor->Log().TotalOut(), std::uint64_t(kSent));
    const auto lines = untimed(monitor->ShownLines());
    ASSERT_EQ(lines.size(), 50000u);
    // Message 100 is the oldest kept: controller 1 on channel 1 (100 / 128 = 0) with value 100.
    EXPECT_EQ(lines.front(), "Out  Control Change ch 1 1 Modulation Wheel MSB = 100");
    // Ten more: the ten oldest rows go, the new ones come at the end.
    for (int i = 0; i < 10; ++i)
        monitor::ProgramCapture().TapShort(platform::MidiDirection::In, 0xF8);
    monitor->Drain();
    const auto after = untimed(monitor->ShownLines());
    ASSERT_EQ(after.size(), 50000u);
    EXPECT_EQ(after.front(), "Out  Control Change ch 1 1 Modulation Wheel MSB = 110");
    EXPECT_EQ(after.back(), "In   Timing Clock");
    EXPECT_EQ(monitor::ProgramCapture().Dropped(), 0u);
}

// Runs of the program one after another on one settings file, on a clock the test drives (the
// search for a synthesizer that is not there passes at once), every box answered by script.
class ChaseSettingTest : public testing_support::ProgramFixture {
protected:
    ChaseSettingTest() : ProgramFixture({.manualClock = true}) {}
};

TEST_F(ChaseSettingTest, ControllerChaseIsOffByDefaultAndTheSettingsHoldItOnlyWhileOn) {
    startProgram();
    ASSERT_NE(Player, nullptr);
    EXPECT_FALSE(Player->ControllerChase1()->isChecked());
    EXPECT_FALSE(Player->Control().Chase());
    closeProgram();
    EXPECT_EQ(readFile(settings.path()).find("ControllerChase"), std::string::npos);

    startProgram();
    Player->ControllerChase1()->trigger();
    EXPECT_TRUE(Player->Control().Chase());
    closeProgram();
    EXPECT_NE(readFile(settings.path()).find("ControllerChase=1"), std::string::npos);

    startProgram();
    EXPECT_TRUE(Player->ControllerChase1()->isChecked());
    EXPECT_TRUE(Player->Control().Chase());
    Player->ControllerChase1()->trigger();
    closeProgram();
    EXPECT_EQ(readFile(settings.path()).find("ControllerChase"), std::string::npos);
}

} // namespace
