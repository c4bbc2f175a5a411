#include "platform/ui/ValueBox.h"

#include "platform/ui/KeyUpFilter.h"

ValueBox::ValueBox(Kind kind, QWidget* parent) : QLineEdit(parent) {
    setReadOnly(kind == Kind::ReadOnly);
    if (kind == Kind::ReadOnly)
        setFocusPolicy(Qt::NoFocus);
    // The filter sees the key before the box: the text has taken its press already.
    platform::ui::onKeyUp(this, [this](int key) { emit KeyReleased(key); });
}

void ValueBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QLineEdit::mouseDoubleClickEvent(event);
    emit DoubleClicked();
}

void ValueBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    emit Left();
}
