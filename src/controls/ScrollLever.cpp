#include "controls/ScrollLever.h"

#include <QKeyEvent>

ScrollLever::ScrollLever(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
    // A horizontal lever grows to the right: Right and Up raise the value, Left and Down lower
    // it (a plain scroll bar turns the keys round, as for scrolling a page).
    if (orientation == Qt::Horizontal)
        setInvertedControls(false);
    // actionTriggered comes only from user actions; the slider position is already the new
    // one while the value still holds the old.
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int) {
        if (sliderPosition() != value()) {
            emit UserScrolled(sliderPosition());
        }
    });
}

void ScrollLever::mouseReleaseEvent(QMouseEvent* event) {
    QScrollBar::mouseReleaseEvent(event);
    emit ScrollEnded();
}

void ScrollLever::keyReleaseEvent(QKeyEvent* event) {
    QScrollBar::keyReleaseEvent(event);
    if (!event->isAutoRepeat()) {
        emit ScrollEnded();
    }
}

void ScrollLever::wheelEvent(QWheelEvent* event) {
    QScrollBar::wheelEvent(event);
    emit ScrollEnded();
}
