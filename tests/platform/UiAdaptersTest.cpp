// The scroll bar that tells user steps from program moves, speed buttons and their groups, the
// value boxes and the key releases of drop-down lists.

#include "platform/ui/KeyUpFilter.h"
#include "platform/ui/ScrollLever.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/ValueBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Step = std::pair<int, bool>;

// The fixture listens to the bar twice: Scrolled fills steps with the position and its end flag,
// valueChanged fills changes. Comparing the two records shows which moves count as the user's.
class ScrollLeverTest : public ::testing::Test {
protected:
    void SetUp() override {
        bar.setRange(0, 127);
        // The window is not shown, so the bar gets its size by hand; the mouse events aim at the
        // centre of this rectangle.
        bar.setGeometry(0, 0, 200, 18);
        QObject::connect(&bar, &ScrollLever::Scrolled, &bar,
                         [this](int p, bool end) { steps.emplace_back(p, end); });
        QObject::connect(&bar, &QScrollBar::valueChanged, &bar,
                         [this](int p) { changes.push_back(p); });
    }
    QWidget window;
    // The window has to be declared before the bar. Members are destroyed in reverse order, so the
    // bar leaves its parent first; the other way round the window would delete a child that is no
    // heap object.
    ScrollLever bar{Qt::Horizontal, &window};
    std::vector<Step> steps;
    std::vector<int> changes;
};

TEST_F(ScrollLeverTest, ProgramMovesChangeThePositionButAreNoSteps) {
    bar.setValue(30);
    EXPECT_EQ(changes, std::vector<int>{30});
    EXPECT_TRUE(steps.empty());
}

TEST_F(ScrollLeverTest, ADragReportsEveryStepThenTheEndWithTheLastPosition) {
    bar.setSliderDown(true);
    // A bar that tracks its slider, as Qt's do by default, takes each position as its value at
    // once, so changes gets 1, 2 and 3 as well.
    for (int p : {1, 2, 3})
        bar.setSliderPosition(p);
    bar.setSliderDown(false);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, bar.rect().center());
    // The end repeats position 3 and comes once, although the slider was let go and the mouse
    // button released.
    EXPECT_EQ(steps, (std::vector<Step>{{1, false}, {2, false}, {3, false}, {3, true}}));
    EXPECT_EQ(changes, (std::vector<int>{1, 2, 3}));
}

TEST_F(ScrollLeverTest, AReleaseWithoutAStepEndsNothing) {
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, bar.rect().center());
    EXPECT_TRUE(steps.empty());
}

TEST_F(ScrollLeverTest, KeysStepAndEndAtTheirRelease) {
    bar.setValue(10);
    bar.setFocus();
    // A plain horizontal scroll bar raises its value with Left (it scrolls a page).
    QTest::keyPress(&bar, Qt::Key_Left);
    EXPECT_EQ(steps, (std::vector<Step>{{11, false}}));
    QTest::keyRelease(&bar, Qt::Key_Left);
    EXPECT_EQ(steps, (std::vector<Step>{{11, false}, {11, true}}));
}

TEST(SpeedButtons, AGroupKeepsAtMostOneDownAndMayGoAllUp) {
    QWidget window;
    SpeedButtonGroup group(&window, true);
    SpeedButton a("A", &window), b("B", &window);
    group.add(&a);
    group.add(&b);
    std::vector<std::pair<char, bool>> clicks;
    // Clicks of b are not recorded. The count of 3 below is a's first click and its two with
    // AllowAllUp off, the second of which leaves it down but is still told.
    QObject::connect(&a, &SpeedButton::Click, &a, [&](bool d) { clicks.emplace_back('a', d); });
    QTest::mouseClick(&a, Qt::LeftButton);
    EXPECT_TRUE(a.isDown());
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_FALSE(a.isDown());
    EXPECT_TRUE(b.isDown());
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(group.down(), nullptr) << "all up";
    group.AllowAllUp = false;
    QTest::mouseClick(&a, Qt::LeftButton);
    QTest::mouseClick(&a, Qt::LeftButton);
    EXPECT_TRUE(a.isDown()) << "without all-up the last one stays down";
    a.setDown(false);
    EXPECT_EQ(clicks.size(), 3u) << "the program's setDown is no click";
    b.setDown(true);
    // The group can be cleared by the program even while AllowAllUp is false; that setting holds
    // back clicks.
    group.allUp();
    EXPECT_EQ(group.down(), nullptr);
}

