// The keyboard on the program's windows: menu shortcuts win over the text fields, the arrow
// keys of the performance bar, F1 over menu items, windows and controls, and a focus mark on
// every control that takes the focus.

#include "ControlPanelSupport.h"

#include "controls/TMidiKeyb.h"
#include "controls/TWheel.h"
#include "platform/ui/Help.h"
#include "platform/ui/ScrollLever.h"
#include "windows/about/TAboutBox.h"
#include "windows/banktools/TBankCompiler.h"
#include "windows/banktools/TGiveName.h"
#include "windows/banktools/TRandomizer.h"
#include "windows/editor/TPEdit.h"
#include "windows/player/TPlayer.h"
#include "windows/player/TSMFInfo.h"
#include "windows/player/TScrMsg.h"
#include "windows/player/TSetSMFInit.h"
#include "windows/settings/TSettingForm.h"
#include "windows/transfer/TFormSysEx.h"
#include "windows/transfer/TNoResponse.h"
#include "windows/transfer/TQuestion.h"
#include "windows/transfer/TSelect.h"
#include "windows/utility/TUtility.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include <map>

namespace {

class KeysAndHelpTest : public testing_support::ControlPanelFixture {
protected:
    void SetUp() override {
        ControlPanelFixture::SetUp();
        platform::ui::setHelpHandler([this](int topic) { requested.push_back(topic); });
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != Form1)
                w->hide();
        ControlPanelFixture::TearDown();
    }

    // F1 through the window system, to whatever the window gives the key to.
    int pressF1(QWidget* window) {
        requested.clear();
        QTest::keyClick(window->windowHandle(), Qt::Key_F1);
        return requested.empty() ? 0 : requested.back();
    }

    std::vector<int> requested;
};

TEST_F(KeysAndHelpTest, MenuShortcutsWinOverTheNumberBox) {
    activate(Form1);
    Form1->EPerfNumber->setFocus();
    ASSERT_TRUE(Form1->EPerfNumber->hasFocus());
    ASSERT_EQ(Form1->EPerfNumber->text(), "1");
    // Ctrl+U would erase the line in a text field, Ctrl+B and Ctrl+P are its own keys too.
    struct Row {
        Qt::Key key;
        QWidget* opens;
    };
    for (Row row : {Row{Qt::Key_U, Utility}, Row{Qt::Key_M, MidiKeyb}, Row{Qt::Key_B, BankCompiler},
                    Row{Qt::Key_P, PEdit}, Row{Qt::Key_L, Player}}) {
        SCOPED_TRACE(row.opens->windowTitle().toStdString());
        row.opens->hide();
        activate(Form1);
        Form1->EPerfNumber->setFocus();
        QTest::keyClick(Form1->windowHandle(), row.key, Qt::ControlModifier);
        EXPECT_TRUE(row.opens->isVisible());
        EXPECT_EQ(Form1->EPerfNumber->text(), "1") << "the number stays";
    }
    // Plain typing still goes to the field.
    activate(Form1);
    Form1->EPerfNumber->setFocus();
    Form1->EPerfNumber->selectAll();
    QTest::keyClick(Form1->windowHandle(), Qt::Key_4);
    QTest::keyClick(Form1->windowHandle(), Qt::Key_2);
    EXPECT_EQ(Form1->EPerfNumber->text(), "42");
}

// Takes the shortcut events of an action instead of it, so that a test sees which command a
// key reaches without running it (Exit would end the program).
class ShortcutCatcher : public QObject {
public:
    explicit ShortcutCatcher(QAction* action) : m_action(action) {
        action->installEventFilter(this);
    }
    ~ShortcutCatcher() override { m_action->removeEventFilter(this); }
    int caught = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Shortcut)
            return false;
        ++caught;
        return true;
    }

private:
    QAction* m_action;
};

// The menu item of `window` captioned `caption`.
QAction* item(QWidget* window, const char* caption) {
    for (QAction* action : window->findChildren<QAction*>())
        if (action->text() == caption)
            return action;
    ADD_FAILURE() << caption;
    return nullptr;
}

