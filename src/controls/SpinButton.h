#pragma once
// A pair of small up and down arrow buttons beside a number field.

#include <QWidget>

class QToolButton;

// Repeats while held. UpClick and DownClick fire once per click or repeat.
class SpinButton : public QWidget {
    Q_OBJECT
public:
    explicit SpinButton(QWidget* parent);

    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

signals:
    void UpClick();
    void DownClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* m_up;
    QToolButton* m_down;
};
