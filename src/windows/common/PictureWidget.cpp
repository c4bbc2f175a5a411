#include "windows/common/PictureWidget.h"

#include <QMouseEvent>
#include <QPainter>

PictureWidget::PictureWidget(Painter painter, QWidget* parent)
    : QWidget(parent), m_painter(std::move(painter)) {}

void PictureWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    m_painter(painter, size());
}

void PictureWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
    QWidget::mouseReleaseEvent(event);
}