// The desktop's standard keys on every window with a File menu: open, save, save as, and
// Ctrl+Q that ends the program from any of them. None clashes with a key of the window's own.
TEST_F(KeysAndHelpTest, StandardFileKeysOnEveryWindowWithAFileMenu) {
    struct Row {
        QWidget* window;
        QKeySequence key;
        QAction* command;
    };
    const QKeySequence open("Ctrl+O"), save("Ctrl+S"), saveAs("Ctrl+Shift+S"), quit("Ctrl+Q");
    const Row rows[] = {
        {Form1, open, Form1->MIOpen},
        {Form1, save, Form1->MISave},
        {Form1, saveAs, Form1->MISaveAs},
        {Form1, quit, Form1->MIExit},
        {PEdit, open, PEdit->BOpen},
        {PEdit, save, PEdit->BSave},
        {PEdit, saveAs, PEdit->BSaveAs},
        {PEdit, quit, Form1->MIExit},
        {Utility, open, Utility->Open1},
        {Utility, save, Utility->Save1},
        {Utility, saveAs, Utility->SaveAs1},
        {Utility, quit, Form1->MIExit},
        {BankCompiler, saveAs, BankCompiler->Saveas1},
        {BankCompiler, quit, Form1->MIExit},
        {Player, open, item(Player, "&Open")},
        {Player, saveAs, Player->SaveAs1()},
        {Player, quit, Form1->MIExit},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.window->windowTitle().toStdString() + " " +
                     row.key.toString().toStdString());
        activate(row.window);
        // Save As of the player waits for a file; the key reaches it all the same once it can.
        const bool wasEnabled = row.command->isEnabled();
        row.command->setEnabled(true);
        ShortcutCatcher catcher(row.command);
        QTest::keySequence(row.window->windowHandle(), row.key);
        EXPECT_EQ(catcher.caught, 1) << "the key reaches its command, and only it";
        row.command->setEnabled(wasEnabled);
        EXPECT_TRUE(row.command->shortcuts().contains(row.key));
    }
    // Within each window no key is given twice.
    for (QWidget* window : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(PEdit),
                            static_cast<QWidget*>(Utility), static_cast<QWidget*>(BankCompiler),
                            static_cast<QWidget*>(Player)}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        std::map<QString, QString> given;
        for (QAction* action : window->findChildren<QAction*>())
            for (const QKeySequence& key : action->shortcuts()) {
                auto [at, added] = given.emplace(key.toString(), action->text());
                EXPECT_TRUE(added || at->second == action->text())
                    << key.toString().toStdString() << ": " << at->second.toStdString() << " and "
                    << action->text().toStdString();
            }
        if (window != Form1) {
            EXPECT_FALSE(given.contains(quit.toString())) << "Ctrl+Q is the program's own";
        }
        window->hide();
    }
}

TEST_F(KeysAndHelpTest, PerformanceBarArrowsRightAndUpRaiseTheNumber) {
    activate(Form1);
    Form1->SetSelectedPerformance(10);
    // A click on the bar's handle gives it the focus, as Tab does.
    QTest::mouseClick(Form1->SPerfNumber, Qt::LeftButton, {},
                      QPoint(Form1->SPerfNumber->width() / 2, Form1->SPerfNumber->height() / 2));
    QTest::qWait(20);
    ASSERT_TRUE(Form1->SPerfNumber->hasFocus()) << "the bar takes the focus";
    ASSERT_TRUE(Form1->SBMasterVolume->focusPolicy() & Qt::TabFocus);
    Form1->SetSelectedPerformance(10);
    QTest::qWait(50);
    loopback->clearSent();
    struct Row {
        Qt::Key key;
        int expected;
    };
    for (Row row : {Row{Qt::Key_Right, 11}, Row{Qt::Key_Up, 12}, Row{Qt::Key_Left, 11},
                    Row{Qt::Key_Down, 10}}) {
        SCOPED_TRACE(row.key);
        QTest::keyClick(Form1->windowHandle(), row.key);
        EXPECT_EQ(Form1->SPerfNumber->value(), row.expected);
        EXPECT_EQ(Form1->EPerfNumber->text(), QString::number(row.expected + 1));
    }
    // The key's release ends the scroll: the synthesizer gets the program change.
    auto sent = wire(4);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), (testing_support::Bytes{0xC0, 10}));
}

TEST_F(KeysAndHelpTest, F1OverAHighlightedMenuItemShowsTheItemsTopic) {
    activate(Form1);
    Form1->EPerfNumber->setFocus();
    auto* file = qobject_cast<QMenu*>(Form1->MISave->parent());
    ASSERT_NE(file, nullptr);
    // The user opens File with the mouse and moves to Save.
    QTest::mouseClick(Form1->menuBar(), Qt::LeftButton, {},
                      Form1->menuBar()->actionGeometry(file->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file, WindowWaitMs));
    QTest::mouseMove(file, file->actionGeometry(Form1->MISave).center());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return file->activeAction() == Form1->MISave; }, WindowWaitMs));
    EXPECT_EQ(pressF1(file), 41);
    EXPECT_EQ(requested.size(), 1u);
    file->close();
}

