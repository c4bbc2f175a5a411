#pragma once
// The program's application object. It is the top level of every event: an exception that a
// handler lets through is shown in an error box and the program goes on, the shortcuts of a
// window's menus come before the editing keys of its text fields, F1 asks for help, the
// control with the keyboard focus is marked and a window opened again comes back to its place.

#include <QApplication>

namespace platform::ui {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// True when `event`, a shortcut-override key event sent to `receiver`, is the shortcut of an
// enabled menu item of the receiver's window.
bool isMenuShortcut(QObject* receiver, const QEvent& event);

// Takes the maximize button from the title bar of every top-level window whose smallest and
// largest sizes are the same: there is nothing to maximize.
void removeMaximizeFromFixedWindows();

} // namespace platform::ui
