#pragma once
// A scroll bar that tells the user's scroll steps apart from moves made by the program.

#include <QScrollBar>

// Every position change, by the user or the program, is valueChanged. Each step a user action
// (drag, arrow, page, key, wheel) moves the bar to is reported before the value takes it, by
// UserScrolled and by Scrolled with endOfScroll false. When the user lets go (a mouse button or
// a key pressed on the bar released, a wheel step done), ScrollEnded follows, and Scrolled with
// the bar's position and endOfScroll true when the action moved the bar at all. setValue from
// the program reports no step.
class ScrollLever : public QScrollBar {
    Q_OBJECT
public:
    ScrollLever(Qt::Orientation orientation, QWidget* parent);

    // The bar takes the focus (a click, Tab) and is played from the keyboard like a slider:
    // Right and Up raise a horizontal bar's value (a plain scroll bar turns them round, as for
    // scrolling a page), Up and Page Up move a vertical one towards its top; Page Up and Page
    // Down take a large step, Home and End go to the top or left and to the bottom or right end.
    // Each key is a scroll step, and its release the end of the scroll.
    void TakeKeyboard();

signals:
    void UserScrolled(int position);
    void ScrollEnded();
    void Scrolled(int position, bool endOfScroll);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void endScroll();

    // A step was reported since the last end of scroll.
    bool m_stepped = false;
};
