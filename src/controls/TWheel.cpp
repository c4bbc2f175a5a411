#include "controls/TWheel.h"

#include <QConicalGradient>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <set>
#include <utility>

namespace {

constexpr int largestRange = 32767;
constexpr int largestBalance = 16383;
constexpr int byteMax = 255;

bool fitsInt16(int value) {
    return value >= -32768 && value <= 32767;
}

// Nearest multiple of step; halves go up. Division and remainder truncate toward zero.
int snapToStep(int value, int step) {
    const int q = value / step;
    const int r = value % step;
    const double half = step / 2.0;
    if (r > 0) {
        return r < half ? q * step : (q + 1) * step;
    }
    return r < -half ? (q - 1) * step : q * step;
}

// Angle in degrees (screen y pointing down) of a percentage of the scale.
double scaleAngle(double percent, int scaleDegrees) {
    return percent * scaleDegrees / 100.0 + (360.0 - scaleDegrees) / 2.0 - 270.0;
}

QPointF pointAt(QPointF centre, double angle, double radiusX, double radiusY) {
    const double rad = angle * std::numbers::pi / 180.0;
    return {centre.x() + radiusX * std::cos(rad), centre.y() + radiusY * std::sin(rad)};
}

} // namespace

TWheel::TWheel(QWidget* parent) : TTransparent(parent) {
    m_wheelColor = palette().color(QPalette::Button);
    m_disabledColor = palette().color(QPalette::Disabled, QPalette::WindowText);
    m_focusColor = palette().color(QPalette::Highlight);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(m_acceptedSize);
}

// ---- value and range ----

void TWheel::SetPosition(int value) {
    if (value == m_position) {
        return;
    }
    storePosition(value);
}

// Limits to the range and snaps inside it. The snapped value is limited again: with a range
// whose ends are not multiples of the step, the nearest multiple can lie just outside.
void TWheel::storePosition(int value) {
    int v = std::clamp(value, m_min, m_max);
    if (v > m_min && v < m_max) {
        v = std::clamp(snapToStep(v, m_step), m_min, m_max);
    }
    if (v != m_position) {
        m_position = v;
        update();
    }
}

void TWheel::setRange(int min, int max) {
    m_min = min;
    m_max = max;
    if (m_max - m_min < m_step) {
        m_step = m_max - m_min;
    }
    storePosition(m_position);
    update();
}

void TWheel::SetPositionMax(int value) {
    if (!fitsInt16(value) || (value == 0 && m_balance)) {
        return;
    }
    if (value - m_min > largestRange || value <= m_min) {
        return;
    }
    const int min = m_balance ? -std::abs(value) : m_min;
    const int max = m_balance ? std::abs(value) : value;
    // A balanced range is twice |value| wide and must stay within the same limit.
    if (max - min > largestRange) {
        return;
    }
    setRange(min, max);
}

void TWheel::SetPositionMin(int value) {
    if (!fitsInt16(value) || (value == 0 && m_balance)) {
        return;
    }
    if (m_max - value > largestRange || value >= m_max) {
        return;
    }
    const int min = m_balance ? -std::abs(value) : value;
    const int max = m_balance ? std::abs(value) : m_max;
    if (max - min > largestRange) {
        return;
    }
    setRange(min, max);
}

void TWheel::SetPositionStep(int value) {
    const int range = m_max - m_min;
    if (value <= 0 || value > range || range % value != 0) {
        return;
    }
    m_step = value;
    update();
}

void TWheel::SetBalance(bool on) {
    if (on == m_balance) {
        return;
    }
    m_balance = on;
    if (on) {
        int larger = std::max(std::abs(m_max), std::abs(m_min));
        if (larger == 0) {
            larger = std::min(std::abs(m_max), std::abs(m_min));
        }
        larger = std::min(larger, largestBalance);
        setRange(-larger, larger);
    }
    update();
}

// ---- scale and face ----

void TWheel::SetScaleDegrees(int value) {
    if (value < 1 || value > 360) {
        return;
    }
    m_scaleDegrees = value;
    update();
}

void TWheel::SetScale(bool on) {
    m_scale = on;
    limitPointerDistance();
    update();
}

void TWheel::SetScaleTicks(int value) {
    if (value <= 1 || value > byteMax) {
        return;
    }
    m_scaleTicks = value;
    update();
}

void TWheel::SetScaleLength(int value) {
    if (value <= 0 || value > byteMax) {
        return;
    }
    const int limit =
        faceSize() - m_pointerDistance - static_cast<int>(std::lround(1.5 * m_scaleWidth));
    m_scaleLength = std::max(1, std::min(value, limit));
    update();
}

