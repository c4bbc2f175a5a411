#pragma once
// The keyboard focus made plain to see: a light blue frame around the control that has the
// focus, in every window of the program. Controls that draw a mark of their own (the control
// panel's style) are left to it.

#include <QObject>
#include <QPointer>

class QFocusFrame;
class QWidget;

namespace platform::ui {

class FocusMark : public QObject {
    Q_OBJECT
public:
    explicit FocusMark(QObject* parent = nullptr);
    ~FocusMark() override;

    // Marks `widget` and everything inside it as drawing its own focus mark.
    static void drawsOwnMark(QWidget* widget);

private:
    void follow(QWidget* focus);
    QPointer<QFocusFrame> m_frame;
};

} // namespace platform::ui
