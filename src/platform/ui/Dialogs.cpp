#include "platform/ui/Dialogs.h"

#include "platform/ui/Help.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <atomic>

namespace platform::ui {
namespace {

DialogScript* g_script = nullptr;
ModalScript* g_modalScript = nullptr;
std::atomic<bool> g_ending{false};

// The answer of a box closed with Escape or its close box.
Answer closedAnswer(unsigned buttons) {
    // The mildest offered answer wins: Yes|No|Cancel gives Cancel, Yes|No gives No, and a box with
    // neither Cancel nor No gives Ok, even if Ok was not among its buttons.
    return (buttons & Cancel) ? Answer::Cancel : (buttons & No) ? Answer::No : Answer::Ok;
}

// A splash window stays on top of everything: it goes before anything asks the user.
void closeSplash() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowType() == Qt::SplashScreen)
            widget->close();
}

// Places `dialog` centred on the window that opens it, kept on that window's screen.
void centreOnOpener(QWidget& dialog) {
    QWidget* opener = QApplication::activeWindow();
    if (!opener || opener == &dialog)
        opener = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    // Without a visible opener the dialog is not moved, and its placement is left to Qt and the
    // window system.
    if (!opener || opener == &dialog || !opener->isVisible())
        return;
    // Polishing applies the style and font first, because the size hint below depends on them.
    dialog.ensurePolished();
    // A dialog neither shown nor explicitly resized has no settled size yet, so its hint stands
    // in.
    QSize size = dialog.isVisible() || dialog.testAttribute(Qt::WA_Resized) ? dialog.size()
                                                                            : dialog.sizeHint();
    QRect frame = opener->frameGeometry();
    QPoint topLeft = frame.center() - QPoint(size.width() / 2, size.height() / 2);
    if (QScreen* screen = opener->screen()) {
        QRect area = screen->availableGeometry();
        // QRect::right() is the last column inside the area, hence the + 1. The inner max keeps
        // the upper bound from dropping below the lower one, which std::clamp requires: with an
        // area of 0 to 1919 and a width of 2000 the bound would be -80, becomes 0, and the dialog
        // starts at the left edge.
        topLeft.setX(std::clamp(topLeft.x(), area.left(),
                                std::max(area.left(), area.right() + 1 - size.width())));
        topLeft.setY(std::clamp(topLeft.y(), area.top(),
                                std::max(area.top(), area.bottom() + 1 - size.height())));
    }
    dialog.move(topLeft);
}

QMessageBox::Icon qtIcon(Icon icon) {
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

Answer scripted(const MessageBoxRequest& request) {
    // The request is recorded before the hook runs, and the answers are looked at only after it,
    // so an answer the hook queues already counts for this box.
    g_script->boxes.push_back(request);
    if (g_script->onBox)
        g_script->onBox(request);
    if (g_script->answers.empty())
        return g_script->defaultAnswer;
    Answer a = g_script->answers.front();
    g_script->answers.pop_front();
    return a;
}

} // namespace

void askDialogFrame(QWidget& dialog) {
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

DialogScript::DialogScript() {
    g_script = this;
}
DialogScript::~DialogScript() {
    // Clears the pointer rather than restoring an earlier script, so script lifetimes must not
    // overlap.
    g_script = nullptr;
}

Answer messageBox(const MessageBoxRequest& request) {
    if (ending())
        return closedAnswer(request.buttons);
    closeSplash();
    if (g_script)
        return scripted(request);
    QMessageBox box(qtIcon(request.icon),
                    QString::fromStdString(request.caption.empty()
                                               ? QApplication::applicationName().toStdString()
                                               : request.caption),
                    QString::fromStdString(request.text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    askDialogFrame(box);
    struct Choice {
        unsigned flag;
        QMessageBox::StandardButton button;
        Answer answer;
    };
    const Choice choices[] = {{Yes, QMessageBox::Yes, Answer::Yes},
                              {No, QMessageBox::No, Answer::No},
                              {Ok, QMessageBox::Ok, Answer::Ok},
                              {Cancel, QMessageBox::Cancel, Answer::Cancel}};
    for (const auto& c : choices)
        if (request.buttons & c.flag)
            box.addButton(c.button);
    QPushButton* help = nullptr;
    if (request.buttons & Help)
        help = box.addButton(QMessageBox::Help);
    for (;;) {
        box.exec();
        if (help && box.clickedButton() == help) {
            requestHelp(request.helpTopic);
            continue;
        }
        QMessageBox::StandardButton chosen = box.standardButton(box.clickedButton());
        for (const auto& c : choices)
            if (chosen == c.button)
                return c.answer;
        // Closed with Escape or the window's close box.
        return closedAnswer(request.buttons);
    }
}

Answer messageBox(const std::string& text, Icon icon, unsigned buttons, int helpTopic) {
    return messageBox(MessageBoxRequest{text, {}, icon, buttons, helpTopic});
}

std::optional<std::string> fileDialog(const FileDialogRequest& request) {
    if (ending())
        return std::nullopt;
    closeSplash();
    if (g_script) {
        g_script->fileDialogs.push_back(request);
        if (g_script->files.empty())
            return std::nullopt;
        auto answer = g_script->files.front();
        g_script->files.pop_front();
        return answer;
    }
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.title),
                       QString::fromStdString(request.directory),
                       QString::fromStdString(request.filter));
    askDialogFrame(dialog);
    dialog.setAcceptMode(request.kind == FileDialogKind::Save ? QFileDialog::AcceptSave
                                                              : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.kind == FileDialogKind::Save ? QFileDialog::AnyFile
                                                            : QFileDialog::ExistingFile);
    const QStringList filters = QString::fromStdString(request.filter).split(";;");
    if (request.filterIndex > 0 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    if (!request.defaultSuffix.empty())
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
    if (!request.fileName.empty())
        dialog.selectFile(QString::fromStdString(request.fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

int runModal(QDialog& dialog) {
    if (ending())
        return int(QDialog::Rejected);
    closeSplash();
    // Placed before the script is consulted, so a scripted answer receives the dialog already
    // positioned, though not executed.
    centreOnOpener(dialog);
    if (g_modalScript) {
        g_modalScript->shown.push_back(dialog.windowTitle().toStdString());
        return g_modalScript->answer ? g_modalScript->answer(dialog) : int(QDialog::Rejected);
    }
    return dialog.exec();
}

ModalScript::ModalScript() {
    g_modalScript = this;
}
ModalScript::~ModalScript() {
    g_modalScript = nullptr;
}

void setEnding(bool ending) noexcept {
    g_ending.store(ending);
}
bool ending() noexcept {
    return g_ending.load();
}

} // namespace platform::ui
