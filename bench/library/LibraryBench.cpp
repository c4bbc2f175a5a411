// Fills a library in a scratch folder with 20,000 and with 100,000 performances (or the counts
// given as arguments; each performance seen twice), and for each size times the fill and the
// file it makes, the program's start with it: the check of the whole file on the window thread
// (an opening there) against the opening in the background, with the longest time the window
// thread could not answer its events meanwhile; then opening the Library window to its first
// paint and typing several filters a key at a time, each key to the repaint that shows its
// matches. The sizes are printed side by side. Offscreen unless QT_QPA_PLATFORM says otherwise.
// Prints only.

#include "SideBySide.h"

#include "windows/library/TLibraryWindow.h"

#include "cs1x/PerformanceData.h"
#include "library/Library.h"
#include "library/LibraryModel.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using librarybench::SideBySide;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Only the name, the category and the program of layer 1 differ between performances. The number
// makes each name unique: n = 2 gives "Pad10002", and up to n = 19999 a name has eight characters.
cs1x::TPerformanceImage performance(int n) {
    static const char* const words[] = {"Str", "Brs", "Pad", "Led", "Bas", "Bel", "Org", "Syn"};
    cs1x::TBank bank{};
    cs1x::InitBankSlot(bank, 0);
    cs1x::TPerformanceImage p = bank[0];
    const std::string name = words[n % 8] + std::to_string(10000 + n);
    // Names shorter than the field are filled with spaces and longer ones cut.
    for (std::size_t i = 0; i < cs1x::NameLength; ++i)
        cs1x::dataByte(p.Common, i) = static_cast<BYTE>(i < name.size() ? name[i] : ' ');
    cs1x::dataByte(p.Common, cs1x::CommonCategory) = static_cast<BYTE>(n % 23);
    cs1x::dataByte(p.layer(1), cs1x::LayerProgram) = static_cast<BYTE>(n % 128);
    return p;
}

// Waits for the window's search to answer.
void settle(TLibraryWindow& window) {
    while (window.Searching())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// Types `text` into the filter as a key does (a small library filters after its pause, which
// is applied at once here) and paints what it found: the time from the key to that paint.
double typeAndPaint(TLibraryWindow& window, const QString& text) {
    const auto t = Clock::now();
    window.ESearch->setText(text);
    if (!window.Searching())
        window.ApplyFilter();
    settle(window);
    window.repaint();
    QCoreApplication::processEvents();
    return ms(Clock::now() - t);
}

bool measure(int count, std::size_t column, SideBySide& table) {
    QTemporaryDir dir;
    library::Library lib(dir.filePath("Lorimbel.sqlite").toStdString());
    if (!lib.IsOpen()) {
        std::printf("library: %s\n", lib.Problem().c_str());
        return false;
    }
    // Banks of 128 as they come in: a transaction each.
    auto t = Clock::now();
    for (int first = 0; first < count; first += 128)
        lib.InTransaction([&] {
            for (int n = first; n < std::min(count, first + 128); ++n) {
                lib.RecordPerformance(performance(n), library::Source::Received, "CS1x", n % 128);
                lib.RecordPerformance(performance(n), library::Source::File,
                                      "/home/user/banks/set" + std::to_string(n % 50) + ".syx", -1);
            }
        });
    const double fill = ms(Clock::now() - t);
    table.Set("fill, two sightings each (ms)", column, fill, 0);
    table.Set("recording per performance (ms)", column, fill / count, 3);
    table.Set("file per performance (KB)", column,
              double(QFileInfo(dir.filePath("Lorimbel.sqlite")).size()) / 1024.0 / count, 2);

    // Start-up. The window thread's events come every millisecond; the longest gap between two
    // is the longest the program could not answer.
    {
        const std::string path = lib.Path();
        t = Clock::now();
        { library::Library here(path); }
        table.Set("start: opened on the window thread (ms)", column, ms(Clock::now() - t));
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
        tick.stop();
        table.Set("start in the background: to ready (ms)", column, ms(Clock::now() - t));
        table.Set("  window thread free after (ms)", column, returned, 2);
        table.Set("  longest without an answer (ms)", column, ms(longest), 2);
        if (!background.IsOpen())
            std::printf("background opening: %s\n", background.Problem().c_str());
    }

    t = Clock::now();
    TLibraryWindow window(lib);
    window.show();
    window.repaint();
    QCoreApplication::processEvents();
    table.Set("open to first paint (ms)", column, ms(Clock::now() - t));
    settle(window);
    table.Set("  to every match known (ms)", column, ms(Clock::now() - t));
    table.Set("  matches / rows fetched", column,
              std::to_string(window.Model().MatchCount()) + " / " +
                  std::to_string(window.Model().rowCount()));

    // Each filter typed a key at a time, then cleared; every key is a sample. Meanwhile the
    // window thread's events come every millisecond: the longest gap is the longest it could not
    // answer (painting included).
    std::vector<double> all;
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
    for (const std::string filter : {"Pad", "Syn1999", "set7.syx", "zzz"}) {
        std::vector<double> keys;
        for (int round = 0; round < 3; ++round) {
            for (std::size_t n = 1; n <= filter.size(); ++n)
                keys.push_back(typeAndPaint(window, QString::fromStdString(filter.substr(0, n))));
            if (round == 0)
                table.Set("filter \"" + filter + "\": matches", column,
                          std::to_string(window.Model().MatchCount()));
            keys.push_back(typeAndPaint(window, {}));
        }
        all.insert(all.end(), keys.begin(), keys.end());
        table.Set("filter \"" + filter + "\" typed: key to paint, median / p99 (ms)", column,
                  librarybench::Text(librarybench::SpreadOf(keys)));
    }
    tick.stop();
    table.Set("every key: median / p99 (ms)", column,
              librarybench::Text(librarybench::SpreadOf(all)));
    table.Set("typing: longest the window thread did not answer (ms)", column, ms(longest));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<std::string> rest;
    const std::vector<int> counts = librarybench::Counts(argc, argv, rest);
    SideBySide table(counts);
    for (std::size_t c = 0; c < counts.size(); ++c)
        if (!measure(counts[c], c, table))
            return 1;
    table.Print();
    return 0;
}
