#pragma once
// Every window of the program keeps its place for the whole run: a tool window that the user
// closed (it is hidden) and opens again comes back where it was, not where the window manager
// would place a new one.

#include <QObject>

namespace platform::ui {

// Follows the main and tool windows of the application (made once, by the application).
class WindowPlaces : public QObject {
    Q_OBJECT
public:
    explicit WindowPlaces(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace platform::ui
