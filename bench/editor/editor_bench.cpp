// Times the editor's full refresh and each partial refresh code, and counts the slider steps
// per second the editor takes from a sweep while every step is sent to a loopback port.
// Offscreen unless QT_QPA_PLATFORM says otherwise. Prints only.

#include "windows/editor/TPEdit.h"

#include "cs1x/LoadConstantTables.h"
#include "midi/TMidiOutput.h"
#include "platform/ui/ScrollLever.h"
#include "support/MidiTestSupport.h"
#include "windows/ProgramObjects.h"

#include <QApplication>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// Mean time of one refresh of `code`, from the request to its end; with `paint`, the window is
// painted afterwards as well.
double timeRefresh(TPEdit& edit, int code, int rounds, bool paint) {
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        // A different buffer each round, so that every control has something to redraw.
        edit.EditBuffer.Controller[9 + 0] = BYTE(i % 128);
        edit.EditBuffer.Common[9 + 0x2D] = BYTE(i % 2);
        ++RefreshSerial;
        edit.RequestRefresh(code);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (paint)
            edit.repaint();
    }
    return microseconds(Clock::now() - start) / rounds;
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is measured
    testing_support::ScopedLoopback loop;

    TMidiOutput out;
    for (int id = 0; id < out.NumDevs; ++id) {
        out.SetDeviceID(id);
        if (out.ProductName.rfind("Loopback", 0) == 0)
            break;
    }
    if (!out.Open()) {
        std::fprintf(stderr, "the loopback output did not open\n");
        return 1;
    }
    MidiOutPort = &out;

    // The voice, effect and preset tables, beside the program as at start-up.
    std::int32_t tableStep = 0;
    try {
        cs1x::LoadConstantTables(tableStep);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the table file did not load (step %d): %s\n", int(tableStep),
                     e.what());
        return 1;
    }
    TPEdit edit;
    PEdit = &edit;
    edit.InitEditor();
    edit.show();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();

    constexpr int rounds = 300;
    std::printf("refresh code  mean time (us), %d rounds each: controls set / and painted\n",
                rounds);
    const int before = edit.FullRefreshCount();
    std::printf("  0 (full)    %9.1f  %9.1f\n", timeRefresh(edit, 0, rounds, false),
                timeRefresh(edit, 0, rounds, true));
    std::printf("              full refreshes completed: %d\n", edit.FullRefreshCount() - before);
    for (int code = 1; code <= 7; ++code)
        std::printf("  %d           %9.1f  %9.1f\n", code, timeRefresh(edit, code, rounds, false),
                    timeRefresh(edit, code, rounds, true));

    // A sweep over the modulation wheel's cut-off, up and down, every step sent.
    SendWhileScrolling = true;
    ScrollLever& bar = *edit.CommonSlider(6);
    bar.setValue(0);
    loop->clearSent();
    constexpr int steps = 20000;
    const auto start = Clock::now();
    int direction = 1;
    for (int i = 0; i < steps; ++i) {
        if (bar.value() == bar.maximum())
            direction = -1;
        else if (bar.value() == bar.minimum())
            direction = 1;
        bar.triggerAction(direction > 0 ? QAbstractSlider::SliderSingleStepAdd
                                        : QAbstractSlider::SliderSingleStepSub);
        if (i % 64 == 0)
            QCoreApplication::processEvents();
    }
    const double seconds = microseconds(Clock::now() - start) / 1e6;
    loop->waitSent(steps, 5000);
    std::printf("slider sweep: %d steps in %.3f s = %.0f steps/s, %zu messages reached the port\n",
                steps, seconds, steps / seconds, loop->sent().size());

    edit.hide();
    PEdit = nullptr;
    MidiOutPort = nullptr;
    out.Close();
    return 0;
}
