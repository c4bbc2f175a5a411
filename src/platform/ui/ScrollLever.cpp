#include "platform/ui/ScrollLever.h"

#include <QKeyEvent>

ScrollLever::ScrollLever(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
    // actionTriggered comes only from user actions; the slider position is already the new
    // one while the value still holds the old.
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int) {
        if (sliderPosition() != value()) {
            m_stepped = true;
            emit UserScrolled(sliderPosition());
            emit Scrolled(sliderPosition(), false);
        }
    });
}

void ScrollLever::endScroll() {
    emit ScrollEnded();
    if (m_stepped) {
        m_stepped = false;
        emit Scrolled(value(), true);
    }
}

void ScrollLever::mouseReleaseEvent(QMouseEvent* event) {
    QScrollBar::mouseReleaseEvent(event);
    endScroll();
}

void ScrollLever::keyReleaseEvent(QKeyEvent* event) {
    QScrollBar::keyReleaseEvent(event);
    if (!event->isAutoRepeat()) {
        endScroll();
    }
}

void ScrollLever::wheelEvent(QWheelEvent* event) {
    QScrollBar::wheelEvent(event);
    endScroll();
}
