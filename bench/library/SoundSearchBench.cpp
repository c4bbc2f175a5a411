// The search by sound over 20,000 performances: fills a library in a scratch folder with
// performances of varied variation types, cutoffs and arpeggiator switches (their parameters
// read as they are stored), times reading them all again as an upgraded library does, and
// times several queries, alone and with the name search, and in the Library window with its
// repaint. Reads the table file beside the program (or the path given). Prints only.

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

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

cs1x::TPerformanceImage performance(const cs1x::TPerformanceImage& base, int n) {
    static const char* const words[] = {"Str", "Brs", "Pad", "Led", "Bas", "Bel", "Org", "Syn"};
    cs1x::TPerformanceImage p = base;
    const std::string name = words[n % 8] + std::to_string(10000 + n);
    for (std::size_t i = 0; i < cs1x::NameLength; ++i)
        cs1x::dataByte(p.Common, i) = static_cast<BYTE>(i < name.size() ? name[i] : ' ');
    cs1x::dataByte(p.Common, cs1x::CommonCategory) = static_cast<BYTE>(n % 23);
    editor::applyChange(p.Effect, editor::variationTypeChange(n % editor::VariationTypeCount));
    cs1x::dataByte(p.Common, editor::ArpSwitchAddress) = static_cast<BYTE>(n % 3);
    cs1x::dataByte(p.layer(1), cs1x::LayerSwitch) = 1;
    cs1x::dataByte(p.layer(1), cs1x::LayerProgram) = static_cast<BYTE>(n % 128);
    cs1x::dataByte(p.layer(1), 0x11) = static_cast<BYTE>((n * 7) % 128); // cutoff
    return p;
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string tables =
        argc > 1 ? argv[1]
                 : (QCoreApplication::applicationDirPath() + "/constant.dll").toStdString();
    try {
        std::int32_t code = 0;
        cs1x::LoadConstantTables(cs1x::ConstantTables, tables, code);
    } catch (const std::exception& e) {
        std::printf("table file %s: %s\n", tables.c_str(), e.what());
        return 1;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("Lorimbel.sqlite");
    editor::PerformanceEditor editor;
    editor.Send = nullptr;
    editor.LoadDefaults();
    constexpr int Count = 20000;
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
    {
        library::Library lib(path.toStdString());
        if (!lib.IsOpen()) {
            std::printf("library: %s\n", lib.Problem().c_str());
            return 1;
        }
        lib.SetParameterReader(library::SoundParameterReader(cs1x::ConstantTables));
        auto t = Clock::now();
        lib.InTransaction([&] {
            for (int n = 0; n < Count; ++n)
                lib.RecordPerformance(performance(editor.EditBuffer, n), library::Source::Received,
                                      "CS1x", n % 128);
        });
        std::printf("fill %d performances with their parameters: %.0f ms\n", Count,
                    ms(Clock::now() - t));
    }
    std::printf("library file: %.1f MB\n", double(QFileInfo(path).size()) / (1024.0 * 1024.0));

    // As an upgraded library: every performance read again when the reader is set.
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
    library::Library lib(path.toStdString());
    auto t = Clock::now();
    lib.SetParameterReader(library::SoundParameterReader(cs1x::ConstantTables));
    std::printf("read the parameters of %d stored performances (upgrade): %.0f ms\n", Count,
                ms(Clock::now() - t));

    library::SoundQuery parser(cs1x::ConstantTables);
    struct Case {
        const char* sound;
        const char* text;
    };
    const Case cases[] = {
        {"variation type = Delay L,C,R", ""},
        {"layer 1 cutoff < 40", ""},
        {"arpeggiator on", ""},
        {"variation type = Delay L,C,R and layer 1 cutoff < 40 and arpeggiator on", ""},
        {"layer 1 cutoff < 40", "Pad"},
        {"variation type = Rev Hall1 and arpeggiator off", ""},
        {"layer 1 cutoff > 20 and layer 1 cutoff < 30", ""},
    };
    for (const Case& c : cases) {
        const auto conditions = parser.Parse(c.sound);
        t = Clock::now();
        const auto ids = lib.FindPerformances({c.text}, conditions);
        std::printf("query \"%s\"%s%s: %.1f ms (%zu hits)\n", c.sound, *c.text ? " with name " : "",
                    c.text, ms(Clock::now() - t), ids.size());
    }

    TLibraryWindow window(lib);
    window.show();
    QCoreApplication::processEvents();
    for (const Case& c : cases) {
        t = Clock::now();
        window.ESearch->setText(c.text);
        window.ESound->setText(c.sound);
        window.ApplyFilter();
        window.repaint();
        QCoreApplication::processEvents();
        std::printf("window \"%s\"%s%s: %.1f ms (%d matches)\n", c.sound,
                    *c.text ? " with name " : "", c.text, ms(Clock::now() - t),
                    window.Model().MatchCount());
    }
    return 0;
}