// F1 gives the topic of the highlighted menu item, of the focused control or of the window.
TEST_F(KeysAndHelpTest, EveryWindowControlAndMenuItemOpensItsTopic) {
    struct WindowRow {
        QWidget* window;
        int topic; // 0: no topic, F1 does nothing
    };
    const WindowRow windows[] = {
        {Form1, 40},         {PEdit, 50},       {MidiKeyb, 60}, {Utility, 70},
        {BankCompiler, 300}, {Randomizer, 400}, {Player, 200},  {SMFInfo, 200},
        {SetSMFInit, 210},   {ScrMsg, 500},     {Select, 41},   {NoResponse, 20},
        {SettingForm, 42},   {AboutBox, 1},     {FormSysEx, 0}, {Question, 0},
        {GiveName, 0},
    };
    for (const WindowRow& row : windows) {
        SCOPED_TRACE(row.window->windowTitle().toStdString());
        activate(row.window);
        if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == row.window)
            focus->clearFocus();
        EXPECT_EQ(pressF1(row.window), row.topic);
        row.window->hide();
    }

    struct ControlRow {
        QWidget* control;
        int topic;
    };
    const ControlRow controls[] = {
        {Form1->EPerfNumber, 47}, {Form1->SPerfNumber, 47},    {Form1->BPreset, 47},
        {Form1->BUser, 47},       {Form1->SBMasterVolume, 44}, {Form1->Wheel3, 45},
        {Form1->SBScene1, 45},    {Form1->BOnLine, 48},        {Form1->SBPanic, 48},
    };
    activate(Form1);
    for (const ControlRow& row : controls) {
        SCOPED_TRACE(row.control->objectName().toStdString());
        row.control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(row.control->hasFocus());
        EXPECT_EQ(pressF1(Form1), row.topic);
    }

    struct ItemRow {
        QAction* item;
        int topic;
    };
    const ItemRow items[] = {
        {Form1->MIOpen, 41},
        {Form1->MISave, 41},
        {Form1->MISaveAs, 41},
        {Form1->MIExit, 41},
        {Form1->MISend, 43},
        {Form1->MIReceive, 43},
        {Form1->MIPFMEditor, 50},
        {Form1->MIMouseKeyboard, 60},
        {Form1->MIUtility, 70},
        {Form1->MIMidiPorts, 42},
        {Form1->MIAdvanced, 42},
        {Form1->MIContents, 1},
        {Form1->MIControlPanel, 40},
        {Form1->MIAbout, 110},
        {PEdit->PerformanceEditor1, 50},
        {PEdit->Contents1, 1},
        // Items without a topic of their own: the focused control's (the number box's).
        {Form1->MIBankCompiler, 47},
        {Form1->MIGeneral, 47},
    };
    Form1->EPerfNumber->setFocus();
    for (const ItemRow& row : items) {
        SCOPED_TRACE(row.item->text().toStdString());
        auto* menu = qobject_cast<QMenu*>(row.item->parent());
        ASSERT_NE(menu, nullptr);
        menu->popup(Form1->mapToGlobal(QPoint(20, 20)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        menu->setActiveAction(row.item);
        EXPECT_EQ(pressF1(menu), row.topic);
        menu->close();
    }
}

// How far apart two pictures of a control are: the number of pixels whose colour differs
// clearly.
int clearlyDifferentPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                    std::abs(p.blue() - q.blue()) >
                90)
                ++count;
        }
    return count;
}

TEST_F(KeysAndHelpTest, EveryControlThatTakesTheFocusShowsIt) {
    QWidget* const windows[] = {Form1,      PEdit,      MidiKeyb,    Utility,    BankCompiler,
                                Randomizer, Player,     SMFInfo,     SetSMFInit, ScrMsg,
                                Select,     NoResponse, SettingForm, AboutBox,   FormSysEx,
                                Question,   GiveName};
    std::size_t onThePanel = 0;
    for (QWidget* window : windows) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        activate(window);
        std::vector<QWidget*> focusable;
        for (QWidget* w : window->findChildren<QWidget*>())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && w->isEnabled() &&
                !w->isWindow() && !w->focusProxy() && w->rect().intersects(window->rect()) &&
                w->width() > 4)
                focusable.push_back(w);
        // The user moves with Tab: the window shows where the keyboard is, as styles do once
        // the keyboard moved the focus.
        window->setAttribute(Qt::WA_KeyboardFocusChange);
        if (window == Form1)
            onThePanel = focusable.size();
        // Hover would light a border too: the mouse rests away from every control.
        QTest::mouseMove(window->windowHandle(), QPoint(window->width() - 1, window->height() - 1));
        for (QWidget* w : focusable) {
            SCOPED_TRACE(w->objectName().toStdString() + " " + w->metaObject()->className());
            auto* button = qobject_cast<QAbstractButton*>(w);
            bool checkable = button && button->isCheckable();
            bool before = checkable && button->isChecked();
            for (bool checked : {false, true}) {
                if (checked && !checkable)
                    continue;
                SCOPED_TRACE(checked ? "down" : "up");
                if (checkable) {
                    QSignalBlocker quiet(button);
                    button->setChecked(checked);
                }
                // The control and a little around it: a mark may lie just outside.
                const QRect around(w->mapTo(window, QPoint(-3, -3)), w->size() + QSize(6, 6));
                w->clearFocus();
                QApplication::processEvents();
                QImage without = window->grab(around).toImage();
                w->setFocus(Qt::TabFocusReason);
                ASSERT_TRUE(w->hasFocus());
                QApplication::processEvents();
                QImage with = window->grab(around).toImage();
                // A mark around the control: at least half its outline changes clearly.
                EXPECT_GE(clearlyDifferentPixels(without, with), w->width() + w->height());
            }
            if (checkable) {
                QSignalBlocker quiet(button);
                button->setChecked(before);
            }
        }
        if (window != Form1)
            window->hide();
    }
    EXPECT_GE(onThePanel, 14u) << "number, bar, buttons, volume, knobs";
}

} // namespace
