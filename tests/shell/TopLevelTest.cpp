// The program as a whole: errors that reach the top level, the start-up steps, the splash
// under a question, window frames and dialog places, the end of going online, and the end of
// the program on a signal.

#include "ControlPanelSupport.h"

#include "controls/TMidiKeyb.h"
#include "controls/TWheel.h"
#include "core/Core.h"
#include "core/StartupSeam.h"
#include "cs1x/Messages.h"
#include "platform/ui/Help.h"
#include "shell/QuitOnSignal.h"
#include "shell/TSettings.h"
#include "windows/about/TAboutBox.h"
#include "windows/about/TWelcome.h"
#include "windows/banktools/TGiveName.h"
#include "windows/editor/TPEdit.h"
#include "windows/player/TScrMsg.h"
#include "windows/player/TSetSMFInit.h"
#include "windows/settings/TDoctorForm.h"
#include "windows/settings/TSettingForm.h"
#include "windows/transfer/TFormSysEx.h"
#include "windows/transfer/TNoResponse.h"
#include "windows/transfer/TQuestion.h"
#include "windows/transfer/TSelect.h"
#include "windows/utility/TUtility.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace {

using platform::ui::Answer;
using platform::ui::DialogScript;
using testing_support::Bytes;

// The cast result is dereferenced unchecked, so the test program must have created a full
// QApplication before this is called.
QApplication& app() {
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

// A window whose button and key handler fail the way a send to a full output queue does.
class FailingWindow : public QWidget {
public:
    // The button is a child of the window and is deleted with it. The click is counted before the
    // throw, so the count shows that the handler ran even though it never finishes.
    FailingWindow() {
        button = new QPushButton("Send", this);
        button->setGeometry(10, 10, 80, 30);
        connect(button, &QPushButton::clicked, this, [this] {
            ++clicks;
            throw std::runtime_error("Midi-out queue full");
        });
        resize(200, 100);
    }
    QPushButton* button;
    int clicks = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { throw std::runtime_error("Invalid handle"); }
};

TEST(TopLevelTest, AnExceptionFromAHandlerIsShownAndTheProgramGoesOn) {
    // While this object exists, boxes are recorded in it and answered by script, so an error
    // report does not block the test.
    DialogScript dialogs;
    FailingWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(window.button, Qt::LeftButton);
    QTest::mouseClick(window.button, Qt::LeftButton);
    QTest::keyClick(&window, Qt::Key_A);
    // A queued call fails as well: it reaches the event loop itself.
    QMetaObject::invokeMethod(
        &window, [] { throw std::runtime_error("Out of memory"); }, Qt::QueuedConnection);
    // The queued call has not run yet; it is delivered only when the event loop turns, which this
    // wait allows.
    QTest::qWait(20);
    EXPECT_EQ(window.clicks, 2) << "the button still works after its first failure";
    ASSERT_EQ(dialogs.boxes.size(), 4u);
    const char* expected[] = {"Midi-out queue full", "Midi-out queue full", "Invalid handle",
                              "Out of memory"};
    // The boxes must come in the order of the failures: two clicks, the key, then the queued call.
    // None may be merged or dropped, even though the first two texts are equal.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(dialogs.boxes[i].text, expected[i]);
        EXPECT_EQ(dialogs.boxes[i].icon, platform::ui::Icon::Error);
        EXPECT_EQ(dialogs.boxes[i].buttons, unsigned(platform::ui::Ok));
    }
    EXPECT_TRUE(window.isVisible());
}

class TopLevelProgramTest : public testing_support::ControlPanelFixture {};

// A handle the system no longer knows: every send fails with "invalid handle".
TEST_F(TopLevelProgramTest, SendsThatFailInTheKnobsAndTheMouseKeyboardAreShownAndTheyGoOn) {
    const HMIDIOUT handle = MidiOutPort->Handle;
    MidiOutPort->Handle = HMIDIOUT(0x7ff1);
    PEdit->KnobEditMode = 1; // the knob is stored into the edit buffer and sent
    Form1->Wheel2->setFocus();
    EXPECT_NO_THROW(QTest::keyClick(Form1->Wheel2, Qt::Key_Up));
    // The position and the edit field are updated although the send failed. Position 65 goes with
    // the text "1", so the field does not show the raw position.
    EXPECT_EQ(Form1->Wheel2->Position(), 65) << "the knob keeps its new value";
    EXPECT_EQ(Form1->WhEdit2->text(), "1");
    EXPECT_NO_THROW(MidiKeyb->SendShort(0x90, 60, 100));
    PEdit->KnobEditMode = 0;
    // The real handle is put back before the ASSERT below, which could leave the test early, so
    // that the fixture's tear-down never meets the false one.
    MidiOutPort->Handle = handle;
    // This is a lower bound, since one knob step may cause more than one failing send. The loop
    // then holds each box to the same form.
    ASSERT_GE(dialogs.boxes.size(), 3u) << "the knob's controller, its store, the note";
    for (const auto& box : dialogs.boxes) {
        EXPECT_EQ(box.icon, platform::ui::Icon::Error);
        EXPECT_EQ(box.buttons, unsigned(platform::ui::Ok));
        EXPECT_FALSE(box.text.empty());
    }
}

