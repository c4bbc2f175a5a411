#pragma once
// Where a window restored from the settings goes: where it was, as long as its title bar lies
// on a screen that is there now; else moved onto the nearest one, so that a monitor that is
// gone or a smaller screen never leaves a window out of reach.

#include <QList>
#include <QPoint>
#include <QRect>

class QWidget;

namespace shell {

// The top-left corner for the window frame `frame` so that its title bar (the top
// `titleHeight` pixels of the frame) lies on the available areas `screens`: the frame's own
// corner when the title bar is wholly on them; else the frame is moved the least way onto the
// screen it overlaps most (or the nearest one), its left edge first when it is wider.
QPoint placeOnScreen(const QRect& frame, int titleHeight, const QList<QRect>& screens);

// Moves `window` (a top-level window) to `left`, `top`, numbers as read from the settings, and
// then onto the screens the system offers now.
void restoreWindowPlace(QWidget& window, long left, long top);

} // namespace shell
