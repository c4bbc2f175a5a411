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

struct KnobState {
    const char* name;
    std::function<void(TWheel&)> set;
};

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
        plain.setDevicePixelRatio(1.0);
        painter.drawImage(x, 0, plain);
        x += image.width() + static_cast<int>(8 * ratio);
    }
    return result;
}

class Pictures : public ::testing::TestWithParam<qreal> {
protected:
    QString suffix() const { return GetParam() > 1.5 ? QStringLiteral("@2x") : QString(); }
};

TEST_P(Pictures, Knobs) {
    const qreal ratio = GetParam();
    std::vector<QImage> images;
    for (int size : {47, 81}) {
        for (const KnobState& state : knobStates()) {
            QWidget window;
            window.resize(size + 20, size + 40);
            auto* elsewhere = new QWidget(&window);
            elsewhere->setGeometry(0, size + 20, 10, 10);
            elsewhere->setFocusPolicy(Qt::StrongFocus);
            auto* wheel = new TWheel(&window);
            wheel->SetBounds(10, 10, size, size);
            ASSERT_TRUE(showActive(window));
            elsewhere->setFocus();
            state.set(*wheel);
            const QImage image = renderAt(*wheel, ratio);
            ASSERT_EQ(image.size(), QSize(size, size) * ratio);
            if (size == 47) {
                savePicture(image, QStringLiteral("knob_%1%2").arg(state.name, suffix()));
            }
            images.push_back(image);
        }
        savePicture(sheet(images, ratio, QWidget().palette().color(QPalette::Window)),
                    QStringLiteral("knobs_%1%2").arg(size).arg(suffix()));
        images.clear();
    }
}

TEST_P(Pictures, KnobsDifferByValue) {
    QWidget window;
    auto* wheel = new TWheel(&window);
    wheel->SetPosition(0);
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
    savePicture(renderAt(*keyboard, ratio), QStringLiteral("keyboard_idle%1").arg(suffix()));

    // A held chord from the mouse, a hold note and notes received from outside.
    keyboard->SetChord(TChord::chMajor);
    QTest::mousePress(keyboard, Qt::LeftButton, {}, {5, 80});
    keyboard->SetChord(TChord::chNone);
    QTest::mousePress(keyboard, Qt::RightButton, {}, {250, 20});
    QTest::mouseRelease(keyboard, Qt::RightButton, {}, {250, 20});
    QTest::mousePress(keyboard, Qt::LeftButton, {}, {5, 80});
    for (int note : {49, 54, 58, 72, 76, 79}) {
        keyboard->MarkIncoming(note, 100);
    }
    const QImage playing = renderAt(*keyboard, ratio);
    savePicture(playing, QStringLiteral("keyboard_playing%1").arg(suffix()));
    QTest::mouseRelease(keyboard, Qt::LeftButton, {}, {5, 80});

    keyboard->SetKeyWidth(10);
    keyboard->SetBounds(0, 0, 525, 60);
    keyboard->SetShadowWidth(2);
    savePicture(renderAt(*keyboard, ratio), QStringLiteral("keyboard_small%1").arg(suffix()));
    keyboard->SetKeyWidth(25);
    keyboard->SetBounds(0, 0, 525, 110);
    keyboard->SetBaseNote(53);
    savePicture(renderAt(*keyboard, ratio), QStringLiteral("keyboard_big%1").arg(suffix()));
    EXPECT_FALSE(playing.isNull());
}

TEST_P(Pictures, MouseKeyboardWindow) {
    TMidiKeyb window;
    ASSERT_TRUE(showActive(window));
    QTest::mousePress(&window.Keyboard1(), Qt::RightButton, {}, {200, 80});
    QTest::mouseMove(&window.Keyboard1(), {230, 60});
    window.Keyboard1().MarkIncoming(64, 90);
    const QImage image = renderAt(window, GetParam());
    QTest::mouseRelease(&window.Keyboard1(), Qt::RightButton, {}, {230, 60});
    savePicture(image, QStringLiteral("mouse_keyboard%1").arg(suffix()));
    EXPECT_EQ(image.size(), window.size() * GetParam());
}

INSTANTIATE_TEST_SUITE_P(Ratios, Pictures, ::testing::Values(1.0, 2.0),
                         [](const auto& info) { return info.param > 1.5 ? "x2" : "x1"; });

} // namespace