TEST(ValueBoxes, DoubleClickKeyReleaseAndLeaving) {
    QWidget window;
    ValueBox readOnly(ValueBox::Kind::ReadOnly, &window);
    ValueBox editable(ValueBox::Kind::Editable, &window);
    EXPECT_TRUE(readOnly.isReadOnly());
    EXPECT_FALSE(editable.isReadOnly());
    int doubles = 0;
    std::vector<int> keys;
    QObject::connect(&readOnly, &ValueBox::DoubleClicked, &readOnly, [&] { ++doubles; });
    QObject::connect(&editable, &ValueBox::KeyReleased, &editable,
                     [&](int key) { keys.push_back(key); });
    QTest::mouseDClick(&readOnly, Qt::LeftButton);
    EXPECT_EQ(doubles, 1);
    QTest::keyClick(&editable, 'x');
    EXPECT_EQ(editable.text(), "x") << "the text takes the key before its release is told";
    // The signal carries Qt's key code, so a typed lower-case x arrives as Key_X.
    EXPECT_EQ(keys, std::vector<int>{Qt::Key_X});
}

// Only a key pressed and released in the list counts: the release of the Enter that picked a
// line in the open drop-down (pressed there, not in the list) is not told.
TEST(KeyUpFilters, AKeyCountsWhenPressedAndReleasedInTheList) {
    QWidget window;
    QComboBox list(&window);
    std::vector<int> keys;
    platform::ui::onKeyUp(&list, [&](int key) { keys.push_back(key); });
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(keys, std::vector<int>{Qt::Key_Return});
    QTest::keyRelease(&list, Qt::Key_Return);
    EXPECT_EQ(keys.size(), 1u) << "a release without its press";
    QTest::keyPress(&list, Qt::Key_Backspace);
    QTest::keyRelease(&list, Qt::Key_Return);
    QTest::keyRelease(&list, Qt::Key_Backspace);
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_Return, Qt::Key_Backspace}));
    // Two keys held at once: each counts at its own release.
    keys.clear();
    QTest::keyPress(&list, Qt::Key_A);
    QTest::keyPress(&list, Qt::Key_B);
    QTest::keyRelease(&list, Qt::Key_A);
    QTest::keyRelease(&list, Qt::Key_B);
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_A, Qt::Key_B}));
}

// A key pressed in one control and released in another counts in neither; the focus leaving a
// control while a key is held forgets the press, unless it goes to another widget of the same
// control (radio buttons of one group).
TEST(KeyUpFilters, AReleaseCountsOnlyWhereItsPressWent) {
    QWidget window;
    QLineEdit first(&window), second(&window), third(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    std::vector<std::pair<QWidget*, int>> told;
    platform::ui::onKeyUp(&first, [&](int key) { told.emplace_back(&first, key); });
    platform::ui::onKeyUp(&window, {&second, &third},
                          [&](QWidget* w, int key) { told.emplace_back(w, key); });

    first.setFocus();
    QTest::keyPress(&first, Qt::Key_Return);
    second.setFocus();
    QTest::keyRelease(&second, Qt::Key_Return);
    EXPECT_TRUE(told.empty()) << "pressed in one control, released in another";

    QTest::keyPress(&second, Qt::Key_Right);
    third.setFocus(); // the press moved the focus within the group
    QTest::keyRelease(&third, Qt::Key_Right);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::make_pair(static_cast<QWidget*>(&third), int(Qt::Key_Right)));

    told.clear();
    first.setFocus();
    QTest::keyPress(&first, Qt::Key_Return);
    second.setFocus();
    first.setFocus();
    QTest::keyRelease(&first, Qt::Key_Return);
    EXPECT_TRUE(told.empty()) << "the focus went away while the key was held";
    QTest::keyPress(&first, Qt::Key_Return);
    QTest::keyPress(&first, Qt::Key_Return, {}, true); // held: the repeats count once
    QTest::keyRelease(&first, Qt::Key_Return);
    EXPECT_EQ(told.size(), 1u);
}

// A key pressed elsewhere and released on a bar ends no scroll there.
TEST_F(ScrollLeverTest, AKeyReleasedWithoutItsPressEndsNothing) {
    int ends = 0;
    QObject::connect(&bar, &ScrollLever::ScrollEnded, &bar, [&] { ++ends; });
    QTest::keyRelease(&bar, Qt::Key_Return);
    EXPECT_EQ(ends, 0);
    QTest::keyPress(&bar, Qt::Key_Return);
    QTest::keyRelease(&bar, Qt::Key_Return);
    EXPECT_EQ(ends, 1);
}

} // namespace
