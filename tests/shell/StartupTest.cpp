// Start-up and shut-down of the whole program, in-process on the offscreen platform: the
// window order, the failure reports with their numbers, the first showing of windows.

#include "controls/TMidiKeyb.h"
#include "core/StartupSeam.h"
#include "midi/TMidiOutput.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"
#include "support/ProgramFixture.h"
#include "windows/ProgramObjects.h"
#include "windows/about/TWelcome.h"
#include "windows/banktools/TRandomizer.h"
#include "windows/editor/TPEdit.h"
#include "windows/panel/TForm1.h"
#include "windows/player/TPlayer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The program's own dialogs open for real here (none is expected).
class StartupTest : public testing_support::ProgramFixture {
protected:
    StartupTest() : ProgramFixture({.scriptedModals = false}) {}
    void TearDown() override {
        ProgramFixture::TearDown();
        core::startupSeam() = {};
    }
};

// Replaces whatever the hook held with a function that throws at the step numbered `code` and lets
// other steps pass. Only the pointer `message` is captured, so the text must live as long as the
// hook; the callers pass string literals.
void failAt(std::function<void(int)>& hook, int code, const char* message) {
    hook = [code, message](int at) {
        if (at == code)
            throw std::runtime_error(message);
    };
}

TEST_F(StartupTest, FailureWhileAWindowIsCreatedReportsItsNumberAndAborts) {
    struct Row {
        int code;
        const char* expected;
    };
    for (Row row : {Row{10, "Main init error number: 10\r\nno editor\n\rProgram aborted."},
                    Row{2, "Main init error number: 2\r\nno editor\n\rProgram aborted."}}) {
        dialogs.boxes.clear();
        failAt(core::startupSeam().beforeWindowStep, row.code, "no editor");
        EXPECT_EQ(runProgram(), 0);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, row.expected);
        EXPECT_EQ(dialogs.boxes[0].buttons, unsigned(platform::ui::Ok));
        EXPECT_EQ(dialogs.boxes[0].helpTopic, 0);
    }
    endProgram();
    EXPECT_EQ(Form1, nullptr) << "windows are freed when the program ends";
}

TEST_F(StartupTest, FailureWhileBankSlotFiveIsFilledReportsCode1005) {
    failAt(core::startupSeam().beforeInitStep, 1005, "slot trouble");
    ASSERT_NO_FATAL_FAILURE(createWindows());
    Form1->StartControlPanel();
    EXPECT_TRUE(Form1->AbortStart);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const auto& box = dialogs.boxes[0];
    EXPECT_EQ(box.text, "You just found error nr 1005:\r\nslot trouble\n\rPress help and contact "
                        "the author.");
    EXPECT_EQ(box.icon, platform::ui::Icon::Error);
    EXPECT_EQ(box.buttons, unsigned(platform::ui::Ok | platform::ui::Help));
    EXPECT_EQ(box.helpTopic, 80);
    EXPECT_FALSE(Form1->isVisible()) << "no window shows after a failed start";
}

TEST_F(StartupTest, InitialisationWiresPortsAndState) {
    ASSERT_NO_FATAL_FAILURE(createWindows());
    Form1->StartControlPanel();
    // On failure the text of the first box is printed as the reason. The list may be empty, so it
    // is tested before element 0 is read.
    ASSERT_FALSE(Form1->AbortStart) << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].text);
    // A start without failure leaves the last step number standing; it does not go back to zero.
    EXPECT_EQ(InitErrorCode, 2008);
    EXPECT_EQ(Player->windowTitle(), "CS1x Player");
    ASSERT_NE(MidiOutPort, nullptr);
    // Addresses are compared here, not values: the port has to refer to the panel's own byte and
    // the global device number, so a copy with equal contents would fail.
    EXPECT_EQ(MidiOutPort->ChannelRef, &Form1->UtilityData(0x00));
    EXPECT_EQ(MidiOutPort->DeviceNumberRef, &DeviceNumber);
    EXPECT_EQ(Form1->PerformanceItems.size(), 128u);
    EXPECT_EQ(Form1->UtilityImage[0], 0xF0) << "utility image holds its default dump";
    EXPECT_EQ(Form1->UserBank[5].Common[0], 0xF0) << "bank slots are initialised";
    EXPECT_EQ(SelectedPerformance, 0);
    EXPECT_EQ(MidiKeyb->FootController(), Form1->UtilityData(0x0D));
}

