// The tool windows keep their places: one the user closed and opens again comes back where the
// user left it, not where the window manager puts a new window; and the places the settings file
// keeps bring the windows back there at every start, whether they were open at the end or not.
// Meant for a real X server with a window manager (the run under openbox moves the windows as a
// user does, through the window manager); offscreen the same rules hold on the platform's own
// places.

#include "controls/TMidiKeyb.h"
#include "support/ProgramFixture.h"
#include "windows/ProgramObjects.h"
#include "windows/banktools/TBankCompiler.h"
#include "windows/editor/TPEdit.h"
#include "windows/player/TPlayer.h"
#include "windows/player/TSMFInfo.h"
#include "windows/utility/TUtility.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#ifdef LORIMBEL_TEST_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include <string>
#include <vector>

namespace {

// How long the window system may take on a loaded machine; reached only on a fault.
constexpr int WaitMs = 20000;

// Where the inside of `window` stands on the screen.
QPoint inside(const QWidget* window) {
    return window->geometry().topLeft();
}

// Everything the window system has to tell has been handled.
void settle() {
    QGuiApplication::sync();
    QCoreApplication::processEvents();
}

void show(QWidget* window) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, WaitMs))
        << window->windowTitle().toStdString();
    settle();
}

// The user drags `window` by its title bar to about `to`: the window manager moves it; the
// program is only told. Offscreen there is no window manager: the platform moves it.
void userMove(QWidget* window, QPoint to) {
    const QPoint before = inside(window);
#ifdef LORIMBEL_TEST_XCB
    auto* x11 = QGuiApplication::platformName() == "xcb"
                    ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                    : nullptr;
    if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr) {
        const std::uint32_t place[] = {std::uint32_t(to.x()), std::uint32_t(to.y())};
        xcb_configure_window(connection, xcb_window_t(window->winId()),
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
        xcb_flush(connection);
        ASSERT_TRUE(QTest::qWaitFor([&] { return inside(window) != before; }, WaitMs))
            << window->windowTitle().toStdString() << " was not moved";
        settle();
        return;
    }
#endif
    window->windowHandle()->setPosition(to);
    settle();
}

class WindowPlacesTest : public testing_support::ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        dialogs.defaultAnswer = platform::ui::Answer::No;
    }
};

TEST_F(WindowPlacesTest, AToolWindowOpenedAgainComesBackWhereTheUserLeftIt) {
    startProgram();
    ASSERT_FALSE(HasFatalFailure());
    QWidget* const windows[] = {Player, SMFInfo, Utility, PEdit, MidiKeyb, BankCompiler};
    int k = 0;
    for (QWidget* window : windows) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        show(window);
        ASSERT_FALSE(HasFatalFailure());
        userMove(window, QPoint(40 + 37 * k, 30 + 41 * k));
        ++k;
        const QPoint left = inside(window);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            window->close();
            settle();
            show(window);
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_EQ(inside(window), left);
        }
        window->close();
    }
}

// Three starts in a row, the windows closed and opened again in each run: the player and its
// file information come back where the user left them, open at the end of the run or closed
// before it.
TEST_F(WindowPlacesTest, TheSettingsFileBringsTheWindowsBackWhereTheyWere) {
    for (bool closedBeforeTheEnd : {true, false}) {
        SCOPED_TRACE(closedBeforeTheEnd ? "closed before the end" : "open at the end");
        settings.write("");
        startProgram();
        ASSERT_FALSE(HasFatalFailure());
        show(Player);
        show(SMFInfo);
        ASSERT_FALSE(HasFatalFailure());
        userMove(Player, {420, 260});
        userMove(SMFInfo, {120, 500});
        const QPoint player = inside(Player), info = inside(SMFInfo);
        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE(run);
            // Closed and opened again during the run, as the user does.
            Player->close();
            SMFInfo->close();
            settle();
            show(Player);
            show(SMFInfo);
            ASSERT_FALSE(HasFatalFailure());
            if (closedBeforeTheEnd) {
                Player->close();
                SMFInfo->close();
                settle();
            }
            closeProgram();
            startProgram();
            ASSERT_FALSE(HasFatalFailure());
            show(Player);
            show(SMFInfo);
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_EQ(inside(Player), player);
            EXPECT_EQ(inside(SMFInfo), info);
        }
        closeProgram();
    }
}

} // namespace
