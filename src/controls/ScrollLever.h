#pragma once
// A scroll bar that tells the user's scroll steps apart from moves made by the program.

#include <QScrollBar>

// UserScrolled reports each new position a user action (drag, arrow, page, key, wheel) moves
// the bar to, before the value takes it; setValue from the program reports nothing.
// ScrollEnded follows when the user lets go: a mouse button or key is released, or a wheel
// step is done.
class ScrollLever : public QScrollBar {
    Q_OBJECT
public:
    ScrollLever(Qt::Orientation orientation, QWidget* parent);

signals:
    void UserScrolled(int position);
    void ScrollEnded();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};
