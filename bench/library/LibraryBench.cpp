// Fills a library in a scratch folder with 20,000 performances (or as many as the first argument
// says; each seen twice), then times
// the program's start with it: the check of the whole file on the window thread (an opening
// there) against the opening in the background, with the longest time the window thread could
// not answer its events meanwhile; then opening the Library window to its first paint and
// applying several filters with the repaint after each. Offscreen unless QT_QPA_PLATFORM says
// otherwise. Prints only.

#include "windows/library/TLibraryWindow.h"

#include "cs1x/PerformanceData.h"
#include "library/Library.h"
#include "library/LibraryModel.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

cs1x::TPerformanceImage performance(int n) {
    static const char* const words[] = {"Str", "Brs", "Pad", "Led", "Bas", "Bel", "Org", "Syn"};
    cs1x::TBank bank{};
    cs1x::InitBankSlot(bank, 0);
    cs1x::TPerformanceImage p = bank[0];
    const std::string name = words[n % 8] + std::to_string(10000 + n);
    for (std::size_t i = 0; i < cs1x::NameLength; ++i)
        cs1x::dataByte(p.Common, i) = static_cast<BYTE>(i < name.size() ? name[i] : ' ');
    cs1x::dataByte(p.Common, cs1x::CommonCategory) = static_cast<BYTE>(n % 23);
    cs1x::dataByte(p.layer(1), cs1x::LayerProgram) = static_cast<BYTE>(n % 128);
    return p;
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    library::Library lib(dir.filePath("Lorimbel.sqlite").toStdString());
    if (!lib.IsOpen()) {
        std::printf("library: %s\n", lib.Problem().c_str());
        return 1;
    }
    // Another count as the first argument (a larger library for the start-up figures).
    const int Count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    auto t = Clock::now();
    lib.InTransaction([&] {
        for (int n = 0; n < Count; ++n) {
            lib.RecordPerformance(performance(n), library::Source::Received, "CS1x", n % 128);
            lib.RecordPerformance(performance(n), library::Source::File,
                                  "/home/user/banks/set" + std::to_string(n % 50) + ".syx", -1);
        }
    });
    std::printf("fill %d performances, %d sightings: %.0f ms\n", Count, 2 * Count,
                ms(Clock::now() - t));

    // Start-up. The window thread's events come every millisecond; the longest gap between two
    // is the longest the program could not answer.
    {
        const std::string path = lib.Path();
        t = Clock::now();
        { library::Library here(path); }
        const double onThisThread = ms(Clock::now() - t);
        Clock::duration longest{};
        auto last = Clock::now();
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            longest = std::max(longest, now - last);
            last = now;
        });
        tick.start();
        bool ready = false;
        t = last = Clock::now();
        library::Library background(path, library::Library::InBackground{}, {}, nullptr,
                                    [&ready] { ready = true; });
        const double returned = ms(Clock::now() - t);
        while (!ready)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double total = ms(Clock::now() - t);
        tick.stop();
        std::printf("start: opened on the window thread %.1f ms; in the background %.1f ms to "
                    "ready, the window thread free after %.2f ms, longest without an answer "
                    "%.2f ms (%s)\n",
                    onThisThread, total, returned, ms(longest),
                    background.IsOpen() ? "open" : background.Problem().c_str());
    }

    t = Clock::now();
    TLibraryWindow window(lib);
    window.show();
    window.repaint();
    QCoreApplication::processEvents();
    std::printf("open to first paint: %.1f ms (%d matches, %d rows fetched)\n",
                ms(Clock::now() - t), window.Model().MatchCount(), window.Model().rowCount());

    for (const char* filter : {"Pad", "Syn1999", "set7.syx", "zzz", ""}) {
        t = Clock::now();
        window.ESearch->setText(filter);
        window.ApplyFilter();
        window.repaint();
        QCoreApplication::processEvents();
        std::printf("filter \"%s\": %.1f ms (%d matches)\n", filter, ms(Clock::now() - t),
                    window.Model().MatchCount());
    }
    return 0;
}