// The program's own dialogs open for real here (none is expected).
class TopLevelStartupTest : public testing_support::ProgramFixture {
protected:
    TopLevelStartupTest() : ProgramFixture({.scriptedModals = false}) {}
    void TearDown() override {
        ProgramFixture::TearDown();
        core::startupSeam() = {};
    }
};

TEST_F(TopLevelStartupTest, InitialisationRunsStepNineAfter1750AndBefore11) {
    std::vector<int> steps;
    core::startupSeam().beforeInitStep = [&](int code) { steps.push_back(code); };
    ASSERT_NO_FATAL_FAILURE(createWindows());
    Form1->StartControlPanel();
    core::startupSeam() = {};
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ((std::vector<int>{steps[0], steps[1], steps[2]}), (std::vector<int>{1750, 9, 11}));
    EXPECT_EQ(Utility->ParameterChangeMessage,
              (std::array<BYTE, 9>{0xF0, 0x43, 0x10, 0x4B, 0x50, 0x00, 0x00, 0x00, 0xF7}));
    EXPECT_EQ(Utility->MasterTuneMessage, cs1x::xgMasterTune(1024));

    // A failure in that step is reported with its own number.
    endProgram();
    dialogs.boxes.clear();
    core::startupSeam().beforeInitStep = [](int code) {
        if (code == 9)
            throw std::runtime_error("no templates");
    };
    ASSERT_NO_FATAL_FAILURE(createWindows());
    Form1->StartControlPanel();
    core::startupSeam() = {};
    EXPECT_TRUE(Form1->AbortStart);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "You just found error nr 9:\r\nno templates\n\rPress help "
                                     "and contact the author.");
}

TEST(TopLevelSplashTest, AQuestionWhileTheSplashIsUpClosesItFirst) {
    DialogScript dialogs;
    platform::ui::ModalScript modal;
    TWelcome splash;
    splash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    std::vector<bool> splashUp;
    // The callback runs while the box is being requested, so it records whether the splash was
    // still up at that moment and not merely afterwards.
    dialogs.onBox = [&](const platform::ui::MessageBoxRequest&) {
        splashUp.push_back(splash.isVisible());
    };
    platform::ui::messageBox("You have not selected the Midi ports.", platform::ui::Icon::Warning,
                             platform::ui::YesNo);
    // One false entry shows two things: the callback ran exactly once, and the splash was already
    // closed by then.
    EXPECT_EQ(splashUp, std::vector<bool>{false});
    // The first question closed the splash, so it is shown again to test the second route, a
    // dialog run through runModal.
    splash.show();
    QDialog dialog;
    modal.answer = [&](QDialog&) {
        splashUp.push_back(splash.isVisible());
        return int(QDialog::Rejected);
    };
    platform::ui::runModal(dialog);
    EXPECT_EQ(splashUp, (std::vector<bool>{false, false}));
}

TEST_F(TopLevelProgramTest, FixedWindowsOfferNoMaximizeAndDialogsOpenCentredOnTheirOpener) {
    int fixed = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Equal minimum and maximum sizes mark a window as fixed. Splash screens, popups and
        // tooltips have no ordinary title bar and are left out.
        if (w->minimumSize() != w->maximumSize() || w->windowType() == Qt::SplashScreen ||
            w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
            continue;
        ++fixed;
        SCOPED_TRACE(w->windowTitle().toStdString());
        EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint || w->windowType() == Qt::Dialog);
    }
    // Without this count the loop would pass even if it found no fixed window at all.
    EXPECT_GE(fixed, 2) << "at least the panel and the about box";

    platform::ui::ModalScript modal;
    std::vector<QRect> places;
    std::vector<QPoint> offsets;
    modal.answer = [&](QDialog& dialog) {
        // A dialog that was never resized explicitly still reports a default size before it is
        // first shown, so its size hint is used instead.
        QSize size = dialog.testAttribute(Qt::WA_Resized) ? dialog.size() : dialog.sizeHint();
        places.push_back(QRect(dialog.pos(), size));
        offsets.push_back(places.back().center() - Form1->frameGeometry().center());
        return int(QDialog::Rejected);
    };
    Form1->move(80, 200);
    Form1->activateWindow();
    // The panel must be the active window before a menu entry is triggered, so that it counts as
    // the opener the dialogs are centred on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    Form1->MIGeneral->trigger();
    Form1->MIMidiPorts->trigger();
    Form1->move(120, 240);
    // Gives the event loop time to process the move before the next dialog asks where the panel
    // is.
    QTest::qWait(20);
    Form1->MIGeneral->trigger();
    Form1->MIAbout->trigger();
    // The entries follow the triggers: 0 General and 1 Midi ports at the first panel position, 2
    // General and 3 About after the panel moved by 40 in both directions.
    ASSERT_EQ(places.size(), 4u);
    EXPECT_EQ(places[0].topLeft(), places[1].topLeft()) << "the same place every time";
    EXPECT_NE(places[0].topLeft(), places[2].topLeft()) << "the panel moved, so did the dialog";
    // Integer centres lose half a pixel on odd sizes, so a small distance is allowed: 2 across
    // plus 2 down still passes, 3 plus 2 does not.
    for (QPoint offset : offsets)
        EXPECT_LE(offset.manhattanLength(), 4)
            << "centred on the panel " << places[0].width() << "x" << places[0].height();
}