void TWheel::SetScaleWidth(int value) {
    if (value <= 0 || value > byteMax) {
        return;
    }
    const int room =
        std::min(width(), height()) / 2 - m_scaleLength - frameWidth() - m_pointerDistance;
    const int limit = m_scaleLength < room ? room : m_scaleLength;
    m_scaleWidth = std::max(1, std::min(value, limit));
    update();
}

void TWheel::SetScaleColor(const QColor& color) {
    m_scaleColor = color;
    update();
}

void TWheel::SetPointerDistance(int value) {
    if (value < 0 || value > byteMax) {
        return;
    }
    m_pointerDistance = value;
    limitPointerDistance();
    update();
}

void TWheel::limitPointerDistance() {
    const double taken = m_scale ? m_scaleLength + 1.5 * m_scaleWidth : 0.5 * m_scaleWidth;
    const int limit = faceSize() - static_cast<int>(std::lround(taken));
    m_pointerDistance = std::max(0, std::min(m_pointerDistance, limit));
}

void TWheel::SetWheelStyle(int value) {
    if (value < 0 || value > 2) {
        return;
    }
    m_wheelStyle = value;
    update();
}

void TWheel::SetWheelFrame(int value) {
    if (value < 0 || value > 3) {
        return;
    }
    m_wheelFrame = value;
    limitPointerDistance();
    update();
}

void TWheel::SetWheelColor(const QColor& color) {
    m_wheelColor = color;
    update();
}

void TWheel::SetDisabledColor(const QColor& color) {
    m_disabledColor = color;
    update();
}

void TWheel::SetFocusColor(const QColor& color) {
    m_focusColor = color;
    update();
}

void TWheel::SetFocusAction(int value) {
    if (value < 0 || value > 3) {
        return;
    }
    m_focusAction = value;
    update();
}

bool TWheel::TabStop() const {
    return focusPolicy() == Qt::StrongFocus;
}

void TWheel::SetTabStop(bool on) {
    setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
}

// ---- bounds ----

int TWheel::frameWidth() const {
    return m_wheelFrame == 1 ? 3 : 2;
}

// The face's size: the smaller side (the height when kept square), less the frame.
int TWheel::faceSize() const {
    const int side = (m_forceSquare || height() < width()) ? height() : width();
    return side - frameWidth();
}

// Square: the new width unless only the height shrank below it; then both odd.
QSize TWheel::boundsFor(QSize wanted, QSize current) const {
    int w = wanted.width();
    int h = wanted.height();
    if (m_forceSquare) {
        if (h == current.height() || h >= w) {
            h = w;
        } else {
            w = h;
        }
    }
    return {w / 2 * 2 + 1, h / 2 * 2 + 1};
}

void TWheel::SetForceSquare(bool on) {
    m_forceSquare = on;
    SetBounds(x(), y(), width(), height());
}

void TWheel::SetBounds(int left, int top, int width, int height) {
    const QSize fitted = boundsFor({width, height}, size());
    m_acceptedSize = fitted;
    setGeometry(left, top, fitted.width(), fitted.height());
}

// Layouts and callers of resize() bypass SetBounds: the same rules are applied here.
void TWheel::resizeEvent(QResizeEvent* event) {
    const QSize fitted = boundsFor(size(), m_acceptedSize);
    m_acceptedSize = fitted;
    if (fitted != size()) {
        resize(fitted);
        return;
    }
    TTransparent::resizeEvent(event);
}

// ---- events ----

void TWheel::DoTrack() {
    emit OnTrack();
}

void TWheel::DoSelect() {
    DoTrack();
    emit OnSelect();
}

bool TWheel::canTakeFocus() const {
    return focusPolicy() != Qt::NoFocus && isEnabled() && isVisible();
}

// A press on a knob without focus focuses it and sends nothing, so that clicking a knob to
// reach it never sends a value; moving while that press is held turns the knob from there, as a
// press on a focused knob does. Qt hands click focus over just before the press arrives; the
// focus that came with this very press tells that the knob had none.
void TWheel::mousePressEvent(QMouseEvent* event) {
    const bool focusedByThisPress = std::exchange(m_focusedByPress, false);
    if (event->button() != Qt::LeftButton) {
        TTransparent::mousePressEvent(event);
        return;
    }
    m_savedPosition = m_position;
    bool focusing = focusedByThisPress;
    if (!focusing && canTakeFocus() && !hasFocus()) {
        setFocus(Qt::MouseFocusReason);
        m_focusedByPress = false;
        focusing = true;
    }
    m_dragging = true;
    m_pressOnly = focusing;
    if (!focusing) {
        DoTrack();
    }
}

void TWheel::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) {
        m_pressOnly = false;
        trackTo(event->position());
    }
}

void TWheel::mouseReleaseEvent(QMouseEvent* event) {
    if (m_dragging && event->button() == Qt::LeftButton) {
        m_dragging = false;
        // A focusing press let go where it was turned nothing.
        if (!std::exchange(m_pressOnly, false)) {
            DoSelect();
        }
    }
}

