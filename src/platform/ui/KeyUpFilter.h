#pragma once
// The keys released in a control, reported with their Qt key code. Only a key whose press went
// to the same control counts: a key pressed in one window (the Enter that confirms a dialog, the
// Ctrl+P that opens the editor) is released wherever the focus is once that window closed or
// another one came up, and that release must not act there. The same holds for the Enter that
// picks a line in an open drop-down: it is pressed in the drop-down, not in the list. Every
// control of the program that acts when a key is released goes through here.

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace platform::ui {

class KeyUpFilter : public QObject {
public:
    // Told the widget the key was released in (one of those filtered) and the key.
    using Released = std::function<void(QWidget* control, int key)>;

    // Reports to `keyUp` the keys released in the widgets it filters (install it on each with
    // installEventFilter, or use onKeyUp below). Several widgets filtered by one filter are one
    // control: a key pressed in one of them may be released in another (the arrow keys of a
    // group of radio buttons move the focus to the next button while pressed).
    KeyUpFilter(QObject* parent, Released keyUp) : QObject(parent), m_keyUp(std::move(keyUp)) {}
    KeyUpFilter(QObject* parent, std::function<void(int)> keyUp)
        : KeyUpFilter(parent, [keyUp = std::move(keyUp)](QWidget*, int key) { keyUp(key); }) {}

    // Filters `control` too, as part of the same control.
    void watch(QWidget* control) {
        m_controls.push_back(control);
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<const QKeyEvent*>(event);
            if (!key->isAutoRepeat() && !pressed(key->key()))
                m_pressed.push_back(key->key());
            break;
        }
        case QEvent::KeyRelease: {
            const auto* key = static_cast<const QKeyEvent*>(event);
            if (key->isAutoRepeat())
                break;
            const auto held = std::find(m_pressed.begin(), m_pressed.end(), key->key());
            if (held != m_pressed.end()) {
                m_pressed.erase(held);
                m_keyUp(qobject_cast<QWidget*>(watched), key->key());
            }
            break;
        }
        case QEvent::FocusOut:
            // The releases of the keys held now go to whatever takes the focus (which is
            // already the application's focus widget): unless that is part of this control,
            // they are not ours.
            if (!ours(QApplication::focusWidget()))
                m_pressed.clear();
            break;
        case QEvent::Hide:
            m_pressed.clear();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool pressed(int key) const {
        return std::find(m_pressed.begin(), m_pressed.end(), key) != m_pressed.end();
    }
    bool ours(const QWidget* widget) const {
        return widget &&
               std::find(m_controls.begin(), m_controls.end(), widget) != m_controls.end();
    }

    Released m_keyUp;
    // The widgets filtered, when the filter was given them through watch().
    std::vector<const QWidget*> m_controls;
    // The keys pressed in the control and not yet released there, in the order pressed.
    std::vector<int> m_pressed;
};

// Reports to `keyUp` every key released in `control` whose press went to it, for the whole life
// of the control.
inline void onKeyUp(QWidget* control, std::function<void(int)> keyUp) {
    auto* filter = new KeyUpFilter(control, std::move(keyUp));
    filter->watch(control);
}

// The same for several widgets that make one control, owned by `owner`: a key pressed in any of
// them counts when it is released in any of them; `keyUp` is told the widget released in.
inline void onKeyUp(QObject* owner, std::initializer_list<QWidget*> controls,
                    KeyUpFilter::Released keyUp) {
    auto* filter = new KeyUpFilter(owner, std::move(keyUp));
    for (QWidget* control : controls)
        filter->watch(control);
}

} // namespace platform::ui
