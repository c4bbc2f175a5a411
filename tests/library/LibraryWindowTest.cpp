// The Library window over a library of its own: filtering, the voices shown, export through
// the file dialog, duplicates, the report when the library is off, and its pictures at 1x and
// 2x in <build>/pictures/library/.

#include "windows/library/TLibraryWindow.h"

#include "cs1x/PerformanceData.h"
#include "library/Library.h"
#include "library/LibraryModel.h"
#include "platform/ui/Dialogs.h"
#include "shell/ProgramLibrary.h"
#include "support/LibraryReady.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <set>

namespace {

using library::Source;

// Layer 2 is switched on with the program after that of layer 1, so the window has two layers with
// different voices to show.
cs1x::TPerformanceImage performance(const std::string& name, BYTE category, BYTE program) {
    cs1x::TBank bank{};
    cs1x::InitBankSlot(bank, 0);
    cs1x::TPerformanceImage p = bank[0];
    const std::string padded = name + std::string(cs1x::NameLength, ' ');
    for (std::size_t i = 0; i < cs1x::NameLength; ++i)
        cs1x::dataByte(p.Common, i) = static_cast<BYTE>(padded[i]);
    cs1x::dataByte(p.Common, cs1x::CommonCategory) = category;
    cs1x::dataByte(p.layer(1), cs1x::LayerProgram) = program;
    cs1x::dataByte(p.layer(2), cs1x::LayerSwitch) = 1;
    cs1x::dataByte(p.layer(2), cs1x::LayerProgram) = BYTE(program + 1);
    return p;
}

// Fills the library with 700 performances whose names, sources and paths follow from n, so that
// the expected match counts can be worked out.
class LibraryWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lib.IsOpen()) << lib.Problem();
        const char* names[] = {"Strings", "Brass", "Pad", "Lead", "Bass", "Bells", "Organ"};
        // One transaction around all 700 records; SQLite would otherwise commit each write by
        // itself, which is much slower.
        lib.InTransaction([&] {
            for (int n = 0; n < 700; ++n) {
                const std::string name = names[n % 7] + std::to_string(n);
                // All 700 are distinct even if a long name is cut: category and program together
                // repeat only after 640, and n and n + 640 get different words, as 640 % 7 is 3.
                // Every third n counts as read from a file, in one of five paths.
                lib.RecordPerformance(performance(name, BYTE(1 + n % 20), BYTE(n % 128)),
                                      n % 3 ? Source::Received : Source::File,
                                      n % 3 ? "CS1x" : "/home/u/banks/set" + std::to_string(n % 5),
                                      n % 128);
            }
        });
    }
    QTemporaryDir dir;
    // Declared after dir, because its path is made from dir. Members are destroyed in reverse
    // order, so the database is closed before its folder is deleted.
    library::Library lib{dir.filePath("library.db").toStdString()};
};

// Text typed into the search field is applied here by calling ApplyFilter, while a change in
// either combo box takes effect by itself.
TEST_F(LibraryWindowTest, TheListFiltersByTextAndSourceAndShowsTheLayersVoices) {
    TLibraryWindow window(lib);
    window.show();
    EXPECT_EQ(window.Model().MatchCount(), 700);
    EXPECT_LE(window.Model().rowCount(), library::LibraryModel::PageSize) << "fetched in pages";

    window.ESearch->setText("strings");
    window.ApplyFilter();
    // There are seven words in turn over 700 entries, so each occurs 100 times; the lower case
    // text must find them too.
    EXPECT_EQ(window.Model().MatchCount(), 100);
    window.ESearch->setText("set3");
    window.ApplyFilter();
    // "set3" needs n divisible by 3 and n % 5 equal to 3, which is n = 3, 18, 33 and so on up to
    // 693: 46 full rounds of 15 and one more, 47 in all.
    EXPECT_EQ(window.Model().MatchCount(), 700 / 15 + 1) << "the file's path is searched too";
    window.ESearch->clear();
    window.CBSource->setCurrentIndex(2); // File
    // The multiples of 3 from 0 to 699 are 233 + 1 = 234. The cleared search text must count here
    // too, or the result would stay at 47.
    EXPECT_EQ(window.Model().MatchCount(), 234);
    window.CBSource->setCurrentIndex(0);
    window.CBWhen->setCurrentIndex(1); // today
    // SetUp has only just recorded all the entries, so the time filter drops none of them.
    EXPECT_EQ(window.Model().MatchCount(), 700);

    // Making a row current is what fills the voices label.
    window.List->setCurrentIndex(window.Model().index(0, 0));
    const QString voices = window.LVoices->text();
    EXPECT_TRUE(voices.startsWith("Layer 1: ")) << voices.toStdString();
    EXPECT_TRUE(voices.contains("Layer 2: ")) << voices.toStdString();
    EXPECT_FALSE(voices.contains("Layer 3: ")) << "layer 3 is off";
}