// Turns the mouse position into a position along the scale: the angle clockwise from straight
// down, less half the gap, as a share of the scale. Points in the gap go to the nearer end.
void TWheel::trackTo(const QPointF& point) {
    const int cx = width() / 2;
    const int cy = height() / 2;
    const double dx = cx - point.x();
    const double dy = cy - point.y();
    if (dx == 0 && dy == 0) {
        return;
    }
    double angle = 0; // counter-clockwise from the right, y up
    if (dx == 0) {
        angle = dy > 0 ? 90 : 270;
    } else if (dy == 0) {
        angle = dx > 0 ? 180 : 0;
    } else {
        const double t = dy / dx * width() / height();
        angle = -std::atan(t) * 180.0 / std::numbers::pi;
        if (point.x() < cx) {
            angle += 180;
        } else if (point.y() > cy) {
            angle += 360;
        }
    }
    double fromBottom = 270 - angle;
    if (fromBottom < 0) {
        fromBottom += 360;
    }
    double percent = (fromBottom - (360.0 - m_scaleDegrees) / 2.0) * 100.0 / m_scaleDegrees;
    percent = std::clamp(percent, 0.0, 100.0);
    SetPosition(static_cast<int>(std::lround(percent * (m_max - m_min) / 100.0 + m_min)));
    DoTrack();
}

void TWheel::stepBy(int delta) {
    SetPosition(m_position + delta);
    DoSelect();
}

void TWheel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_PageUp:
        stepBy(2 * m_step);
        break;
    case Qt::Key_PageDown:
        stepBy(-2 * m_step);
        break;
    case Qt::Key_End:
        SetPosition(m_max);
        DoSelect();
        break;
    case Qt::Key_Home:
        SetPosition(m_min);
        DoSelect();
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        stepBy(-m_step);
        break;
    case Qt::Key_Up:
    case Qt::Key_Right:
        stepBy(m_step);
        break;
    case Qt::Key_Escape:
        if (!m_dragging) {
            TTransparent::keyPressEvent(event);
            return;
        }
        m_dragging = false;
        // A focusing press that turned nothing yet has nothing to take back.
        if (std::exchange(m_pressOnly, false)) {
            break;
        }
        SetPosition(m_savedPosition);
        DoTrack();
        DoSelect();
        break;
    default:
        TTransparent::keyPressEvent(event);
        return;
    }
    event->accept();
}

// One step per notch of the mouse wheel, as the arrow keys.
void TWheel::wheelEvent(QWheelEvent* event) {
    m_wheelDelta += event->angleDelta().y();
    while (m_wheelDelta >= 120) {
        m_wheelDelta -= 120;
        stepBy(m_step);
    }
    while (m_wheelDelta <= -120) {
        m_wheelDelta += 120;
        stepBy(-m_step);
    }
    event->accept();
}

void TWheel::focusInEvent(QFocusEvent* event) {
    m_focusedByPress = event->reason() == Qt::MouseFocusReason;
    update();
    TTransparent::focusInEvent(event);
}

void TWheel::focusOutEvent(QFocusEvent* event) {
    m_focusedByPress = false;
    update();
    TTransparent::focusOutEvent(event);
}

// ---- painting ----

bool TWheel::showsFocusColor() const {
    return (m_focusAction == 2 || m_focusAction == 3) && hasFocus();
}

QColor TWheel::faceColor() const {
    if (!isEnabled()) {
        return m_disabledColor;
    }
    return showsFocusColor() ? m_focusColor : m_wheelColor;
}

void TWheel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_scale) {
        drawScale(painter);
    }
    drawFace(painter);
    drawPointer(painter);
    if ((m_focusAction == 1 || m_focusAction == 3) && hasFocus()) {
        drawFocusRect(painter);
    }
}

// Ticks run from the control's edge inwards by ScaleLength, at both ends, at every interval
// and, with Balance, at the top. Drawn at pixel centres so that odd sizes stay crisp.
void TWheel::drawScale(QPainter& painter) const {
    const QPointF centre(width() / 2 + 0.5, height() / 2 + 0.5);
    const double outerX = width() / 2;
    const double outerY = height() / 2;
    const double innerX = std::max(0.0, outerX + m_scaleWidth / 2 - m_scaleLength);
    const double innerY = std::max(0.0, outerY + m_scaleWidth / 2 - m_scaleLength);
    std::set<int> percents{0, 100};
    if (m_balance) {
        percents.insert(50);
    }
    for (int i = 1; i < m_scaleTicks; ++i) {
        percents.insert(static_cast<int>(std::lround(100.0 * i / m_scaleTicks)));
    }
    painter.setPen(QPen(m_scaleColor, m_scaleWidth, Qt::SolidLine, Qt::FlatCap));
    for (int percent : percents) {
        const double angle = scaleAngle(percent, m_scaleDegrees);
        painter.drawLine(pointAt(centre, angle, innerX, innerY),
                         pointAt(centre, angle, outerX, outerY));
    }
}

