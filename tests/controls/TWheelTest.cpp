// The knob driven with mouse, keys and wheel as a user would, and its setter rules.

#include "controls/TWheel.h"
#include "ControlsTestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A knob at its default size, focused in an active window, counting its events.
class WheelTest : public ::testing::Test {
protected:
    // Builds the window with both children and connects the counters before showing it, then gives
    // the knob the focus. A knob that starts unfocused would use up the first press just to take
    // the focus, so drag() would turn nothing. A failed ASSERT here makes gtest skip the test
    // body.
    void SetUp() override {
        m_window = std::make_unique<QWidget>();
        m_window->resize(120, 100);
        // Sibling that takes the focus away in focusElsewhere(). It is created before the knob, so
        // Tab goes from it to the knob.
        m_other = new QWidget(m_window.get());
        m_other->setFocusPolicy(Qt::StrongFocus);
        m_other->setGeometry(80, 10, 20, 20);
        wheel = new TWheel(m_window.get());
        wheel->move(10, 10);
        QObject::connect(wheel, &TWheel::OnTrack, [this] { ++tracks; });
        QObject::connect(wheel, &TWheel::OnSelect, [this] {
            ++selects;
            // Read inside the slot, so the tests also see that the new position is already in
            // place when OnSelect is emitted.
            selected.push_back(wheel->Position());
        });
        ASSERT_TRUE(showActive(*m_window));
        wheel->setFocus();
        ASSERT_TRUE(wheel->hasFocus());
    }

