// A key acts on its release only in the control its press went to: the Enter that confirms a
// dialog and the Ctrl+P that opens the editor are released in another window, on whatever
// control has the focus there. The keys go through the window system, pressed in one window
// and released in the one that is active then.

#include "ControlPanelSupport.h"

#include "platform/ui/ScrollLever.h"
#include "platform/ui/ValueBox.h"
#include "windows/editor/TPEdit.h"
#include "windows/transfer/TSelect.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <string>

namespace {

using testing_support::Bytes;

class KeyReleaseTest : public testing_support::ControlPanelFixture {
protected:
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != Form1)
                w->hide();
        ControlPanelFixture::TearDown();
    }

    // The window that has the keyboard now: the one a key goes to.
    static QWindow* keyboardWindow() {
        QWindow* window = QGuiApplication::focusWindow();
        EXPECT_NE(window, nullptr) << "a window has the keyboard";
        return window;
    }

    // True when a program change went out among `sent`.
    static bool programChangeIn(const std::vector<Bytes>& sent) {
        return std::any_of(sent.begin(), sent.end(),
                           [](const Bytes& m) { return !m.empty() && (m[0] & 0xF0) == 0xC0; });
    }
};

// File › Save As on the control panel, the item dialog confirmed with Enter: its release lands
// in the panel's control that has the focus, which must neither send the program change again
// nor reload the slot over the editor's edits.
TEST_F(KeyReleaseTest, TheEnterThatConfirmsADialogDoesNotActInThePanel) {
    struct Row {
        const char* name;
        QWidget* (*control)();
    };
    const Row rows[] = {
        {"EPerfNumber", [] { return static_cast<QWidget*>(Form1->EPerfNumber); }},
        {"SPerfNumber", [] { return static_cast<QWidget*>(Form1->SPerfNumber); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget* control = row.control();
        activate(Form1);
        // The user clicks the control: it takes the focus.
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(4, control->height() / 2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return control->hasFocus(); }));
        wire(0);
        // An edit in the editor that reloading the slot would throw away.
        PEdit->Model().SetCommon(0x00, 'Q');
        wire(1);

        dialogs.files.push_back((settings.folder() + "/all.syx").toStdString());
        bool confirmed = false;
        QTimer::singleShot(0, [&] {
            if (!QTest::qWaitForWindowActive(Select, WindowWaitMs))
                return;
            // The press confirms the dialog; it closes before the key is let go.
            QTest::keyPress(Select->windowHandle(), Qt::Key_Return);
            confirmed = true;
        });
        Form1->MISaveAs->trigger();
        ASSERT_TRUE(confirmed) << "the item dialog came up and took the Enter";
        EXPECT_FALSE(Select->isVisible());
        // The main window has the keyboard again, the control its focus.
        activate(Form1);
        ASSERT_TRUE(control->hasFocus());
        QTest::keyRelease(keyboardWindow(), Qt::Key_Return);
        QTest::qWait(20);

        EXPECT_FALSE(programChangeIn(wire(0))) << "nothing goes out again";
        EXPECT_EQ(PEdit->Model().CommonValue(0x00), 'Q') << "the slot was not reloaded";
    }
}

// Ctrl+P on the control panel opens the editor, whose name box has its focus: the releases of
// P and Ctrl land there and send nothing.
TEST_F(KeyReleaseTest, TheKeysThatOpenTheEditorDoNotSendItsName) {
    activate(PEdit);
    auto* name = PEdit->findChild<ValueBox*>("EName");
    ASSERT_NE(name, nullptr);
    QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(4, name->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return name->hasFocus(); }));
    PEdit->hide();
    activate(Form1);
    wire(0);

    QTest::keyPress(Form1->windowHandle(), Qt::Key_Control);
    QTest::keyPress(Form1->windowHandle(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(PEdit->isVisible()) << "Ctrl+P opened the editor";
    activate(PEdit);
    ASSERT_TRUE(name->hasFocus());
    QTest::keyRelease(keyboardWindow(), Qt::Key_P, Qt::ControlModifier);
    QTest::keyRelease(keyboardWindow(), Qt::Key_Control);
    EXPECT_TRUE(wire(0).empty()) << "the name is not sent";

    // A key typed in the box still sends the name, once.
    QTest::keyClick(keyboardWindow(), Qt::Key_End);
    EXPECT_EQ(wire(8).size(), 8u);
}

} // namespace
