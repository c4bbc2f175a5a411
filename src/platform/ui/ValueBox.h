#pragma once
// The editors' value boxes: a one-line text box that reports double clicks, key releases and
// the focus leaving it, as the editors' rules need.

#include <QLineEdit>

class ValueBox : public QLineEdit {
    Q_OBJECT
public:
    // A read-only box shows a slider's value; an editable one takes text typed by the user.
    enum class Kind { ReadOnly, Editable };
    ValueBox(Kind kind, QWidget* parent);

signals:
    void DoubleClicked();
    // A key pressed in the box was released there (after the text took it), with its Qt key
    // code; a release whose press went elsewhere is not told.
    void KeyReleased(int key);
    // The focus left the box.
    void Left();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