    // One full left-button gesture in the knob's own coordinates. Starting at the centre (23, 23)
    // gives the press no angle, so the end point alone decides the value.
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(wheel, Qt::LeftButton, {}, from);
        QTest::mouseMove(wheel, to);
        QTest::mouseRelease(wheel, Qt::LeftButton, {}, to);
    }

    // Sends a wheel event straight to the knob, with the pointer at its centre. The delta is in
    // Qt's eighths of a degree, so 120 is one notch of a common mouse and 60 half a notch; the
    // pixel delta stays null.
    void turnWheel(int delta) {
        QWheelEvent event(QPointF(23, 23), wheel->mapToGlobal(QPointF(23, 23)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(wheel, &event);
    }

    // Returns void because gtest's fatal assertions can only be used in void functions.
    void focusElsewhere() {
        m_other->setFocus();
        ASSERT_FALSE(wheel->hasFocus());
    }

    // Owned by m_window as its parent; the pointer is valid for the whole test.
    TWheel* wheel = nullptr;
    int tracks = 0;
    int selects = 0;
    std::vector<int> selected;

private:
    // Declared after the counters, so it is destroyed before them: a signal sent while the knob is
    // torn down still finds them alive.
    std::unique_ptr<QWidget> m_window;
    QWidget* m_other = nullptr;
};

// ---- dragging along the circle ----

struct DragCase {
    const char* name;
    int min, max, step;
    // Where the mouse is released, in knob coordinates; it may lie outside the knob.
    QPoint to;
    int expected;
};

// Found by gtest through argument-dependent lookup, so a failing case shows its name instead of
// the raw bytes of the struct.
void PrintTo(const DragCase& c, std::ostream* os) {
    *os << c.name;
}

// Takes the window and counters from the fixture and the case from WithParamInterface, since
// TestWithParam would bring in a second Test base.
class WheelDrag : public WheelTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(WheelDrag, PositionFollowsTheAngleOfTheMouse) {
    const DragCase& c = GetParam();
    wheel->SetPositionMax(c.max);
    wheel->SetPositionMin(c.min);
    // Set after the range because a step is accepted or ignored by whether it divides the range in
    // force at that moment.
    wheel->SetPositionStep(c.step);
    wheel->SetPosition(c.min);
    drag({23, 23}, c.to);
    EXPECT_EQ(wheel->Position(), c.expected);
    EXPECT_EQ(selects, 1);
    // The same count holds for cases that end where they began, such as StraightDownIsMin, so
    // OnTrack reports each stage of the drag and not just changed values.
    EXPECT_EQ(tracks, 3); // press, move, and the select at release
}

// The default knob is 47 x 47 with its centre at (23, 23) and a 320-degree scale whose
// 40-degree gap is centred at the bottom.
INSTANTIATE_TEST_SUITE_P(
    Angles, WheelDrag,
    ::testing::Values(DragCase{"StraightUpIsHalf", 0, 100, 1, {23, 0}, 50},
                      DragCase{"LowerLeftBeyondStartIsMin", 0, 100, 1, {20, 46}, 0},
                      DragCase{"RightHalfOfGapIsMax", 0, 100, 1, {26, 46}, 100},
                      DragCase{"StraightDownIsMin", 0, 100, 1, {23, 46}, 0},
                      DragCase{"StraightRight", 0, 100, 1, {46, 23}, 78},
                      DragCase{"StraightLeft", 0, 100, 1, {0, 23}, 22},
                      DragCase{"UpperRightDiagonal", 0, 100, 1, {33, 13}, 64},
                      DragCase{"UpperLeftDiagonal", 0, 100, 1, {13, 13}, 36},
                      DragCase{"LowerRightDiagonal", 0, 100, 1, {33, 33}, 92},
                      DragCase{"FarOutsideTheKnob", 0, 100, 1, {23, -500}, 50},
                      DragCase{"SnapsToStep", 0, 100, 5, {46, 23}, 80},
                      DragCase{"SymmetricRangeTopIsZero", -127, 127, 1, {23, 0}, 0},
                      DragCase{"SymmetricRangeRight", -127, 127, 1, {46, 23}, 71}),
    [](const auto& info) { return std::string(info.param.name); });

// The centre has no angle, so a move there must keep the old value. The press at (40, 40) lies at
// 295 / 320 of the scale, which would read 92; that 30 survives shows that the press alone does
// not turn the knob either.
TEST_F(WheelTest, MovingOntoTheCentreLeavesThePosition) {
    wheel->SetPosition(30);
    QTest::mousePress(wheel, Qt::LeftButton, {}, {40, 40});
    QTest::mouseMove(wheel, {23, 23});
    EXPECT_EQ(wheel->Position(), 30);
    // The drag is still alive after passing the centre: the next point with an angle turns the
    // knob again.
    QTest::mouseMove(wheel, {23, 0});
    EXPECT_EQ(wheel->Position(), 50);
    QTest::mouseRelease(wheel, Qt::LeftButton, {}, {23, 0});
}

// The press on a knob without focus focuses it and sends nothing; moving while it is held
// turns the knob from that first press, and a press let go where it was sends nothing at all.
TEST_F(WheelTest, TheFirstPressOnAnUnfocusedKnobSendsNothingButAMoveTurnsIt) {
    auto send = [this](QEvent::Type type, QPointF at, Qt::MouseButton button,
                       Qt::MouseButtons held) {
        QMouseEvent event(type, at, wheel->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(wheel, &event);
    };
    for (bool moved : {true, false}) {
        SCOPED_TRACE(moved ? "moved while pressed" : "let go where pressed");
        focusElsewhere();
        wheel->SetPosition(10);
        tracks = selects = 0;
        // Delivered without the window's own focus handling, as when a click reaches a knob
        // that the window has not focused yet.
        send(QEvent::MouseButtonPress, {23, 0}, Qt::LeftButton, Qt::LeftButton);
        EXPECT_TRUE(wheel->hasFocus());
        EXPECT_EQ(tracks, 0) << "the press sends nothing";
        const QPointF end = moved ? QPointF(46, 23) : QPointF(23, 0);
        if (moved)
            send(QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(wheel->Position(), moved ? 78 : 10);
        EXPECT_EQ(tracks, moved ? 2 : 0); // the move, and the select at release
        EXPECT_EQ(selects, moved ? 1 : 0);
    }
}

// In an active window Qt focuses the knob before the press arrives: the press that brought the
// focus sends nothing, the left button's drag turns the knob from it, another button's does not.
TEST_F(WheelTest, TheFocusingPressInAnActiveWindowTurnsWhenItMoves) {
    struct Row {
        Qt::MouseButton button;
        int position, tracks, selects;
    };
    for (Row row : {Row{Qt::LeftButton, 50, 2, 1}, Row{Qt::RightButton, 10, 0, 0}}) {
        SCOPED_TRACE(row.button);
        focusElsewhere();
        wheel->SetPosition(10);
        tracks = selects = 0;
        QTest::mousePress(wheel, row.button, {}, {23, 23});
        EXPECT_EQ(tracks, 0) << "the press sends nothing";
        QTest::mouseMove(wheel, {23, 0});
        QTest::mouseRelease(wheel, row.button, {}, {23, 0});
        EXPECT_TRUE(wheel->hasFocus());
        EXPECT_EQ(wheel->Position(), row.position);
        EXPECT_EQ(tracks, row.tracks);
        EXPECT_EQ(selects, row.selects);
        // Focused, the next drag turns it as always, its press included.
        tracks = selects = 0;
        drag({23, 23}, {46, 23});
        EXPECT_EQ(wheel->Position(), 78);
        EXPECT_EQ(tracks, 3);
        EXPECT_EQ(selects, 1);
    }
}

// Escape during the focusing press before it moved takes nothing back and sends nothing.
TEST_F(WheelTest, EscapeDuringAFocusingPressSendsNothing) {
    focusElsewhere();
    wheel->SetPosition(10);
    tracks = selects = 0;
    QTest::mousePress(wheel, Qt::LeftButton, {}, {23, 23});
    QTest::keyClick(wheel, Qt::Key_Escape);
    QTest::mouseRelease(wheel, Qt::LeftButton, {}, {23, 23});
    EXPECT_EQ(wheel->Position(), 10);
    EXPECT_EQ(tracks, 0);
    EXPECT_EQ(selects, 0);
}

// Focus gained by Tab must not cost a click: only a press that itself brings the focus is used up
// by it.
TEST_F(WheelTest, FocusByKeyboardThenAClickDragsAtOnce) {
    focusElsewhere();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(wheel->hasFocus());
    drag({23, 23}, {23, 0});
    EXPECT_EQ(wheel->Position(), 50);
    EXPECT_EQ(selects, 1);
}

// Escape puts back the value from before the press and reports it as a finished choice, with one
// select. The later move to (46, 23) would read 78 if the drag were still running, and the release
// must not select a second time.
TEST_F(WheelTest, EscapeDuringDragRestoresThePositionAndEndsTheDrag) {
    wheel->SetPosition(20);
    QTest::mousePress(wheel, Qt::LeftButton, {}, {23, 23});
    QTest::mouseMove(wheel, {23, 0});
    ASSERT_EQ(wheel->Position(), 50);
    const int tracksBefore = tracks;
    QTest::keyClick(wheel, Qt::Key_Escape);
    EXPECT_EQ(wheel->Position(), 20);
    EXPECT_EQ(tracks, tracksBefore + 2); // its own track and the one of the select
    EXPECT_EQ(selects, 1);
    QTest::mouseMove(wheel, {46, 23});
    QTest::mouseRelease(wheel, Qt::LeftButton, {}, {46, 23});
    EXPECT_EQ(wheel->Position(), 20);
    EXPECT_EQ(selects, 1);
}

// With no drag there is no earlier value to go back to, so the key must neither move the knob nor
// emit a select.
TEST_F(WheelTest, EscapeWithoutDragDoesNothing) {
    wheel->SetPosition(20);
    QTest::keyClick(wheel, Qt::Key_Escape);
    EXPECT_EQ(wheel->Position(), 20);
    EXPECT_EQ(selects, 0);
}

// The knob already has the focus here, so the press is not used up by focusing; it is the button
// itself that is ignored.
TEST_F(WheelTest, RightButtonDoesNotTurnTheKnob) {
    QTest::mousePress(wheel, Qt::RightButton, {}, {23, 23});
    QTest::mouseMove(wheel, {23, 0});
    QTest::mouseRelease(wheel, Qt::RightButton, {}, {23, 0});
    EXPECT_EQ(wheel->Position(), 0);
    EXPECT_EQ(tracks, 0);
}

// ---- keys and wheel ----

struct KeyCase {
    const char* name;
    // Holds a Qt::Key as a plain int; the test casts it back for keyClick.
    int key;
    int start;
    int step;
    int expected;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class WheelKeys : public WheelTest, public ::testing::WithParamInterface<KeyCase> {};

// A key press is a complete choice: one track and one select, carrying the final value. This holds
// at the limits too, where Up at 100 changes nothing but still selects.
TEST_P(WheelKeys, EachKeyStepsAndSelects) {
    const KeyCase& c = GetParam();
    wheel->SetPositionStep(c.step);
    wheel->SetPosition(c.start);
    QTest::keyClick(wheel, static_cast<Qt::Key>(c.key));
    EXPECT_EQ(wheel->Position(), c.expected);
    EXPECT_EQ(selected, std::vector<int>{c.expected});
    // The count includes the setters above, so it also shows that setting step and position from
    // code emits no OnTrack.
    EXPECT_EQ(tracks, 1);
}

// From 50 at step 5 the arrows move by 5 and the page keys by 10, while Home and End go straight
// to the limits.
INSTANTIATE_TEST_SUITE_P(Keys, WheelKeys,
                         ::testing::Values(KeyCase{"PageUp", Qt::Key_PageUp, 50, 5, 60},
                                           KeyCase{"PageDown", Qt::Key_PageDown, 50, 5, 40},
                                           KeyCase{"End", Qt::Key_End, 50, 5, 100},
                                           KeyCase{"Home", Qt::Key_Home, 50, 5, 0},
                                           KeyCase{"Left", Qt::Key_Left, 50, 5, 45},
                                           KeyCase{"Down", Qt::Key_Down, 50, 5, 45},
                                           KeyCase{"Up", Qt::Key_Up, 50, 5, 55},
                                           KeyCase{"Right", Qt::Key_Right, 50, 5, 55},
                                           KeyCase{"UpStopsAtMax", Qt::Key_Up, 100, 1, 100},
                                           KeyCase{"PageDownStopsAtMin", Qt::Key_PageDown, 1, 1,
                                                   0}),
                         [](const auto& info) { return std::string(info.param.name); });

// One notch of 120 moves by the step of 1. The first half notch is kept rather than dropped or
// rounded up, so the position changes when the second arrives.
TEST_F(WheelTest, WheelNotchesStepLikeArrowKeys) {
    wheel->SetPosition(50);
    turnWheel(120);
    EXPECT_EQ(wheel->Position(), 51);
    // Half notches from a fine wheel add up to one step.
    turnWheel(-60);
    EXPECT_EQ(wheel->Position(), 51);
    turnWheel(-60);
    EXPECT_EQ(wheel->Position(), 50);
    // Three wheel events but two selects: the half notch that moved nothing reports nothing.
    EXPECT_EQ(selects, 2);
}

// ---- setters ----

struct SnapCase {
    // Snapping goes to the nearest multiple of step counted from 0, not from min: in 1..11 at step
    // 5, 3 becomes 5 and not 1 or 6. A value of 2 rounds to 0, which is below the range, and so
    // ends at 1.
    int min, max, step, value, expected;
};

void PrintTo(const SnapCase& c, std::ostream* os) {
    *os << c.min << ".." << c.max << " step " << c.step << " value " << c.value;
}

// Needs no window, focus or event counters, so it uses a bare knob instead of the WheelTest
// fixture.
class WheelSnap : public ::testing::TestWithParam<SnapCase> {};

TEST_P(WheelSnap, PositionIsLimitedAndSnappedInsideTheRange) {
    const SnapCase& c = GetParam();
    TWheel wheel;
    wheel.SetPositionMax(c.max);
    wheel.SetPositionMin(c.min);
    wheel.SetPositionStep(c.step);
    // Stops the case if the step was ignored; the expected values below assume it took effect.
    ASSERT_EQ(wheel.PositionStep(), c.step);
    wheel.SetPosition(c.value);
    EXPECT_EQ(wheel.Position(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, WheelSnap,
    ::testing::Values(SnapCase{0, 100, 5, 7, 5}, SnapCase{0, 100, 5, 8, 10},
                      SnapCase{0, 100, 4, 2, 4},     // a half goes up
                      SnapCase{-100, 100, 4, -2, 0}, // also below zero
                      SnapCase{-100, 100, 5, -7, -5}, SnapCase{-100, 100, 5, -8, -10},
                      SnapCase{0, 100, 5, 100, 100}, SnapCase{0, 100, 5, 0, 0},
                      SnapCase{0, 100, 5, 140, 100}, SnapCase{0, 100, 5, -3, 0},
                      SnapCase{0, 100, 50, 99, 100},
                      // The nearest multiple of 5 lies outside 1..11: limited again.
                      SnapCase{1, 11, 5, 2, 1}, SnapCase{1, 11, 5, 3, 5},
                      SnapCase{1, 11, 5, 10, 10}));

// Against the default range of 100, 3 leaves a remainder, 0 and -5 are not positive, and 101 and
// 200 are wider than the range. A step equal to the whole range is allowed.
TEST(WheelSetters, StepMustDivideTheRangeOtherwiseItIsIgnored) {
    TWheel wheel;
    for (int refused : {3, 0, -5, 101, 200}) {
        wheel.SetPositionStep(refused);
        EXPECT_EQ(wheel.PositionStep(), 1) << refused;
    }
    wheel.SetPositionStep(25);
    EXPECT_EQ(wheel.PositionStep(), 25);
    wheel.SetPositionStep(100);
    EXPECT_EQ(wheel.PositionStep(), 100);
}

// A refused value changes neither end of the range. The width is what counts for -32700: 100 +
// 32700 = 32800 is too wide, while 100 + 32667 = 32767 just fits.
TEST(WheelSetters, RangeRefusalsLeaveTheRangeAsItWas) {
    TWheel wheel;
    wheel.SetPositionMax(0);      // not above Min
    wheel.SetPositionMax(-5);     // below Min
    wheel.SetPositionMin(100);    // not below Max
    wheel.SetPositionMin(-32700); // range above 32767
    wheel.SetPositionMax(40000);  // not a 16-bit value
    EXPECT_EQ(wheel.PositionMin(), 0);
    EXPECT_EQ(wheel.PositionMax(), 100);
    wheel.SetPositionMin(-32667); // exactly 32767
    EXPECT_EQ(wheel.PositionMin(), -32667);
}

// Unlike a step set directly, a step that has become too large is cut down to the new width: 50
// becomes 20 for 0..20, then 10 for 10..20.
TEST(WheelSetters, ShrinkingTheRangeLimitsPositionAndStep) {
    TWheel wheel;
    wheel.SetPositionStep(50);
    wheel.SetPosition(100);
    wheel.SetPositionMax(20);
    EXPECT_EQ(wheel.Position(), 20);
    EXPECT_EQ(wheel.PositionStep(), 20);
    wheel.SetPositionMin(10);
    EXPECT_EQ(wheel.PositionStep(), 10);
}

// With Balance on, either setter moves both ends: Max 64 gives -64..64 and Min -50 gives -50..50.
// The position is kept while it fits and limited when it does not, as when 100 becomes 64.
TEST(WheelSetters, BalanceMakesASymmetricRange) {
    TWheel wheel;
    wheel.SetPositionMax(127);
    wheel.SetPosition(100);
    wheel.SetBalance(true);
    EXPECT_EQ(wheel.PositionMin(), -127);
    EXPECT_EQ(wheel.PositionMax(), 127);
    EXPECT_EQ(wheel.Position(), 100);

    wheel.SetPositionMax(0); // ignored with Balance
    EXPECT_EQ(wheel.PositionMax(), 127);
    wheel.SetPositionMax(64);
    EXPECT_EQ(wheel.PositionMin(), -64);
    EXPECT_EQ(wheel.PositionMax(), 64);
    EXPECT_EQ(wheel.Position(), 64);
    wheel.SetPositionMin(-50);
    EXPECT_EQ(wheel.PositionMin(), -50);
    EXPECT_EQ(wheel.PositionMax(), 50);
    // A balanced range of twice 20000 would be wider than 32767.
    wheel.SetPositionMax(20000);
    EXPECT_EQ(wheel.PositionMax(), 50);
}

// Mirroring 30000 would give a width of 60000. The largest balanced range is -16383..16383, 32766
// wide; one more on each side would make 32768 and pass the limit of 32767.
TEST(WheelSetters, BalanceIsLimitedTo16383) {
    TWheel wheel;
    wheel.SetPositionMax(30000);
    wheel.SetPosition(20000);
    wheel.SetBalance(true);
    EXPECT_EQ(wheel.PositionMin(), -16383);
    EXPECT_EQ(wheel.PositionMax(), 16383);
    EXPECT_EQ(wheel.Position(), 16383);
}

// Values just outside each limit are ignored, not clamped: 361 degrees leaves 320, and 1 tick
// leaves 10. The accepted 360 and 2 mark the inclusive ends.
TEST(WheelSetters, ScaleSettersRefuseOutOfRangeValues) {
    TWheel wheel;
    wheel.SetScaleDegrees(0);
    wheel.SetScaleDegrees(361);
    EXPECT_EQ(wheel.ScaleDegrees(), 320);
    wheel.SetScaleDegrees(360);
    EXPECT_EQ(wheel.ScaleDegrees(), 360);
    wheel.SetScaleTicks(1);
    EXPECT_EQ(wheel.ScaleTicks(), 10);
    wheel.SetScaleTicks(2);
    EXPECT_EQ(wheel.ScaleTicks(), 2);
    wheel.SetScaleLength(0);
    wheel.SetScaleWidth(0);
    EXPECT_EQ(wheel.ScaleLength(), 5);
    EXPECT_EQ(wheel.ScaleWidth(), 1);
    wheel.SetWheelStyle(3);
    wheel.SetWheelFrame(4);
    wheel.SetFocusAction(4);
    EXPECT_EQ(wheel.WheelStyle(), 0);
    EXPECT_EQ(wheel.WheelFrame(), 2);
    EXPECT_EQ(wheel.FocusAction(), 1);
}

// On the 47 x 47 knob the face size is 45: the pointer distance may take 45 - round(5 + 1.5),
// ScaleLength 45 - 1 - round(1.5), the scale width min(47, 47) / 2 - 5 - 2 - 1.
TEST(WheelSetters, LengthsAreLimitedByTheFace) {
    TWheel wheel;
    wheel.SetPointerDistance(200);
    // round(6.5) is 7, and 45 - 7 = 38. Too large a length is cut to the limit, whereas one below
    // the minimum is ignored.
    EXPECT_EQ(wheel.PointerDistance(), 38);
    // The limits depend on one another, so each setting goes back to a small value before the next
    // limit is probed.
    wheel.SetPointerDistance(1);
    wheel.SetScaleLength(200);
    EXPECT_EQ(wheel.ScaleLength(), 42);
    wheel.SetScaleLength(5);
    wheel.SetScaleWidth(200);
    EXPECT_EQ(wheel.ScaleWidth(), 15);
    // The scale width is still 15 from the step before, and the limit without a scale is worked
    // out from it: round(7.5) is 8, leaving 37.
    wheel.SetScale(false);
    wheel.SetPointerDistance(200);
    EXPECT_EQ(wheel.PointerDistance(), 45 - 8); // round(0.5 x 15)
}

struct BoundsCase {
    bool square;
    int width, height;
    // Even sizes grow to the next odd one, which gives the knob a single centre pixel. In the
    // square cases that change both sides the smaller one counts: 50 x 40 gives 41 and 50 x 60
    // gives 51. For 60 x 47 the height is still the default, so the new width decides and gives
    // 61.
    int expectedWidth, expectedHeight;
};

void PrintTo(const BoundsCase& c, std::ostream* os) {
    *os << (c.square ? "square " : "free ") << c.width << " x " << c.height;
}

class WheelBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(WheelBounds, SetBoundsKeepsSquareAndOdd) {
    const BoundsCase& c = GetParam();
    TWheel wheel;
    wheel.SetForceSquare(c.square);
    wheel.SetBounds(3, 4, c.width, c.height);
    EXPECT_EQ(wheel.size(), QSize(c.expectedWidth, c.expectedHeight));
    // Adjusting the size must not shift the knob: the top left corner stays where the caller put
    // it.
    EXPECT_EQ(wheel.pos(), QPoint(3, 4));
}

TEST_P(WheelBounds, ResizeOfAShownKnobFollowsTheSameRules) {
    const BoundsCase& c = GetParam();
    QWidget window;
    window.resize(200, 200);
    auto* wheel = new TWheel(&window);
    wheel->SetForceSquare(c.square);
    // Shown before the resize, because Qt delivers a resize event at once to a visible widget but
    // puts it off for a hidden one.
    window.show();
    wheel->resize(c.width, c.height);
    EXPECT_EQ(wheel->size(), QSize(c.expectedWidth, c.expectedHeight));
}

INSTANTIATE_TEST_SUITE_P(Sizes, WheelBounds,
                         ::testing::Values(BoundsCase{true, 50, 40, 41, 41},
                                           BoundsCase{true, 50, 60, 51, 51},
                                           BoundsCase{true, 60, 47, 61, 61},
                                           BoundsCase{true, 30, 30, 31, 31},
                                           BoundsCase{false, 50, 40, 51, 41}));

TEST(WheelSetters, ForceSquareSquaresTheCurrentBounds) {
    TWheel wheel;
    // Squaring is switched off first, or the uneven 61 x 41 could not be set up.
    wheel.SetForceSquare(false);
    wheel.SetBounds(0, 0, 61, 41);
    ASSERT_EQ(wheel.size(), QSize(61, 41));
    wheel.SetForceSquare(true);
    // Neither side is changing here, and the result follows the width of 61, not the smaller
    // height.
    EXPECT_EQ(wheel.size(), QSize(61, 61));
}

// ---- painting follows the value ----

struct PointerCase {
    int position;
    // A pixel about 10 from the centre along the expected angle. Position 50 points straight up,
    // to (23, 13); 0 lies 20 degrees left of straight down, near (20, 32), and 100 is its mirror
    // image at (26, 32).
    QPoint onPointer;
    QPoint offPointer;
};

void PrintTo(const PointerCase& c, std::ostream* os) {
    *os << "position " << c.position;
}

class WheelPointer : public ::testing::TestWithParam<PointerCase> {};

// The pointer is the only dark line inside the face; ticks lie outside it.
TEST_P(WheelPointer, PointerIsDrawnAtTheValuesAngle) {
    const PointerCase& c = GetParam();
    QWidget window;
    auto* wheel = new TWheel(&window);
    wheel->SetPosition(c.position);
    const QImage image = renderAt(*wheel, 1.0);
    // The two thresholds leave a band from 110 to 150 that satisfies neither check, so a
    // half-blended pixel counts as neither pointer nor face.
    EXPECT_LT(greyAt(image, c.onPointer.x(), c.onPointer.y()), 110);
    EXPECT_GT(greyAt(image, c.offPointer.x(), c.offPointer.y()), 150);
}

INSTANTIATE_TEST_SUITE_P(Angles, WheelPointer,
                         ::testing::Values(PointerCase{50, {23, 13}, {33, 33}},
                                           PointerCase{0, {20, 32}, {23, 13}},
                                           PointerCase{100, {26, 32}, {20, 32}}));

// Three ticks leave the top pixel light, so the dark one seen afterwards comes from Balance.
TEST(WheelPainting, BalanceAddsATickAtTheTop) {
    QWidget window;
    auto* wheel = new TWheel(&window);
    wheel->SetScaleTicks(3);
    EXPECT_GT(greyAt(renderAt(*wheel, 1.0), 23, 2), 150);
    wheel->SetBalance(true);
    EXPECT_LT(greyAt(renderAt(*wheel, 1.0), 23, 2), 110);
}

// Uses the fixture because the knob must really hold the focus for either display to appear.
TEST_F(WheelTest, FocusActionsShowFocusAsAsked) {
    wheel->SetFocusColor(QColor(0, 0, 160));
    wheel->SetFocusAction(2);
    QImage image = renderAt(*wheel, 1.0);
    // The focus colour has no red, so a low red value at (30, 30) means the face was filled with
    // it. The pointer, at position 0, points to the lower left and stays clear of that pixel.
    EXPECT_LT(qRed(image.pixel(30, 30)), 60) << "face in the focus colour";
    EXPECT_GT(greyAt(image, 0, 20), 150) << "no focus rectangle";
    wheel->SetFocusAction(1);
    image = renderAt(*wheel, 1.0);
    EXPECT_GT(qRed(image.pixel(30, 30)), 150);
    // A dotted line has gaps, so a single pixel proves little. The whole left column is counted
    // instead, and more than 10 dark pixels of 47 are asked for.
    int darkOnEdge = 0;
    for (int y = 0; y < 47; ++y) {
        darkOnEdge += greyAt(image, 0, y) < 100 ? 1 : 0;
    }
    EXPECT_GT(darkOnEdge, 10) << "dotted focus rectangle on the left edge";
}

} // namespace

namespace {

// Around its face a transparent knob shows its parent's background; opaque, it fills its own.
TEST(WheelPainting, TransparentKnobShowsTheParentAroundItsFace) {
    QWidget panel;
    panel.resize(60, 60);
    QPalette panelColours = panel.palette();
    panelColours.setColor(QPalette::Window, QColor(200, 30, 30));
    panel.setPalette(panelColours);
    panel.setAutoFillBackground(true);
    auto* wheel = new TWheel(&panel);
    wheel->move(5, 5);
    // A child inherits its parent's palette, so without a green of its own the opaque knob would
    // look the same as the transparent one.
    QPalette own = wheel->palette();
    own.setColor(QPalette::Window, QColor(30, 200, 30));
    wheel->setPalette(own);
    int changes = 0;
    QObject::connect(wheel, &TTransparent::TransparentChanged, [&changes] { ++changes; });

    // Renders the panel together with its child afresh on each call. Pixel (6, 6) is (1, 1) inside
    // the knob at (5, 5), a corner the round face does not cover.
    auto cornerOf = [&] {
        QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
        panel.render(&image);
        return QColor(image.pixel(6, 6));
    };
    EXPECT_TRUE(wheel->Transparent());
    EXPECT_EQ(cornerOf(), QColor(200, 30, 30));
    wheel->SetTransparent(false);
    EXPECT_EQ(cornerOf(), QColor(30, 200, 30));
    // Setting the value it already has must not emit TransparentChanged again, so the count stays
    // at 1.
    wheel->SetTransparent(false);
    EXPECT_EQ(changes, 1);
    wheel->SetTransparent(true);
    EXPECT_EQ(cornerOf(), QColor(200, 30, 30));
    EXPECT_EQ(changes, 2);
}

} // namespace
