// Writes pictures of the controls in their typical states into <build>/pictures/controls, at 1x
// and 2x device-pixel ratio, for people to look at.

#include "ControlsTestSupport.h"
#include "controls/TKeyboard.h"
#include "controls/TMidiKeyb.h"
#include "controls/TWheel.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A named setup for one picture; the name goes into file names and failure messages.
struct KnobState {
    const char* name;
    std::function<void(TWheel&)> set;
};

// Built once and kept in a fixed order, because Knobs uses a picture's index to look up the
// state's name. Related states share a position (70 for focus, 40 for style, 60 for frame), so
// their pictures can differ only through the setting being shown. A new state must look different
// from each of the others.
const std::vector<KnobState>& knobStates() {
    static const std::vector<KnobState> states{
        {"min", [](TWheel& w) { w.SetPosition(0); }},
        {"mid", [](TWheel& w) { w.SetPosition(50); }},
        {"max", [](TWheel& w) { w.SetPosition(100); }},
        {"disabled",
         [](TWheel& w) {
             w.SetPosition(30);
             w.setEnabled(false);
         }},
        {"focused",
         [](TWheel& w) {
             w.SetPosition(70);
             // Takes effect because Knobs has already made the window active and given the focus
             // to another widget.
             w.setFocus();
         }},
        {"focus_colour",
         [](TWheel& w) {
             w.SetPosition(70);
             w.SetFocusAction(3);
             w.setFocus();
         }},
        {"balance",
         [](TWheel& w) {
             w.SetPositionMax(64);
             w.SetBalance(true);
             w.SetScaleTicks(8);
             w.SetPosition(-20);
         }},
        {"sunken",
         [](TWheel& w) {
             w.SetPosition(40);
             w.SetWheelStyle(1);
         }},
        {"flat",
         [](TWheel& w) {
             w.SetPosition(40);
             w.SetWheelStyle(2);
         }},
        {"frame0",
         [](TWheel& w) {
             w.SetPosition(60);
             w.SetWheelFrame(0);
         }},
        {"frame1",
         [](TWheel& w) {
             w.SetPosition(60);
             w.SetWheelFrame(1);
         }},
        {"frame3",
         [](TWheel& w) {
             w.SetPosition(60);
             w.SetWheelFrame(3);
         }},
        {"coloured",
         [](TWheel& w) {
             w.SetPosition(85);
             w.SetWheelColor(QColor(70, 90, 130));
             w.SetScaleColor(QColor(20, 20, 20));
             w.SetScaleWidth(2);
         }},
    };
    return states;
}

// Share of the picture's pixels that differ from its corner (the background it was painted
// over): a control that painted nothing has none.
double paintedShare(const QImage& image) {
    // A null image has no corner pixel to read and would make the division below 0 / 0.
    if (image.isNull())
        return 0;
    // If a control paints its own corner, the share is measured against that colour instead.
    const QRgb background = image.pixel(0, 0);
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            painted += image.pixel(x, y) != background;
    return double(painted) / (image.width() * image.height());
}

// Places the pictures side by side on the window colour.
QImage sheet(const std::vector<QImage>& images, qreal ratio, const QColor& background) {
    int width = 0;
    int height = 0;
    for (const QImage& image : images) {
        width += image.width() + static_cast<int>(8 * ratio);
        height = std::max(height, image.height());
    }
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    result.fill(background);
    QPainter painter(&result);
    int x = 0;
    for (const QImage& image : images) {
        QImage plain = image;
        // The sheet has ratio 1, so a picture still marked with ratio 2 would be drawn at half its
        // pixel size. The change is made on a copy; the originals keep their ratio.
        plain.setDevicePixelRatio(1.0);
        painter.drawImage(x, 0, plain);
        x += image.width() + static_cast<int>(8 * ratio);
    }
    return result;
}

class Pictures : public ::testing::TestWithParam<qreal> {
protected:
    // Keeps the files of the two ratios apart, so that the second run does not overwrite the
    // first.
    QString suffix() const { return GetParam() > 1.5 ? QStringLiteral("@2x") : QString(); }
};

TEST_P(Pictures, Knobs) {
    const qreal ratio = GetParam();
    std::vector<QImage> images;
    for (int size : {47, 81}) {
        for (const KnobState& state : knobStates()) {
            // A fresh window for each state, so that no setting carries over into the next
            // picture.
            QWidget window;
            window.resize(size + 20, size + 40);
            // Holds the focus so that the wheel starts without it. It sits below the wheel: for
            // size 47 the wheel ends at y 57 and this widget starts at y 67.
            auto* elsewhere = new QWidget(&window);
            elsewhere->setGeometry(0, size + 20, 10, 10);
            elsewhere->setFocusPolicy(Qt::StrongFocus);
            auto* wheel = new TWheel(&window);
            wheel->SetBounds(10, 10, size, size);
            ASSERT_TRUE(showActive(window));
            // Must come after activation and before state.set, which may move the focus to the
            // wheel.
            elsewhere->setFocus();
            state.set(*wheel);
            const QImage image = renderAt(*wheel, ratio);
            ASSERT_EQ(image.size(), QSize(size, size) * ratio);
            EXPECT_GT(paintedShare(image), 0.05) << state.name << " at " << size << " is blank";
            // Compares with each earlier picture of the same size, so two states that look alike
            // are reported by name.
            for (std::size_t other = 0; other < images.size(); ++other)
                EXPECT_NE(image, images[other])
                    << state.name << " looks like " << knobStates()[other].name;
            // Single files are written for the small size only; the larger one appears just in its
            // sheet.
            if (size == 47) {
                savePicture(image, QStringLiteral("knob_%1%2").arg(state.name, suffix()));
            }
            images.push_back(image);
        }
        savePicture(sheet(images, ratio, QWidget().palette().color(QPalette::Window)),
                    QStringLiteral("knobs_%1%2").arg(size).arg(suffix()));
        // Pictures of the next size must start at index 0 again, or knobStates()[other] would run
        // past its end.
        images.clear();
    }
}

