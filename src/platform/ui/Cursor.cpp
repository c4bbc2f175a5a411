/*
 * Remembers the last requested cursor in a global and, when a QApplication exists, mirrors it onto
 * Qt's override-cursor stack.
 */
#include "platform/ui/Cursor.h"

#include <QApplication>
#include <QCursor>

namespace platform::ui {
namespace {
ScreenCursor g_cursor = ScreenCursor::Normal;
}

void setScreenCursor(ScreenCursor cursor) {
    // A second Hourglass request stops here, so it pushes no second override.
    if (cursor == g_cursor)
        return;
    g_cursor = cursor;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (cursor == ScreenCursor::Hourglass)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
}

ScreenCursor screenCursor() { return g_cursor; }

} // namespace platform::ui
