// How fast the controls answer the mouse and paint: the knob dragged around its circle, the
// keyboard swept with the left button and bent in hold mode, and whole frames painted at 1x and
// 2x device-pixel ratio. Runs on the offscreen platform unless another one is chosen.

#include "controls/TKeyboard.h"
#include "controls/TMidiKeyb.h"
#include "controls/TWheel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

// Builds the event on the stack and delivers it at once: sendEvent returns only after the widget
// has handled it, so nothing is queued. `button` is the one whose state changes and `buttons` the
// set held after the event: a left press passes Left and Left, a move NoButton and Left, a release
// Left and NoButton.
void sendMouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

// A knob takes the focus with its first click and only then drags: the window must be active.
void showActive(QWidget& window) {
    // Activation arrives as an event, so the queue has to be run while waiting. After two seconds
    // the wait ends without a word and the caller goes on with whatever state the window has.
    window.show();
    window.activateWindow();
    QElapsedTimer timer;
    timer.start();
    while (!window.isActiveWindow() && timer.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Points around the knob's centre, one per degree.
std::vector<QPointF> circle(QPointF centre, double radius) {
    // With y growing downwards, the points run clockwise on the screen: for centre (23, 23) and
    // radius 20, degree 0 is (43, 23) on the right and degree 90 is (23, 43) at the bottom.
    std::vector<QPointF> points;
    for (int degree = 0; degree < 360; ++degree) {
        const double rad = degree * std::numbers::pi / 180.0;
        points.emplace_back(centre.x() + radius * std::cos(rad),
                            centre.y() + radius * std::sin(rad));
    }
    return points;
}

// Mouse moves of a drag around the knob; with repaint, every move is also painted.
void knobDrag(benchmark::State& state, bool repaint) {
    QWidget window;
    window.resize(80, 80);
    auto* wheel = new TWheel(&window);
    wheel->move(10, 10);
    showActive(window);
    // The focus is given before the press, so that the press starts the drag and is not spent on
    // taking the focus.
    wheel->setFocus();
    long tracks = 0;
    QObject::connect(wheel, &TWheel::OnTrack, [&tracks] { ++tracks; });
    // These are the wheel's own coordinates, which sendMouse maps to global ones; the window's
    // 10-pixel offset must not be added here.
    const auto points = circle({23, 23}, 20);
    sendMouse(*wheel, QEvent::MouseButtonPress, {23, 0}, Qt::LeftButton, Qt::LeftButton);
    std::size_t i = 0;
    for (auto _ : state) {
        sendMouse(*wheel, QEvent::MouseMove, points[i], Qt::NoButton, Qt::LeftButton);
        if (repaint) {
            // A repaint asked for with update() waits in the event queue. Running the queue here
            // puts its cost inside the timed move; without it the loop times the mouse handling
            // alone.
            QCoreApplication::processEvents();
        }
        // After point 359 comes point 0, one degree further on, so the drag circles without a jump
        // however many iterations are run.
        i = (i + 1) % points.size();
    }
    sendMouse(*wheel, QEvent::MouseButtonRelease, {23, 0}, Qt::LeftButton, Qt::NoButton);
    state.SetItemsProcessed(state.iterations());
    // The signal is connected before the press and read after the release, so tracks caused by
    // either are counted too; over many iterations their share vanishes.
    state.counters["tracks/move"] =
        benchmark::Counter(static_cast<double>(tracks) / static_cast<double>(state.iterations()));
    state.SetLabel("mouse moves");
}

void BM_KnobDrag(benchmark::State& state) {
    knobDrag(state, false);
}
void BM_KnobDragPainted(benchmark::State& state) {
    knobDrag(state, true);
}

// Left-button glissando across the whole keyboard and back: a chord change every 5 pixels.
void keyboardSweep(benchmark::State& state, bool repaint) {
    QWidget window;
    window.resize(540, 110);
    auto* keyboard = new TKeyboard(&window);
    keyboard->SetBounds(0, 0, 525, 96);
    keyboard->SetBaseNote(36);
    keyboard->SetChord(TChord::chMajor7);
    window.show();
    long messages = 0;
    QObject::connect(keyboard, &TKeyboard::OnNote,
                     [&messages](std::uint8_t, std::uint8_t, std::uint8_t) { ++messages; });
    sendMouse(*keyboard, QEvent::MouseButtonPress, {0, 80}, Qt::LeftButton, Qt::LeftButton);
    int x = 0;
    int direction = 1;
    for (auto _ : state) {
        // x bounces between 0 and 524, the first and last pixel columns of the 525-pixel keyboard.
        // A full trip there and back takes 1048 moves, and the direction turns on the end pixel
        // itself, so x never leaves the range.
        x += direction;
        if (x == 524 || x == 0) {
            direction = -direction;
        }
        // y follows x from 20 to 59 and starts again every 40 pixels, so the height of the pointer
        // varies during the sweep as well.
        sendMouse(*keyboard, QEvent::MouseMove, QPointF(x, (x % 40) + 20), Qt::NoButton,
                  Qt::LeftButton);
        if (repaint) {
            QCoreApplication::processEvents();
        }
    }
    // The iteration count is chosen by the library, so the release uses whatever x the last move
    // reached.
    sendMouse(*keyboard, QEvent::MouseButtonRelease, QPointF(x, 80), Qt::LeftButton, Qt::NoButton);
    state.SetItemsProcessed(state.iterations());
    state.counters["messages/move"] =
        benchmark::Counter(static_cast<double>(messages) / static_cast<double>(state.iterations()));
    state.SetLabel("mouse moves");
}

void BM_KeyboardSweep(benchmark::State& state) {
    keyboardSweep(state, false);
}
void BM_KeyboardSweepPainted(benchmark::State& state) {
    keyboardSweep(state, true);
}

// Hold mode: moves that change bend and modulation at every step.
void BM_KeyboardHoldBend(benchmark::State& state) {
    QWidget window;
    window.resize(540, 110);
    auto* keyboard = new TKeyboard(&window);
    keyboard->SetBounds(0, 0, 525, 96);
    window.show();
    long messages = 0;
    QObject::connect(keyboard, &TKeyboard::OnNote,
                     [&messages](std::uint8_t, std::uint8_t, std::uint8_t) { ++messages; });
    sendMouse(*keyboard, QEvent::MouseButtonPress, {260, 90}, Qt::RightButton, Qt::RightButton);
    int step = 0;
    for (auto _ : state) {
        // The steps run 1 to 199 and then 0. x goes from 160 to 359 while y rises from 90 to 24,
        // since 199 / 3 is 66 in whole numbers; y therefore changes on every third move only, and
        // after step 199 the pointer jumps back to (160, 90).
        step = (step + 1) % 200;
        sendMouse(*keyboard, QEvent::MouseMove, QPointF(160 + step, 90 - step / 3), Qt::NoButton,
                  Qt::RightButton);
    }
    sendMouse(*keyboard, QEvent::MouseButtonRelease, {260, 90}, Qt::RightButton, Qt::NoButton);
    state.SetItemsProcessed(state.iterations());
    // The count is not reported here; this marks it as used.
    benchmark::DoNotOptimize(messages);
    state.SetLabel("mouse moves");
}

// One whole frame of a widget painted into an image at the given device-pixel ratio.
void paintFrames(benchmark::State& state, QWidget& widget, qreal ratio) {
    // The image is measured in device pixels: a 47-pixel knob at ratio 2 needs 94 by 94.
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    // This must come before render: it makes the painter work in logical pixels. Without it a
    // widget at ratio 2 would cover only the upper left quarter of the image.
    image.setDevicePixelRatio(ratio);
    for (auto _ : state) {
        // render paints synchronously into the image, so the callers need not show their windows.
        // ClobberMemory then makes the compiler treat the written memory as read.
        widget.render(&image);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
}

void BM_KnobPaint(benchmark::State& state) {
    QWidget window;
    auto* wheel = new TWheel(&window);
    wheel->SetBounds(0, 0, static_cast<int>(state.range(1)), static_cast<int>(state.range(1)));
    wheel->SetPosition(63);
    paintFrames(state, *wheel, static_cast<qreal>(state.range(0)));
}

void BM_KeyboardPaint(benchmark::State& state) {
    QWidget window;
    auto* keyboard = new TKeyboard(&window);
    keyboard->SetKeyWidth(15);
    keyboard->SetBounds(0, 0, 1125, 96);
    // Marks 14 notes, 30 to 95 in steps of five, so that the frame holds marked keys as well as
    // plain ones.
    for (int note = 30; note < 100; note += 5) {
        keyboard->MarkIncoming(note, 100);
    }
    paintFrames(state, *keyboard, static_cast<qreal>(state.range(0)));
}

void BM_WindowPaint(benchmark::State& state) {
    // This window is painted at the size it has after construction; nothing here resizes it.
    TMidiKeyb window;
    paintFrames(state, window, static_cast<qreal>(state.range(0)));
}

} // namespace

BENCHMARK(BM_KnobDrag);
BENCHMARK(BM_KnobDragPainted);
BENCHMARK(BM_KeyboardSweep);
BENCHMARK(BM_KeyboardSweepPainted);
BENCHMARK(BM_KeyboardHoldBend);
// Each Args pair follows the order of ArgNames: range(0) is the ratio and range(1) the side in
// logical pixels, so {2, 101} paints into a 202 by 202 image.
BENCHMARK(BM_KnobPaint)->ArgNames({"ratio", "size"})->Args({1, 47})->Args({2, 47})->Args({2, 101});
BENCHMARK(BM_KeyboardPaint)->ArgName("ratio")->Arg(1)->Arg(2);
BENCHMARK(BM_WindowPaint)->ArgName("ratio")->Arg(1)->Arg(2);

int main(int argc, char** argv) {
    // The platform plugin is chosen while QApplication is constructed, so the variable has to be
    // set before that. An empty value counts as unset.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // QApplication has already taken its own options out of argc and argv, and the benchmark
    // library now takes its own. The application object must outlive the runs, since each one
    // creates widgets.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