TEST_P(Pictures, KnobsDifferByValue) {
    QWidget window;
    auto* wheel = new TWheel(&window);
    wheel->SetPosition(0);
    // QWidget::render also paints a widget that was never shown, so this test needs no active
    // window.
    const QImage atMin = renderAt(*wheel, GetParam());
    wheel->SetPosition(100);
    EXPECT_NE(atMin, renderAt(*wheel, GetParam()));
}

TEST_P(Pictures, Keyboards) {
    const qreal ratio = GetParam();
    QWidget window;
    window.resize(560, 120);
    auto* keyboard = new TKeyboard(&window);
    keyboard->SetBounds(0, 0, 525, 90);
    keyboard->SetBaseNote(36);
    ASSERT_TRUE(showActive(window));
    // Reference for the later comparison, taken before any note is played.
    const QImage idle = renderAt(*keyboard, ratio);
    EXPECT_EQ(idle.size(), QSize(525, 90) * ratio);
    EXPECT_GT(paintedShare(idle), 0.3);
    savePicture(idle, QStringLiteral("keyboard_idle%1").arg(suffix()));

    // A held chord from the mouse, a hold note and notes received from outside.
    keyboard->SetChord(TChord::chMajor);
    QTest::mousePress(keyboard, Qt::LeftButton, {}, {5, 80});
    // Set back before the right-button press, so the hold note is struck without a chord.
    keyboard->SetChord(TChord::chNone);
    QTest::mousePress(keyboard, Qt::RightButton, {}, {250, 20});
    QTest::mouseRelease(keyboard, Qt::RightButton, {}, {250, 20});
    QTest::mousePress(keyboard, Qt::LeftButton, {}, {5, 80});
    // 49, 54 and 58 are black keys and 72, 76 and 79 white ones, so the marks are drawn on both
    // kinds.
    for (int note : {49, 54, 58, 72, 76, 79}) {
        keyboard->MarkIncoming(note, 100);
    }
    const QImage playing = renderAt(*keyboard, ratio);
    savePicture(playing, QStringLiteral("keyboard_playing%1").arg(suffix()));
    QTest::mouseRelease(keyboard, Qt::LeftButton, {}, {5, 80});

    // Held and received notes are drawn: the picture differs from the idle one.
    EXPECT_EQ(playing.size(), idle.size());
    EXPECT_NE(playing, idle);
    // Compared with the playing picture, not the idle one: the received notes have not been
    // cleared and may still show.
    const QImage released = renderAt(*keyboard, ratio);
    EXPECT_NE(released, playing) << "the released chord is still drawn";

    // The same keyboard is reused from here on, so earlier settings and marks carry over unless
    // they are replaced.
    keyboard->SetKeyWidth(10);
    keyboard->SetBounds(0, 0, 525, 60);
    keyboard->SetShadowWidth(2);
    const QImage small = renderAt(*keyboard, ratio);
    EXPECT_EQ(small.size(), QSize(525, 60) * ratio);
    EXPECT_GT(paintedShare(small), 0.3);
    savePicture(small, QStringLiteral("keyboard_small%1").arg(suffix()));
    keyboard->SetKeyWidth(25);
    keyboard->SetBounds(0, 0, 525, 110);
    // Note 53 is an F, so this picture starts in the middle of an octave, unlike those based on
    // 36.
    keyboard->SetBaseNote(53);
    const QImage big = renderAt(*keyboard, ratio);
    EXPECT_EQ(big.size(), QSize(525, 110) * ratio);
    EXPECT_GT(paintedShare(big), 0.3);
    savePicture(big, QStringLiteral("keyboard_big%1").arg(suffix()));
}

TEST_P(Pictures, MouseKeyboardWindow) {
    TMidiKeyb window;
    ASSERT_TRUE(showActive(window));
    const QImage before = renderAt(window, GetParam());
    QTest::mousePress(&window.Keyboard1(), Qt::RightButton, {}, {200, 80});
    QTest::mouseMove(&window.Keyboard1(), {230, 60});
    window.Keyboard1().MarkIncoming(64, 90);
    // Rendered before the mouse release, while the button is still down and the note is being
    // played.
    const QImage image = renderAt(window, GetParam());
    QTest::mouseRelease(&window.Keyboard1(), Qt::RightButton, {}, {230, 60});
    savePicture(image, QStringLiteral("mouse_keyboard%1").arg(suffix()));
    EXPECT_EQ(image.size(), window.size() * GetParam());
    EXPECT_GT(paintedShare(image), 0.3);
    EXPECT_NE(image, before) << "the played and received notes are drawn";
}

// GoogleTest accepts only letters, digits and underscores in these names, so the ratio 1.0 cannot
// be used as it stands.
INSTANTIATE_TEST_SUITE_P(Ratios, Pictures, ::testing::Values(1.0, 2.0),
                         [](const auto& info) { return info.param > 1.5 ? "x2" : "x1"; });

} // namespace
