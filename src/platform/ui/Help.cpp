/*
 * Carries a help request from F1 to the installed handler and shows topics of a help file in a
 * viewer window. An application-wide event filter turns the key into a topic number, looked up in
 * a dynamic property of the highlighted menu item or of the widgets around the focus. A request
 * made before setHelpHandler is dropped. WinHelp reads the file anew on each call and fills the
 * one viewer, which lives in g_viewer from its first use until closeHelpViewer.
 */
#include "platform/ui/Help.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QTextBrowser>
#include <QWidget>

#include <memory>

namespace platform::ui {
namespace {

constexpr const char* kTopicProperty = "lorimbelHelpTopic";

std::function<void(int)> g_handler;
int g_shown = 0;

// A window with the list of topics on the left and the topic's text on the right; links of
// the form "topic:N" lead to other topics.
class HelpViewer : public QWidget {
public:
    HelpViewer() {
        setWindowTitle("Lorimbel Help");
        resize(760, 520);
        auto* layout = new QHBoxLayout(this);
        m_list = new QListWidget(this);
        m_list->setMaximumWidth(230);
        m_text = new QTextBrowser(this);
        // With links left open the browser would try to load "topic:N" as a document; with this
        // off, a click just raises anchorClicked.
        m_text->setOpenLinks(false);
        layout->addWidget(m_list);
        layout->addWidget(m_text, 1);
        QObject::connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
            if (row >= 0 && row < int(m_order.size()))
                showTopic(m_order[std::size_t(row)]);
        });
        QObject::connect(m_text, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
            // For "topic:12" the scheme is "topic" and the path "12". A path that is no number
            // gives 0, and showTopic ignores a number the file does not have.
            if (url.scheme() == "topic")
                showTopic(url.path().toInt());
        });
    }

    void setTopics(HelpTopics topics) {
        m_topics = std::move(topics);
        m_order.clear();
        // Keeps row changes during the refill from calling showTopic while m_order is only partly
        // built.
        QSignalBlocker block(m_list);
        m_list->clear();
        // The map iterates by ascending number, so row i of the list and m_order[i] stand for the
        // same topic.
        for (const auto& [number, topic] : m_topics) {
            m_order.push_back(number);
            m_list->addItem(QString::fromStdString(topic.title));
        }
    }

    bool showTopic(int number) {
        auto found = m_topics.find(number);
        if (found == m_topics.end())
            return false;
        // The title is plain text and is escaped; the body is already HTML and goes in as it
        // stands.
        m_text->setHtml("<h2>" + QString::fromStdString(found->second.title).toHtmlEscaped() +
                        "</h2>" + QString::fromStdString(found->second.html));
        // Without the block, selecting the row would raise currentRowChanged and enter showTopic a
        // second time.
        QSignalBlocker block(m_list);
        for (std::size_t i = 0; i < m_order.size(); ++i)
            if (m_order[i] == number)
                m_list->setCurrentRow(int(i));
        g_shown = number;
        return true;
    }

private:
    QListWidget* m_list;
    QTextBrowser* m_text;
    HelpTopics m_topics;
    std::vector<int> m_order;
};

std::unique_ptr<HelpViewer> g_viewer;

// F1 goes to the focus widget, or to the open menu while one is open; the first widget that
// receives it (the application sees every event first) decides.
class HelpKeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress ||
            static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false; // the window passes the key on to its focus widget or menu
        int topic = helpTopicAt(widget);
        if (topic == 0)
            return false;
        requestHelp(topic);
        return true;
    }
};

int topicOf(const QObject* object) {
    QVariant topic = object->property(kTopicProperty);
    return topic.isValid() ? topic.toInt() : 0;
}

} // namespace

HelpFileState helpFileState(const std::string& path) {
    QFileInfo info(QString::fromStdString(path));
    if (!info.isFile())
        return HelpFileState::Missing;
    // A file of exactly 131072 bytes still counts as Ready.
    return info.size() > MaxHelpFileSize ? HelpFileState::TooLarge : HelpFileState::Ready;
}

HelpTopics readHelpFile(const std::string& path) {
    HelpTopics topics;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > MaxHelpFileSize)
        return topics;
    HelpTopic* current = nullptr;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        if (line.startsWith("@topic ")) {
            QString rest = line.mid(7).trimmed();
            // For "@topic 12 Main window" the rest is "12 Main window", space is 2, the number 12
            // and the title "Main window". "@topic 12" alone gives an empty title.
            int space = rest.indexOf(' ');
            bool ok = false;
            int number = rest.left(space < 0 ? rest.size() : space).toInt(&ok);
            // After a header whose number does not parse, current stays null and the text below it
            // is dropped until the next valid header.
            current = nullptr;
            if (ok) {
                // A number that occurs twice reopens the same entry: the later title replaces the
                // earlier one and the text is appended.
                current = &topics[number];
                current->title = space < 0 ? "" : rest.mid(space + 1).toStdString();
            }
        } else if (current) {
            current->html += line.toStdString();
        }
    }
    return topics;
}

bool WinHelp(const std::string& helpFile, unsigned command, unsigned long data) {
    if (command != HELP_CONTEXT)
        return false;
    HelpTopics topics = readHelpFile(helpFile);
    // Checked before the viewer is touched, so a failed request leaves the topic on show as it
    // was.
    if (topics.find(int(data)) == topics.end())
        return false;
    if (!g_viewer)
        g_viewer = std::make_unique<HelpViewer>();
    g_viewer->setTopics(std::move(topics));
    g_viewer->showTopic(int(data));
    g_viewer->show();
    g_viewer->raise();
    return true;
}

void setHelpHandler(std::function<void(int topic)> handler) {
    g_handler = std::move(handler);
}

void requestHelp(int topic) {
    if (g_handler)
        g_handler(topic);
}

void setHelpTopic(QWidget* widget, int topic) {
    widget->setProperty(kTopicProperty, topic);
}

void setHelpTopic(QAction* item, int topic) {
    item->setProperty(kTopicProperty, topic);
}

int helpTopicAt(QWidget* focus) {
    if (auto* menu = qobject_cast<QMenu*>(focus)) {
        if (QAction* item = menu->activeAction(); item && topicOf(item) != 0)
            return topicOf(item);
        // An item without a topic of its own: the control the menu was opened from.
        focus = QApplication::focusWidget();
    }
    for (QWidget* w = focus; w; w = w->parentWidget())
        if (int topic = topicOf(w); topic != 0)
            return topic;
    return 0;
}

void installHelpKey(QApplication& app) {
    app.installEventFilter(new HelpKeyFilter(&app));
}

int shownHelpTopic() {
    return g_shown;
}

void closeHelpViewer() {
    // g_viewer is a static and would otherwise be destroyed after main, when the QApplication may
    // be gone.
    g_viewer.reset();
}

} // namespace platform::ui
