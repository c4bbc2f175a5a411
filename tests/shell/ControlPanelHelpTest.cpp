// The help file beside the program: every topic the program opens is there with real text,
// its links lead to topics that exist, and the program's help requests show them.

#include "ControlPanelSupport.h"

#include "platform/ui/Help.h"

#include <QRegularExpression>

namespace {

// Compares the help file with a fixed list of topic numbers, then asks the running program which
// topic it shows. The first two tests each parse the file named by Form1->HelpFile afresh into a
// map from topic number to title and HTML. The last one triggers menu actions and reads back the
// number of the shown topic.
const int ProgramTopics[] = {1,  20, 40, 41, 42, 43, 44, 45, 47,  48,  50,  51,  52,
                             53, 54, 60, 70, 80, 110, 120, 200, 210, 300, 400, 500};

class ControlPanelHelpTest : public testing_support::ControlPanelFixture {};

TEST_F(ControlPanelHelpTest, EveryTopicIsThereWithText) {
    ASSERT_FALSE(Form1->HelpFile.empty());
    platform::ui::HelpTopics topics = platform::ui::readHelpFile(Form1->HelpFile);
    for (int topic : ProgramTopics) {
        SCOPED_TRACE(topic);
        auto found = topics.find(topic);
        ASSERT_NE(found, topics.end());
        EXPECT_FALSE(found->second.title.empty());
        // Tags go and runs of white space shrink to one space before counting, so markup cannot
        // make up the length; exactly 150 characters still fail.
        QString text = QString::fromStdString(found->second.html).remove(QRegularExpression("<[^>]*>"));
        EXPECT_GT(text.simplified().size(), 150) << "a topic says what the window is for";
    }
}

TEST_F(ControlPanelHelpTest, LinksLeadToTopicsThatExist) {
    platform::ui::HelpTopics topics = platform::ui::readHelpFile(Form1->HelpFile);
    QRegularExpression link("href=\"topic:(\\d+)\"");
    int links = 0;
    for (const auto& [number, topic] : topics) {
        auto it = link.globalMatch(QString::fromStdString(topic.html));
        while (it.hasNext()) {
            int target = it.next().captured(1).toInt();
            EXPECT_TRUE(topics.count(target)) << number << " links to " << target;
            ++links;
        }
    }
    // A pattern that matched nothing would let the loop above pass without checking a single link,
    // so a minimum is asked for.
    EXPECT_GT(links, 30);
}

TEST_F(ControlPanelHelpTest, HelpMenuAndF1ShowTheirTopics) {
    Form1->MIControlPanel->trigger();
    EXPECT_EQ(platform::ui::shownHelpTopic(), 40);
    Form1->MIContents->trigger();
    EXPECT_EQ(platform::ui::shownHelpTopic(), 1);
    EXPECT_TRUE(dialogs.boxes.empty());
    platform::ui::closeHelpViewer();
}

} // namespace
