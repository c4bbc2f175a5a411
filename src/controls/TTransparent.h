#pragma once
// A control that paints only part of its area and lets the parent's background show around it.

#include <QWidget>

// While Transparent is on, the control fills nothing behind what it paints, so the parent's
// background shows through; while it is off, the palette's window colour fills the whole area
// first. A new control is transparent.
class TTransparent : public QWidget {
    Q_OBJECT
public:
    explicit TTransparent(QWidget* parent = nullptr);

    bool Transparent() const { return m_transparent; }
    // Setting the value it already has does nothing; a new value repaints, then notifies.
    void SetTransparent(bool on);

signals:
    void TransparentChanged();

private:
    bool m_transparent = true;
};