// What a dialog asks the window system for: no minimize and no maximize button, and nothing
// the platform would add of its own.
void expectDialogFrame(const QWidget& dialog) {
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_EQ(dialog.windowType(), Qt::Dialog);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint) << "no minimize button";
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint) << "no maximize button";
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << "the platform adds no buttons";
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
}

TEST_F(TopLevelProgramTest, DialogsAskForNeitherMinimizeNorMaximize) {
    TDoctorForm doctor(SettingForm);
    for (QWidget* dialog :
         std::initializer_list<QWidget*>{Select, Question, NoResponse, GiveName, SettingForm,
                                         AboutBox, ScrMsg, SetSMFInit, FormSysEx, &doctor}) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        expectDialogFrame(*dialog);
    }
}

// Message boxes and file dialogs shown for real (no script): each is looked at as it comes up,
// then closed.
TEST(TopLevelDialogTest, MessageBoxesAndFileDialogsAskForNeitherMinimizeNorMaximize) {
    int looked = 0;
    auto lookAndClose = [&] {
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget(); }));
            QWidget* dialog = QApplication::activeModalWidget();
            SCOPED_TRACE(dialog->metaObject()->className());
            expectDialogFrame(*dialog);
            ++looked;
            dialog->close();
        });
    };
    lookAndClose();
    platform::ui::messageBox("Do you want to update the CS1x ?", platform::ui::Icon::Question,
                             platform::ui::YesNo);
    lookAndClose();
    platform::ui::fileDialog({});
    EXPECT_EQ(looked, 2);
}

TEST_F(TopLevelProgramTest, GoingOnlineAsksForTheMasterTuneBetweenVolumeAndThru) {
    emit core::Core::current().synthesizerFound();
    auto sent = wire(5);
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0], (Bytes{0xB0, 0x00, 0x3F}));
    EXPECT_EQ(sent[3], (Bytes{0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x7F, 0xF7}));
    EXPECT_EQ(sent[4], (Bytes{0xF0, 0x43, 0x30, 0x4C, 0x00, 0x00, 0x00, 0xF7}));
}

// The program started in-process with a settings file of its own, ended by a signal.
class SignalTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(settings.valid());
        // ShowHelp=0 keeps the first-start guide from opening during these runs.
        settings.write("[Last]\nShowHelp=0\n");
    }
    void TearDown() override {
        // The signal state is shared by the whole process, so it is reset here; otherwise a signal
        // raised in one test could end the program of the next.
        shell::QuitOnSignal::reset();
        platform::ui::closeHelpViewer();
    }
    // Reads the file afresh on each call. A file that cannot be opened gives an empty string, so
    // the searches in the test fail rather than pass by chance.
    std::string written() {
        std::ifstream in(settings.path());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Runs the program; a signal is raised when `when` says, at the latest after 3 s the main
    // window is closed by hand (so that a lost signal fails the test instead of hanging it).
    qint64 runUntilTheEnd() {
        // The program is local to this call, so it is destroyed before the caller reads the
        // settings file. The measured time covers Run but not that destruction.
        shell::Program program(app());
        QTimer fallback;
        fallback.setSingleShot(true);
        // Modal windows are closed first, because their nested event loops would otherwise keep
        // Run from returning after the main window closes. Form1 may still be null at this point.
        QObject::connect(&fallback, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isModal() && w->isVisible())
                    w->close();
            if (Form1)
                Form1->close();
        });
        // The 3000 ms lie above the 2500 ms the test allows, so a run ended by this timer cannot
        // be taken for one ended by the signal.
        fallback.start(3000);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(program.Run(), 0);
        return timer.elapsed();
    }
    testing_support::ScratchSettings settings;
    // As a member it exists before the test body runs. One case raises SIGTERM before the program
    // is created, and the default action of that signal would end the whole test process.
    shell::QuitOnSignal quitOnSignal;
};