TEST_F(LibraryWindowTest, TheSelectedPerformancesAreExportedWhereTheDialogSays) {
    TLibraryWindow window(lib);
    window.show();
    window.ESearch->setText("Bells");
    window.ApplyFilter();
    window.List->selectAll();
    // Stands in for the dialogs: it answers each file dialog from files and keeps the boxes shown.
    // It has to exist before the click.
    platform::ui::DialogScript script;
    const std::string path = dir.filePath("bells.syx").toStdString();
    script.files.push_back(path);
    window.BExport->click();
    ASSERT_EQ(script.fileDialogs.size(), 1u);
    EXPECT_TRUE(script.boxes.empty()) << script.boxes.front().text;
    // 100 performances of 7 blocks each.
    EXPECT_EQ(QFile(QString::fromStdString(path)).size(),
              100 * qint64(cs1x::CommonImageSize + cs1x::UserEffectImageSize +
                           cs1x::ControllerImageSize + 4 * cs1x::LayerImageSize));
    // Cancelled: nothing is written.
    script.files.push_back(std::nullopt);
    // The rows are still selected, so the dialog is asked for again. Cancelling it is not an error
    // and must not bring up a box.
    window.BExport->click();
    EXPECT_TRUE(script.boxes.empty());
}

TEST_F(LibraryWindowTest, DuplicatesAreNamedInABox) {
    // The fixture's entry for n = 0 is also "Strings0" with category 1, but with program 0.
    // Program 99 makes this the same name with other content.
    lib.RecordPerformance(performance("Strings0", 1, 99), Source::File, "/x.syx", 0);
    TLibraryWindow window(lib);
    platform::ui::DialogScript script;
    window.BDuplicates->click();
    ASSERT_EQ(script.boxes.size(), 1u);
    EXPECT_NE(script.boxes[0].text.find("The same name with different content:"), std::string::npos)
        << script.boxes[0].text;
    EXPECT_NE(script.boxes[0].text.find("Strings0"), std::string::npos);
}

TEST(LibraryWindowOffTest, WithTheLibraryOffTheMenuSaysWhy) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("Lorimbel.sqlite"));
    platform::ui::DialogScript script;
    shell::ProgramLibrary library(dir.filePath("Lorimbel.sqlite").toStdString(), nullptr);
    ASSERT_TRUE(testing_support::waitForLibrary(library));
    // Told once when the opening ended, and again when the user asks for the window.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !script.boxes.empty(); }));
    library.ShowWindow();
    EXPECT_EQ(library.Window(), nullptr);
    ASSERT_EQ(script.boxes.size(), 2u);
    for (const auto& box : script.boxes)
        EXPECT_NE(box.text.find("works on without it"), std::string::npos) << box.text;
}

// Looks at every third pixel in both directions, about a ninth of the picture, which is enough to
// tell a drawn window from a blank one: a single fill colour gives 1.
int distinctColours(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

TEST_F(LibraryWindowTest, PicturesAt1xAnd2x) {
    const QString folder = QCoreApplication::applicationDirPath() + "/../pictures/library";
    QDir().mkpath(folder);
    TLibraryWindow window(lib);
    window.show();
    window.List->setCurrentIndex(window.Model().index(2, 0));
    for (qreal ratio : {1.0, 2.0}) {
        // The pixmap has ratio times as many pixels each way, and the device pixel ratio set on it
        // keeps the window's logical size. At 2.0 the same layout is thus drawn in finer detail,
        // not in a corner.
        QPixmap picture(window.size() * ratio);
        picture.setDevicePixelRatio(ratio);
        // A new pixmap has undefined contents, which could pass as colours in the check below.
        picture.fill(Qt::transparent);
        window.render(&picture);
        const QImage image = picture.toImage();
        EXPECT_EQ(image.size(), window.size() * ratio);
        EXPECT_GT(distinctColours(image), 8) << "not blank";
        const QString file =
            folder + (ratio > 1 ? "/library-window@2x.png" : "/library-window.png");
        EXPECT_TRUE(image.save(file)) << file.toStdString();
    }
}

} // namespace
