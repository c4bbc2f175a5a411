#pragma once
// The rotary knob of the control panel and the editor.

#include "controls/TTransparent.h"

#include <QColor>
#include <QSize>

class QPainter;
class QPointF;

// A round face with a pointer and an optional scale of tick lines around it. The user turns it
// by dragging along the circle, by keys or by the mouse wheel; OnTrack fires while the value
// moves and OnSelect when the user lets go. Values the setters refuse are ignored silently.
// The scale covers ScaleDegrees with its gap centred at the bottom: 0 % at the lower left,
// 50 % at the top, 100 % at the lower right.
class TWheel : public TTransparent {
    Q_OBJECT
public:
    explicit TWheel(QWidget* parent = nullptr);

    // The value: limited to PositionMin..PositionMax and, strictly inside the range, snapped to
    // the nearest multiple of PositionStep (halves go up).
    int Position() const { return m_position; }
    void SetPosition(int value);

    // Range of at most 32767; Max stays above Min. With Balance the range is -|v|..|v|.
    int PositionMin() const { return m_min; }
    void SetPositionMin(int value);
    int PositionMax() const { return m_max; }
    void SetPositionMax(int value);
    // Step for keys and snapping; it must divide the range.
    int PositionStep() const { return m_step; }
    void SetPositionStep(int value);
    // A range symmetric around 0 with a tick at the top.
    bool Balance() const { return m_balance; }
    void SetBalance(bool on);

    // Angle the scale covers, 1..360 degrees.
    int ScaleDegrees() const { return m_scaleDegrees; }
    void SetScaleDegrees(int value);
    bool Scale() const { return m_scale; }
    void SetScale(bool on);
    // Number of scale intervals, at least 2.
    int ScaleTicks() const { return m_scaleTicks; }
    void SetScaleTicks(int value);
    // Length of a tick line in pixels.
    int ScaleLength() const { return m_scaleLength; }
    void SetScaleLength(int value);
    // Pen width of ticks and pointer.
    int ScaleWidth() const { return m_scaleWidth; }
    void SetScaleWidth(int value);
    // Colour of ticks and pointer.
    QColor ScaleColor() const { return m_scaleColor; }
    void SetScaleColor(const QColor& color);
    // Distance kept between the pointer's tip and the face's edge.
    int PointerDistance() const { return m_pointerDistance; }
    void SetPointerDistance(int value);

    // 0 raised face, 1 sunken face, 2 flat face with a dark outline.
    int WheelStyle() const { return m_wheelStyle; }
    void SetWheelStyle(int value);
    // Bevel of the face: 0 bevel only with a smaller face, 1 outline and double bevel,
    // 2 outline and single bevel, 3 bevel only.
    int WheelFrame() const { return m_wheelFrame; }
    void SetWheelFrame(int value);
    QColor WheelColor() const { return m_wheelColor; }
    void SetWheelColor(const QColor& color);
    QColor DisabledColor() const { return m_disabledColor; }
    void SetDisabledColor(const QColor& color);
    QColor FocusColor() const { return m_focusColor; }
    void SetFocusColor(const QColor& color);
    // What focus shows: 0 nothing, 1 focus rectangle, 2 focus colour, 3 both.
    int FocusAction() const { return m_focusAction; }
    void SetFocusAction(int value);
    // Keep width = height; both sizes are odd so that the face has a centre pixel.
    bool ForceSquare() const { return m_forceSquare; }
    void SetForceSquare(bool on);
    // Whether Tab reaches the knob; a click focuses it either way.
    bool TabStop() const;
    void SetTabStop(bool on);

    // Moves and sizes the knob, keeping the square and odd-size rules.
    void SetBounds(int left, int top, int width, int height);

    // Fires OnTrack.
    void DoTrack();
    // Fires OnTrack, then OnSelect.
    void DoSelect();

    QSize sizeHint() const override { return {47, 47}; }

signals:
    // The value moves under the user's hand.
    void OnTrack();
    // The user let go: drag ended, key pressed or wheel turned.
    void OnSelect();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void storePosition(int value);
    void setRange(int min, int max);
    void limitPointerDistance();
    int frameWidth() const;
    int faceSize() const;
    QSize boundsFor(QSize wanted, QSize current) const;
    bool canTakeFocus() const;
    bool showsFocusColor() const;
    QColor faceColor() const;
    void trackTo(const QPointF& point);
    void stepBy(int delta);

    void drawScale(QPainter& painter) const;
    void drawFace(QPainter& painter) const;
    void drawPointer(QPainter& painter) const;
    void drawFocusRect(QPainter& painter) const;

    int m_position = 0;
    int m_min = 0;
    int m_max = 100;
    int m_step = 1;
    bool m_balance = false;
    int m_scaleDegrees = 320;
    bool m_scale = true;
    int m_scaleTicks = 10;
    int m_scaleLength = 5;
    int m_scaleWidth = 1;
    QColor m_scaleColor{Qt::black};
    int m_pointerDistance = 1;
    int m_wheelStyle = 0;
    int m_wheelFrame = 2;
    QColor m_wheelColor;
    QColor m_disabledColor;
    QColor m_focusColor;
    int m_focusAction = 1;
    bool m_forceSquare = true;

    QSize m_acceptedSize{47, 47};
    int m_savedPosition = 0;
    bool m_dragging = false;
    // The drag began with the press that focused the knob and has not moved yet: it sends
    // nothing until it moves.
    bool m_pressOnly = false;
    // The focus came with a mouse press that has not been handled yet.
    bool m_focusedByPress = false;
    int m_wheelDelta = 0;
};
