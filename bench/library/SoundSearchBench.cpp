// The search by sound over libraries of 20,000 and 100,000 performances (or the counts given as
// arguments): for each size, fills a library in a scratch folder with performances of varied
// variation types, cutoffs and arpeggiator switches (their parameters read as they are stored,
// a bank of 128 a transaction), times reading them all again as an upgraded library does (on
// the window thread, and in the background with the Library window open and typed into, with
// the longest the window thread could not answer), and times several queries, alone and with
// the name search, and in the Library window with its repaint. The sizes are printed side by side.
// Reads the table file beside the program (or the path given as an argument that is not a number).
// Prints only.

#include "SideBySide.h"

#include "windows/library/TLibraryWindow.h"

#include "cs1x/LoadConstantTables.h"
#include "cs1x/PerformanceData.h"
#include "cs1x/params/EffectTypes.h"
#include "cs1x/params/PerformanceEditor.h"
#include "library/Library.h"
#include "library/LibraryModel.h"
#include "library/search/SoundSearch.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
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

// Copies the base and overwrites a few fields, each cycling with its own period, so that the
// queries below meet many combinations. The name carries n and is therefore unique.
cs1x::TPerformanceImage performance(const cs1x::TPerformanceImage& base, int n) {
    static const char* const words[] = {"Str", "Brs", "Pad", "Led", "Bas", "Bel", "Org", "Syn"};
    cs1x::TPerformanceImage p = base;
    const std::string name = words[n % 8] + std::to_string(10000 + n);
    for (std::size_t i = 0; i < cs1x::NameLength; ++i)
        cs1x::dataByte(p.Common, i) = static_cast<BYTE>(i < name.size() ? name[i] : ' ');
    cs1x::dataByte(p.Common, cs1x::CommonCategory) = static_cast<BYTE>(n % 23);
    // The type is set through the editor's own change and not as a single byte; the remainder
    // keeps the index below VariationTypeCount.
    editor::applyChange(p.Effect, editor::variationTypeChange(n % editor::VariationTypeCount));
    cs1x::dataByte(p.Common, editor::ArpSwitchAddress) = static_cast<BYTE>(n % 3);
    cs1x::dataByte(p.layer(1), cs1x::LayerSwitch) = 1;
    cs1x::dataByte(p.layer(1), cs1x::LayerProgram) = static_cast<BYTE>(n % 128);
    // 7 and 128 share no factor, so the stored byte takes all 128 values before it repeats: n = 1
    // gives 7, n = 18 gives 126 and n = 19 gives 5.
    cs1x::dataByte(p.layer(1), 0x11) = static_cast<BYTE>((n * 7) % 128); // cutoff
    return p;
}

struct Case {
    const char* sound;
    const char* text;
};
const Case Cases[] = {
    {"variation type = Delay L,C,R", ""},
    {"layer 1 cutoff < 40", ""},
    {"arpeggiator on", ""},
    {"variation type = Delay L,C,R and layer 1 cutoff < 40 and arpeggiator on", ""},
    {"layer 1 cutoff < 40", "Pad"},
    {"variation type = Rev Hall1 and arpeggiator off", ""},
    {"layer 1 cutoff > 20 and layer 1 cutoff < 30", ""},
};

void settle(TLibraryWindow& window) {
    while (window.Searching())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// As a library of an earlier schema is after its upgrade: no parameter read.
void forgetParameters(const QString& path) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "bench");
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec("DELETE FROM parameters");
        q.exec("UPDATE performances SET parameters_read = 0");
        db.close();
    }
    QSqlDatabase::removeDatabase("bench");
}

std::string label(const Case& c) {
    return std::string("\"") + c.sound + "\"" + (*c.text ? " with name " : "") + c.text;
}

