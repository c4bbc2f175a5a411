#pragma once
// The keys released in a drop-down list, reported with their Qt key code: the editors' lists
// reset to their defaults on Enter or Backspace.

#include <QEvent>
#include <QKeyEvent>
#include <QObject>

#include <functional>
#include <utility>

namespace platform::ui {

class KeyUpFilter : public QObject {
public:
    KeyUpFilter(QObject* parent, std::function<void(int)> keyUp)
        : QObject(parent), m_keyUp(std::move(keyUp)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat())
                m_keyUp(key->key());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(int)> m_keyUp;
};

} // namespace platform::ui