// The face: a shaded ellipse inset by ScaleLength, lit from the upper left (raised) or shaded
// there (sunken), with its bevel rings and outline as WheelFrame asks.
void TWheel::drawFace(QPainter& painter) const {
    const QPointF centre(width() / 2 + 0.5, height() / 2 + 0.5);
    const double halfX = width() / 2.0 - m_scaleLength;
    const double halfY = height() / 2.0 - m_scaleLength;
    if (halfX < 2 || halfY < 2) {
        return;
    }
    const QColor face = faceColor();
    const QColor outline(24, 24, 24);
    painter.setPen(Qt::NoPen);

    if (m_wheelStyle == 2) {
        painter.setBrush(face);
        painter.setPen(QPen(outline, 1.0));
        painter.drawEllipse(centre, halfX - 0.5, halfY - 0.5);
        return;
    }

    const bool raised = m_wheelStyle == 0;
    const double radius = std::max(halfX, halfY);
    if (raised) {
        // A soft shadow below and to the right lifts the face off the panel.
        QRadialGradient drop(centre + QPointF(0.8, 1.4), radius + 2.0);
        drop.setColorAt(radius / (radius + 2.0) - 0.06, QColor(0, 0, 0, 70));
        drop.setColorAt(1.0, QColor(0, 0, 0, 0));
        painter.setBrush(drop);
        painter.drawEllipse(centre + QPointF(0.8, 1.4), halfX + 2.0, halfY + 2.0);
    }
    const double lightSide = raised ? -0.42 : 0.42;
    QRadialGradient shade(centre, radius * 1.1,
                          centre + QPointF(lightSide * halfX, lightSide * 1.1 * halfY));
    shade.setColorAt(0.0, face.lighter(raised ? 145 : 112));
    shade.setColorAt(0.5, face);
    shade.setColorAt(1.0, face.darker(raised ? 140 : 125));
    painter.setBrush(shade);
    const double faceInset = m_wheelFrame == 0 ? 2.0 : 0.0;
    painter.drawEllipse(centre, halfX - faceInset, halfY - faceInset);
    painter.setBrush(Qt::NoBrush);

    // Highlight at the upper left and shadow at the lower right, swapped when sunken.
    const QColor light = QColor(255, 255, 255);
    const QColor dark = face.darker(260);
    auto bevel = [&](double inset, double penWidth, int strength) {
        QConicalGradient ring(centre, 135);
        const QColor first = raised ? light : dark;
        const QColor second = raised ? dark : light;
        QColor a = first;
        QColor b = second;
        a.setAlpha(a.alpha() * strength / 100);
        b.setAlpha(b.alpha() * strength / 100);
        ring.setColorAt(0.0, a);
        ring.setColorAt(0.5, b);
        ring.setColorAt(1.0, a);
        painter.setPen(QPen(QBrush(ring), penWidth));
        painter.drawEllipse(centre, halfX - inset - penWidth / 2, halfY - inset - penWidth / 2);
    };
    auto frameOutline = [&]() {
        painter.setPen(QPen(outline, 1.0));
        painter.drawEllipse(centre, halfX - 0.5, halfY - 0.5);
    };
    switch (m_wheelFrame) {
    case 0:
        bevel(0.0, 2.0, 100);
        break;
    case 1:
        frameOutline();
        bevel(1.0, 1.0, 100);
        bevel(2.0, 1.0, 55);
        break;
    case 2:
        frameOutline();
        bevel(1.0, 1.0, 100);
        break;
    default:
        bevel(0.0, 1.0, 100);
        break;
    }
}

// The pointer runs from the centre towards the value's angle and stops PointerDistance and a
// little more short of the scale.
void TWheel::drawPointer(QPainter& painter) const {
    const int range = m_max - m_min;
    const double percent = range > 0 ? (m_position - m_min) * 100.0 / range : 0.0;
    const int shortBy = m_scaleLength + m_pointerDistance + m_scaleWidth / 2 + 3;
    const double radiusX = std::max(0, width() / 2 - shortBy);
    const double radiusY = std::max(0, height() / 2 - shortBy);
    const QPointF centre(width() / 2 + 0.5, height() / 2 + 0.5);
    painter.setPen(QPen(m_scaleColor, m_scaleWidth, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre,
                     pointAt(centre, scaleAngle(percent, m_scaleDegrees), radiusX, radiusY));
}

void TWheel::drawFocusRect(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
