// The help file format and the help viewer.

#include "platform/ui/Help.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Small help files written to a temporary folder are read back through the parser and then opened
// in the viewer. The parser test checks how text is divided among numbered topics, and the viewer
// test checks that a failed request leaves the shown topic alone.
std::string writeHelp(const QTemporaryDir& dir, const char* text) {
    QString path = dir.filePath("LORIMBEL.HLP");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path.toStdString();
}

TEST(HelpFile, TopicsAreReadByNumberWithTitleAndText) {
    QTemporaryDir dir;
    auto path = writeHelp(dir, "text before any topic is ignored\n"
                               "@topic 40 Control Panel\n<p>The panel.</p>\n"
                               "@topic x not a number\nignored\n"
                               "@topic 120 First start\n<p>Connect the synth.</p>\n");
    auto topics = platform::ui::readHelpFile(path);
    ASSERT_EQ(topics.size(), 2u);
    EXPECT_EQ(topics[40].title, "Control Panel");
    // The malformed heading starts no topic but still ends topic 40; otherwise its line "ignored"
    // would be part of this text.
    EXPECT_EQ(topics[40].html, "<p>The panel.</p>\n");
    EXPECT_EQ(topics[120].title, "First start");
    EXPECT_TRUE(platform::ui::readHelpFile(dir.filePath("missing").toStdString()).empty());
}

TEST(HelpFile, ViewerShowsTheTopicOrSaysItCannot) {
    QTemporaryDir dir;
    auto path = writeHelp(dir, "@topic 1 Contents\n<a href=\"topic:40\">Panel</a>\n"
                               "@topic 40 Control Panel\n<p>The panel.</p>\n");
    EXPECT_TRUE(platform::ui::WinHelp(path, platform::ui::HELP_CONTEXT, 40));
    EXPECT_EQ(platform::ui::shownHelpTopic(), 40);
    EXPECT_FALSE(platform::ui::WinHelp(path, platform::ui::HELP_CONTEXT, 77));
    EXPECT_FALSE(platform::ui::WinHelp(path + ".gone", platform::ui::HELP_CONTEXT, 1));
    // Both the unknown topic 77 and the missing file were turned down without disturbing topic 40.
    EXPECT_EQ(platform::ui::shownHelpTopic(), 40);
    // The viewer outlives the WinHelp calls, so it is closed here rather than left open for later
    // tests.
    platform::ui::closeHelpViewer();
}

} // namespace
