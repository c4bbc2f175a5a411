#include "controls/ScrollLever.h"

#include <QKeyEvent>

ScrollLever::ScrollLever(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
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
