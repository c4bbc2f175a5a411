#pragma once
// The keys released in a drop-down list, reported with their Qt key code: the editors' lists
// reset to their defaults on Enter or Backspace. Only a key that was also pressed in the list
// counts: the Enter that picks a line in the open drop-down is pressed there, and its release,
// which reaches the list after the drop-down closed, must not reset the pick.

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
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat())
                m_pressed = key->key();
        } else if (event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat() && key->key() == m_pressed) {
                m_pressed = 0;
                m_keyUp(key->key());
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(int)> m_keyUp;
    // The key last pressed in the list and not yet released there; 0: none.
    int m_pressed = 0;
};

} // namespace platform::ui
