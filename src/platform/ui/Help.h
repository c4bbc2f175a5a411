#pragma once
// Help: every request of the program (menu commands, Help buttons, F1) goes to one handler,
// which shows the program's help file in the help viewer at a topic number.

#include <functional>
#include <map>
#include <string>

class QAction;
class QApplication;
class QWidget;

namespace platform::ui {

constexpr unsigned HELP_CONTEXT = 1;

// The topics of a help file: a text file whose topics begin with a line
// "@topic <number> <title>", followed by the topic's text in simple HTML.
struct HelpTopic {
    std::string title;
    std::string html;
};
using HelpTopics = std::map<int, HelpTopic>;
// Reads a help file; empty when it cannot be read, is larger than MaxHelpFileSize or holds no
// topic.
HelpTopics readHelpFile(const std::string& path);

// The largest help file the viewer takes: several times the program's own, and small enough
// that even a topic of one endless word (its layout time grows with the square of the word's
// length) shows within a second.
constexpr long long MaxHelpFileSize = 128 * 1024;

enum class HelpFileState { Ready, Missing, TooLarge };
// Whether the help file is there and of a size the viewer can show.
HelpFileState helpFileState(const std::string& path);

// Shows topic `data` of the help file in the help viewer (command HELP_CONTEXT). False when the
// file cannot be read or has no such topic.
bool WinHelp(const std::string& helpFile, unsigned command, unsigned long data);

// The application's help handler; requestHelp calls it with the topic.
void setHelpHandler(std::function<void(int topic)> handler);
void requestHelp(int topic);

// The topic that F1 opens over `widget` (and the widgets inside it, unless they have their own).
void setHelpTopic(QWidget* widget, int topic);
// The topic that F1 opens while the menu item `item` is highlighted.
void setHelpTopic(QAction* item, int topic);
// The topic F1 opens: over an open menu, its highlighted item's topic when it has one; else
// the topic of the widget with the keyboard focus, or of the nearest widget around it that
// has one; 0 when none has.
int helpTopicAt(QWidget* focus);
// Makes F1 anywhere in the application request the topic helpTopicAt gives.
void installHelpKey(QApplication& app);

// The topic the viewer shows last, 0 before any (for tests).
int shownHelpTopic();
// Closes and frees the help viewer (at exit).
void closeHelpViewer();

} // namespace platform::ui