TEST_F(StartupTest, StartWindowsFollowTheirFlagsAndTheFirstStartGuideOpens) {
    ASSERT_NO_FATAL_FAILURE(createWindows());
    Form1->StartControlPanel();
    int helpTopic = 0;
    platform::ui::setHelpHandler([&](int topic) { helpTopic = topic; });
    // ShowRA is set while ShowPE is not, which picks out the case where a window's own flag is not
    // enough to show it.
    Form1->ShowRA = true;
    Form1->ShowPE = false;
    Form1->ShowMK = true;
    Form1->ShowHelp = true;
    Form1->ShowStartWindows();
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_EQ(Form1->windowTitle(), "CS1x Control Panel");
    EXPECT_FALSE(Randomizer->isVisible()) << "the randomizer needs the editor";
    EXPECT_FALSE(PEdit->isVisible());
    EXPECT_TRUE(MidiKeyb->isVisible());
    EXPECT_EQ(helpTopic, 120);
    Form1->close();
}

TEST_F(StartupTest, HelpThatCannotBeShownSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(createWindows());
    Form1->StartControlPanel();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string missing = folder.filePath("LORIMBEL.HLP").toStdString();
    const std::string huge = folder.filePath("HUGE.HLP").toStdString();
    {
        // One endless line, as a damaged or wrong file may be: the viewer never lays it out.
        QFile file(QString::fromStdString(huge));
        // The surrounding block matters: the file object closes at its end, which flushes the
        // buffered bytes before the help viewer reads the file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("@topic 40 The control panel\n");
        // The topic line above already takes 28 bytes, so adding the full limit makes the file 28
        // bytes too large.
        file.write(QByteArray(int(platform::ui::MaxHelpFileSize), 'x'));
    }
    struct Row {
        std::string helpFile;
        std::string expected;
    };
    const Row rows[] = {
        {missing, "The help file \"LORIMBEL.HLP\" was not found beside the program.\r\nIt "
                  "should be " +
                      missing + "."},
        {huge, "The help file \"" + huge +
                   "\" is too large to be a help file (more than 128 "
                   "KB); it is not shown."},
        // The file is there but cannot be shown at that topic.
        {Form1->HelpFile, "Not enough memory to open help.\r\nYou could try to close other "
                          "applications.\r\nOr go \"offline\" (Control Panel), that may work."},
    };
    // The loop overwrites Form1->HelpFile, so the original path is kept here to recognise the
    // third row. The rows hold their own copies of the strings.
    const std::string programHelp = Form1->HelpFile;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.helpFile);
        Form1->HelpFile = row.helpFile;
        dialogs.boxes.clear();
        // The oversized file does contain topic 40, so it is refused for its size and not for a
        // missing topic. The program's own file is asked for 99999 instead.
        platform::ui::requestHelp(row.helpFile == programHelp ? 99999 : 40);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, row.expected);
        EXPECT_EQ(dialogs.boxes[0].icon, platform::ui::Icon::Warning);
    }
    platform::ui::closeHelpViewer();
}

TEST_F(StartupTest, FailureWhileClosingIsReportedAndTheProgramStillEnds) {
    failAt(core::startupSeam().beforeCloseStep, 30, "port stuck");
    // Closes the main window as soon as it shows, as a user would.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (Form1 && Form1->isVisible())
            Form1->close();
    });
    closer.start(10);
    EXPECT_EQ(runProgram(), 0);
    auto found = std::find_if(dialogs.boxes.begin(), dialogs.boxes.end(), [](const auto& b) {
        return b.text.rfind("You just found Error nr", 0) == 0;
    });
    ASSERT_NE(found, dialogs.boxes.end());
    EXPECT_EQ(found->text, "You just found Error nr 30:\r\nport stuck\n\rPress help and contact "
                           "the author.");
    EXPECT_EQ(found->helpTopic, 80);
}

TEST_F(StartupTest, SplashClosesItselfAfterItsTime) {
    TWelcome splash;
    splash.show();
    EXPECT_EQ(splash.Timer1.interval(), 3500);
    EXPECT_TRUE(splash.Timer1.isActive());
    EXPECT_EQ(splash.size(), QSize(350, 109));
    // The real time has been checked above, so the timer is shortened and restarted to spare the
    // test a wait of 3.5 seconds.
    splash.Timer1.setInterval(1);
    splash.Timer1.start();
    QTest::qWait(50);
    EXPECT_FALSE(splash.isVisible());
}

} // namespace
