#include "platform/ui/ScrollLever.h"

#include "platform/ui/KeyUpFilter.h"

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
    // A key ends the scroll when it is let go, if it was pressed here.
    platform::ui::onKeyUp(this, [this](int) { endScroll(); });
}

void ScrollLever::TakeKeyboard() {
    setFocusPolicy(Qt::StrongFocus);
    if (orientation() == Qt::Horizontal)
        setInvertedControls(false);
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

void ScrollLever::wheelEvent(QWheelEvent* event) {
    QScrollBar::wheelEvent(event);
    endScroll();
}