bool measure(int count, std::size_t column, SideBySide& table,
             const cs1x::TPerformanceImage& base) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Lorimbel.sqlite");
    {
        library::Library lib(path.toStdString());
        if (!lib.IsOpen()) {
            std::printf("library: %s\n", lib.Problem().c_str());
            return false;
        }
        lib.SetParameterReader(library::SoundParameterReader(cs1x::ConstantTables));
        auto t = Clock::now();
        for (int first = 0; first < count; first += 128)
            lib.InTransaction([&] {
                for (int n = first; n < std::min(count, first + 128); ++n)
                    lib.RecordPerformance(performance(base, n), library::Source::Received, "CS1x",
                                          n % 128);
            });
        const double fill = ms(Clock::now() - t);
        table.Set("fill with parameters (ms)", column, fill, 0);
        table.Set("recording per performance (ms)", column, fill / count, 3);
    }
    table.Set("file per performance (KB)", column, double(QFileInfo(path).size()) / 1024.0 / count,
              2);

    // As an upgraded library: every performance read again when the reader is set, on this
    // thread; then as the program does it, in the background after opening, with the Library
    // window open and a key typed into its filter every 20 ms meanwhile.
    forgetParameters(path);
    {
        library::Library upgraded(path.toStdString());
        const auto t = Clock::now();
        upgraded.SetParameterReader(library::SoundParameterReader(cs1x::ConstantTables));
        table.Set("upgrade: read the parameters of all on this thread (ms)", column,
                  ms(Clock::now() - t), 0);
    }
    forgetParameters(path);
    {
        Clock::duration longest{};
        auto last = Clock::now();
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            longest = std::max(longest, now - last);
            last = now;
        });
        bool ready = false;
        const auto t = last = Clock::now();
        tick.start();
        library::Library upgraded(path.toStdString(), library::Library::InBackground{}, {},
                                  library::SoundParameterReader(cs1x::ConstantTables),
                                  [&ready] { ready = true; });
        while (!ready)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        TLibraryWindow window(upgraded);
        window.show();
        int keys = 0;
        QTimer typing;
        typing.setInterval(20);
        QObject::connect(&typing, &QTimer::timeout, [&] {
            window.ESearch->setText(++keys % 4 ? window.ESearch->text() + "a" : QString());
        });
        typing.start();
        while (upgraded.ParameterReading().running)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        typing.stop();
        tick.stop();
        table.Set("upgrade in the background: open to all read (ms)", column, ms(Clock::now() - t),
                  0);
        table.Set("  window thread's longest without an answer (ms)", column, ms(longest));
        table.Set("  keys typed meanwhile", column, std::to_string(keys));
    }
    library::Library lib(path.toStdString());
    auto t = Clock::now();

    library::SoundQuery parser(cs1x::ConstantTables);
    for (const Case& c : Cases) {
        const auto conditions = parser.Parse(c.sound);
        std::vector<double> samples;
        std::size_t hits = 0;
        for (int round = 0; round < 5; ++round) {
            t = Clock::now();
            hits = lib.FindPerformances({c.text}, conditions).size();
            samples.push_back(ms(Clock::now() - t));
        }
        table.Set("query " + label(c) + ": median / p99 (ms)", column,
                  librarybench::Text(librarybench::SpreadOf(samples)));
        table.Set("query " + label(c) + ": hits", column, std::to_string(hits));
    }

    TLibraryWindow window(lib);
    window.show();
    QCoreApplication::processEvents();
    std::vector<double> all;
    for (const Case& c : Cases) {
        std::vector<double> samples;
        for (int round = 0; round < 5; ++round) {
            // Away and back, so every round is a new query.
            window.ESound->clear();
            window.ESearch->clear();
            window.ApplyFilter();
            window.ESearch->setText(c.text);
            settle(window);
            // The query as the last key of it typed (a small library searches after its
            // pause, which is applied at once here).
            t = Clock::now();
            window.ESound->setText(c.sound);
            if (!window.Searching())
                window.ApplyFilter();
            settle(window);
            window.repaint();
            QCoreApplication::processEvents();
            samples.push_back(ms(Clock::now() - t));
        }
        all.insert(all.end(), samples.begin(), samples.end());
        table.Set("window " + label(c) + " to paint: median / p99 (ms)", column,
                  librarybench::Text(librarybench::SpreadOf(samples)));
        table.Set("window " + label(c) + ": matches", column,
                  std::to_string(window.Model().MatchCount()));
    }
    table.Set("window, every query: median / p99 (ms)", column,
              librarybench::Text(librarybench::SpreadOf(all)));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<std::string> rest;
    const std::vector<int> counts = librarybench::Counts(argc, argv, rest);
    const std::string tables =
        !rest.empty() ? rest.front()
                      : (QCoreApplication::applicationDirPath() + "/constant.dll").toStdString();
    try {
        std::int32_t code = 0;
        cs1x::LoadConstantTables(cs1x::ConstantTables, tables, code);
    } catch (const std::exception& e) {
        std::printf("table file %s: %s\n", tables.c_str(), e.what());
        return 1;
    }
    editor::PerformanceEditor editor;
    editor.Send = nullptr;
    editor.LoadDefaults();
    {
        // The editor's reading alone, without the database.
        auto t = Clock::now();
        std::size_t values = 0;
        for (int n = 0; n < 2000; ++n)
            values +=
                library::SoundParameters(performance(editor.EditBuffer, n), cs1x::ConstantTables)
                    .size();
        std::printf("read 2000 performances as the editor shows them: %.0f ms (%zu values)\n",
                    ms(Clock::now() - t), values);
    }
    SideBySide table(counts);
    for (std::size_t c = 0; c < counts.size(); ++c)
        if (!measure(counts[c], c, table, editor.EditBuffer))
            return 1;
    table.Print();
    return 0;
}
