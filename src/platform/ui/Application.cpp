#include "platform/ui/Application.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"

#include <QAction>
#include <QKeyEvent>
#include <QWidget>

#include <exception>

namespace platform::ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    installHelpKey(*this);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    // A text field takes keys such as Ctrl+U (erase the line) for itself before the shortcuts
    // are looked at; the menus' shortcuts are the program's commands and win.
    if (event->type() == QEvent::ShortcutOverride && isMenuShortcut(receiver, *event)) {
        event->ignore();
        return true;
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        messageBox(e.what(), Icon::Error, Ok);
    } catch (...) {
        messageBox("An unknown error occurred.", Icon::Error, Ok);
    }
    return true;
}

bool isMenuShortcut(QObject* receiver, const QEvent& event) {
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || event.type() != QEvent::ShortcutOverride)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(event);
    if (key.modifiers() == Qt::NoModifier || key.modifiers() == Qt::ShiftModifier)
        return false; // typing, not a command
    const QKeySequence typed(key.keyCombination());
    for (QAction* action : widget->window()->findChildren<QAction*>())
        if (action->isEnabled() && action->shortcuts().contains(typed))
            return true;
    return false;
}

void removeMaximizeFromFixedWindows() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->minimumSize() != window->maximumSize() ||
            !(window->windowFlags() & Qt::WindowMaximizeButtonHint))
            continue;
        Qt::WindowFlags flags = window->windowFlags();
        flags &= ~(Qt::WindowMaximizeButtonHint | Qt::WindowFullscreenButtonHint);
        window->setWindowFlags(flags | Qt::CustomizeWindowHint);
    }
}

} // namespace platform::ui
