#include "windows/common/ProgramPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace shell {
namespace {

const QColor NightTop(0x1f, 0x2e, 0x4a);
const QColor NightBottom(0x0a, 0x11, 0x1f);
const QColor Amber(0xf2, 0xa3, 0x32);
const QColor Paper(0xf4, 0xf6, 0xfa);
const QColor Mist(0xb4, 0xc1, 0xd6);

void fillNight(QPainter& p, const QRectF& area, qreal radius = 0) {
    QLinearGradient background(area.topLeft(), area.bottomLeft());
    background.setColorAt(0, NightTop);
    background.setColorAt(1, NightBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    if (radius > 0)
        p.drawRoundedRect(area, radius, radius);
    else
        p.drawRect(area);
}

// A knob seen from the front: a ring of scale ticks, a shaded face and an amber pointer
// turned a little right of the top.
void paintKnob(QPainter& p, QPointF centre, qreal radius) {
    p.save();
    p.setPen(QPen(Mist, qMax<qreal>(1.0, radius / 16), Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i <= 10; ++i) {
        qreal angle = qDegreesToRadians(-240.0 + i * 30.0); // 300 degrees, gap at the bottom
        QPointF direction(qCos(angle), qSin(angle));
        p.drawLine(centre + direction * radius * 0.86, centre + direction * radius);
    }
    qreal face = radius * 0.72;
    QRadialGradient shade(centre - QPointF(face * 0.35, face * 0.35), face * 1.6);
    shade.setColorAt(0, QColor(0x6b, 0x76, 0x88));
    shade.setColorAt(1, QColor(0x1b, 0x20, 0x29));
    p.setPen(QPen(QColor(0x05, 0x08, 0x0e), qMax<qreal>(1.0, radius / 20)));
    p.setBrush(shade);
    p.drawEllipse(centre, face, face);
    qreal angle = qDegreesToRadians(-60.0);
    QPointF direction(qCos(angle), qSin(angle));
    p.setPen(QPen(Amber, qMax<qreal>(1.5, radius / 9), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + direction * face * 0.25, centre + direction * face * 0.9);
    p.restore();
}

// One octave and a bit of piano keys across `area`.
void paintKeys(QPainter& p, const QRectF& area, int whiteKeys) {
    p.save();
    qreal w = area.width() / whiteKeys;
    p.setPen(QPen(QColor(0x4a, 0x55, 0x66), 1));
    p.setBrush(QColor(0xe9, 0xed, 0xf3));
    for (int i = 0; i < whiteKeys; ++i)
        p.drawRect(QRectF(area.left() + i * w, area.top(), w, area.height()));
    p.setBrush(QColor(0x11, 0x15, 0x1c));
    p.setPen(Qt::NoPen);
    static const bool hasBlack[7] = {true, true, false, true, true, true, false}; // after C..B
    for (int i = 0; i < whiteKeys - 1; ++i)
        if (hasBlack[i % 7])
            p.drawRect(QRectF(area.left() + (i + 1) * w - w * 0.3, area.top(), w * 0.6,
                              area.height() * 0.6));
    p.restore();
}

QFont titleFont(qreal pixels) {
    QFont font("DejaVu Sans");
    font.setPixelSize(int(pixels));
    font.setBold(true);
    font.setLetterSpacing(QFont::PercentageSpacing, 104);
    return font;
}

QFont textFont(qreal pixels, bool bold = false) {
    QFont font("DejaVu Sans");
    font.setPixelSize(int(pixels));
    font.setBold(bold);
    return font;
}

} // namespace

void paintSplashPicture(QPainter& p, QSize size) {
    QRectF area(QPointF(0, 0), size);
    fillNight(p, area);
    p.setPen(QPen(QColor(0x3a, 0x4c, 0x6c), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));
    paintKnob(p, QPointF(52, 50), 36);
    p.setFont(titleFont(30));
    p.setPen(Paper);
    p.drawText(QRectF(104, 10, area.width() - 114, 44), Qt::AlignLeft | Qt::AlignVCenter,
               "Lorimbel");
    p.setPen(QPen(Amber, 2));
    p.drawLine(QPointF(106, 58), QPointF(area.width() - 14, 58));
    p.setFont(textFont(11));
    p.setPen(Mist);
    p.drawText(QRectF(106, 62, area.width() - 120, 18), Qt::AlignLeft | Qt::AlignVCenter,
               "Editor and librarian for the CS1x");
    paintKeys(p, QRectF(14, 94, 76, 11), 9);
}

void paintAboutPicture(QPainter& p, QSize size) {
    QRectF area(QPointF(0, 0), size);
    fillNight(p, area);
    paintKnob(p, QPointF(64, 62), 44);
    p.setFont(titleFont(38));
    p.setPen(Paper);
    p.drawText(QRectF(124, 22, area.width() - 134, 50), Qt::AlignLeft | Qt::AlignVCenter,
               "Lorimbel");
    p.setPen(QPen(Amber, 2));
    p.drawLine(QPointF(126, 80), QPointF(area.width() - 20, 80));
    p.setFont(textFont(12));
    p.setPen(Mist);
    p.drawText(QRectF(126, 86, area.width() - 140, 36), Qt::AlignLeft | Qt::AlignTop,
               "Editor, librarian and remote control\nfor the Yamaha CS1x");
    paintKeys(p, QRectF(20, 134, area.width() - 40, 36), 21);
    // The band where the dialog shows the version and build date.
    QRectF band(20, 184, area.width() - 40, 56);
    p.setPen(QPen(QColor(0x3a, 0x4c, 0x6c), 1));
    p.setBrush(QColor(0x0d, 0x16, 0x28));
    p.drawRoundedRect(band, 6, 6);
}

void paintLogo(QPainter& p, QSize size) {
    QRectF area(QPointF(0, 0), size);
    fillNight(p, area.adjusted(0.5, 0.5, -0.5, -0.5), 5);
    paintKnob(p, QPointF(area.height() / 2 + 2, area.height() / 2), area.height() / 2 - 4);
    p.setFont(titleFont(20));
    p.setPen(Paper);
    QRectF text(area.height() + 6, 0, area.width() - area.height() - 14, area.height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, "Lorimbel");
    p.setFont(textFont(12, true));
    p.setPen(Amber);
    p.drawText(text, Qt::AlignRight | Qt::AlignVCenter, "CS1x");
}

} // namespace shell
