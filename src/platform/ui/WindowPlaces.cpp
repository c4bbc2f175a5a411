#include "platform/ui/WindowPlaces.h"

#include <QApplication>
#include <QEvent>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace platform::ui {
namespace {

// Where the window's inside stood when it was last shown, in screen coordinates.
constexpr const char* InsideProperty = "lorimbelPlaceInside";

// The windows that keep their place: main and tool windows. Dialogs are placed anew on their
// opener every time; popups, hints and splash windows have no place of their own.
bool keepsPlace(const QWidget* widget) {
    if (!widget || !widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Tool;
}

} // namespace

WindowPlaces::WindowPlaces(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

// A window shown again is a new window to the window manager, placed where it likes unless the
// window asks for a place. The window system reports exactly where a shown window's inside is
// (its frame only while the window manager has framed it), so the inside is the place asked
// for, whatever the frame.
bool WindowPlaces::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Move && type != QEvent::Show)
        return false;
    auto* window = qobject_cast<QWidget*>(watched);
    if (!keepsPlace(window))
        return false;
    if (type == QEvent::Move) {
        if (!window->isVisible())
            // Moved by the program while hidden: that is the place.
            window->setProperty(InsideProperty, QVariant());
        else if (!window->isMinimized())
            window->setProperty(InsideProperty, window->geometry().topLeft());
        return false;
    }
    // Sent before the window is mapped, so the window manager gets the place with it; a window
    // brought back from the task bar (a spontaneous show) was never away.
    const QVariant inside = window->property(InsideProperty);
    if (QWindow* handle = window->windowHandle();
        handle && inside.isValid() && !event->spontaneous())
        handle->setPosition(inside.toPoint());
    return false;
}

} // namespace platform::ui