TEST_F(SignalTest, ASignalInAStartUpQuestionEndsTheProgramWithTheSettingsWritten) {
    struct Row {
        const char* when;
        int signal;
        bool realBox; // a box on the screen, not answered by a script
    };
    for (Row row : {Row{"in the question", SIGTERM, false}, Row{"in the question", SIGINT, true},
                    Row{"before the windows exist", SIGTERM, false},
                    Row{"in the synthesizer search", SIGTERM, false},
                    Row{"in the running program", SIGTERM, false}}) {
        SCOPED_TRACE(std::string(row.when) + (row.realBox ? ", box shown" : ""));
        // Each row raises its own signal, so what the previous one left behind must be cleared, or
        // the next run would end at once.
        shell::QuitOnSignal::reset();
        // The previous run wrote its settings to this file. Starting again from this text ensures
        // that a DeviceNumber entry found later comes from the current run.
        settings.write("[Last]\nShowHelp=0\n");
        // Optional, because a script answers boxes for as long as it exists; the row with a real
        // box must run without one.
        std::optional<DialogScript> dialogs;
        std::string when = row.when;
        std::vector<std::string> asked;
        if (!row.realBox) {
            dialogs.emplace();
            // "Select them now?" Yes, then No to any further question.
            dialogs->answers = {Answer::Yes};
            dialogs->defaultAnswer = Answer::No;
            // std::raise returns only after the handler has run, so the signal is already in when
            // the scripted Yes takes effect. That Yes would normally open the settings dialog,
            // which must now stay away.
            dialogs->onBox = [&](const platform::ui::MessageBoxRequest& box) {
                asked.push_back(box.text);
                if (when == "in the question")
                    std::raise(row.signal);
            };
        } else {
            // No script is active here, so the box waits in its own event loop, and this timer
            // fires inside it. An empty entry means that the modal window was no message box.
            QTimer::singleShot(300, [&] {
                if (QWidget* box = QApplication::activeModalWidget())
                    asked.push_back(qobject_cast<QMessageBox*>(box)
                                        ? qobject_cast<QMessageBox*>(box)->text().toStdString()
                                        : "");
                std::raise(row.signal);
            });
        }
        platform::ui::ModalScript settingsDialog;
        // Ports that never answer: the search for the synthesizer takes seconds.
        std::optional<testing_support::ScopedLoopback> silent;
        if (when == "in the synthesizer search") {
            silent.emplace();
            // With both ports named in the file, the question about missing ports does not come
            // up, and the start goes on to the search.
            settings.write("[Last]\nShowHelp=0\n[Settings]\nMidiIn=Loopback In 1\n"
                           "MidiOut=Loopback Out 1\n");
            QTimer::singleShot(300, [&] {
                // The state is noted just before the signal. If the search window is not up, the
                // empty text makes the comparison below fail.
                asked.push_back(FormSysEx && FormSysEx->isVisible() ? "searching" : "");
                std::raise(row.signal);
            });
        }
        // Raised before the program object exists, so the request to quit has to be remembered
        // until Run can act on it.
        if (when == "before the windows exist")
            std::raise(row.signal);
        if (when == "in the running program")
            QTimer::singleShot(500, [&] {
                asked.push_back(Form1 && Form1->isVisible() ? "running" : "not running");
                std::raise(row.signal);
            });
        qint64 took = runUntilTheEnd();
        EXPECT_LT(took, 2500) << "the signal ended the program, not the fallback";
        // The running program is left out because no signal stops its start: the scripted Yes does
        // open the settings dialog there.
        if (when != "in the running program") {
            EXPECT_TRUE(settingsDialog.shown.empty()) << "no dialog after the signal";
        }
        if (when == "in the synthesizer search") {
            EXPECT_EQ(asked, std::vector<std::string>{"searching"});
            // Ending the search early must not lose the chosen port, even though it never
            // answered.
            EXPECT_NE(written().find("MidiIn=Loopback In 1"), std::string::npos) << written();
        } else if (when != "before the windows exist") {
            // Guards the call to front() below. The case before the windows exist reaches neither
            // branch and is judged by its time and the absence of dialogs alone.
            ASSERT_FALSE(asked.empty());
            EXPECT_EQ(asked.front(),
                      "You have not selected the Midi ports.\n\rDo you want to select them now ?");
            // The settings of the run are written, as when the main window is closed.
            EXPECT_NE(written().find("DeviceNumber=1"), std::string::npos) << written();
        }
    }
}

} // namespace
