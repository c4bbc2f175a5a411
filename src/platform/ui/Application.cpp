#include "platform/ui/Application.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/FocusMark.h"
#include "platform/ui/Help.h"
#include "platform/ui/WindowPlaces.h"

#include <QAction>
#include <QKeyEvent>
#include <QWidget>

#include <cstdio>
#include <exception>
#include <string>

namespace platform::ui {
namespace {

// Shows the error in a box; a failure while such a box is up (a paint that fails again and
// again) goes to the error output instead of opening box upon box.
void report(const std::string& text) {
    static bool reporting = false;
    if (reporting) {
        std::fprintf(stderr, "Lorimbel: %s\n", text.c_str());
        return;
    }
    reporting = true;
    try {
        messageBox(text, Icon::Error, Ok);
    } catch (...) {
        std::fprintf(stderr, "Lorimbel: %s\n", text.c_str());
    }
    reporting = false;
}

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    installHelpKey(*this);
    new FocusMark(this);
    new WindowPlaces(this);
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
        report(e.what());
    } catch (...) {
        report("An unknown error occurred.");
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
