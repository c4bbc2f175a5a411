#include "windows/common/Hints.h"

#include <QApplication>
#include <QEvent>

namespace shell {
namespace {

bool g_shown = true;
QObject* g_filter = nullptr;

// Eats tool-tip events while hints are off.
class HintFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        return (!g_shown && event->type() == QEvent::ToolTip) ||
               QObject::eventFilter(watched, event);
    }
};

} // namespace

void setHintsShown(bool shown) {
    g_shown = shown;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // Installed once, owned by the application.
    if (!g_filter) {
        g_filter = new HintFilter(app);
        app->installEventFilter(g_filter);
    }
}

bool hintsShown() {
    return g_shown;
}

} // namespace shell
