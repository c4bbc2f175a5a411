#pragma once
// A picture drawn by the program's own painting code, at any device-pixel ratio. A click with
// the left button inside it fires Clicked.

#include <QWidget>

#include <functional>

class PictureWidget : public QWidget {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter& painter, QSize size)>;
    PictureWidget(Painter painter, QWidget* parent);

signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Painter m_painter;
};
