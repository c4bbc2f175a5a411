/*
 * Turns double clicks, key releases and focus loss of a line edit into signals, raised after
 * QLineEdit's own handling so that listeners see its result.
 */
#include "platform/ui/ValueBox.h"

#include <QKeyEvent>

ValueBox::ValueBox(Kind kind, QWidget* parent) : QLineEdit(parent) {
    setReadOnly(kind == Kind::ReadOnly);
    if (kind == Kind::ReadOnly)
        setFocusPolicy(Qt::NoFocus);
}

void ValueBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QLineEdit::mouseDoubleClickEvent(event);
    emit DoubleClicked();
}

void ValueBox::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    // A held key sends repeated releases; these are not reported.
    if (!event->isAutoRepeat())
        emit KeyReleased(event->key());
}

void ValueBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    emit Left();
}
