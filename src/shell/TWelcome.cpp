#include "shell/TWelcome.h"

#include "platform/ui/Cursor.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

TWelcome::TWelcome(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setFixedSize(350, 109);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->geometry();
        // On a 1920 x 1080 screen the corner lands at 785, 440. The fixed size must be set first,
        // as width() is used.
        move(area.width() / 2 - width() / 2, area.height() / 2 - 100);
    }
    LVersion = new QLabel(this);
    LVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LVersion->setGeometry(width() - 110, height() - 22, 100, 16);
    LVersion->setStyleSheet("color: #e8eef7; background: transparent;");
    LVersion->hide();
    platform::ui::setScreenCursor(platform::ui::ScreenCursor::Hourglass);
    Timer1.setInterval(3500);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, [this] {
        Timer1.stop();
        close();
    });
    Timer1.start();
}

void TWelcome::closeEvent(QCloseEvent* event) {
    Timer1.stop();
    QWidget::closeEvent(event);
}

// The program's own splash: a dark blue panel with the program's name and the instrument's.
void TWelcome::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, QColor(0x1d, 0x2b, 0x45));
    background.setColorAt(1, QColor(0x0b, 0x12, 0x20));
    p.fillRect(rect(), background);
    p.setPen(QColor(0xf0, 0xa0, 0x30));
    p.drawLine(16, 70, width() - 16, 70);
    QFont title = font();
    title.setPointSize(22);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(0xf4, 0xf6, 0xfa));
    p.drawText(QRect(16, 10, width() - 32, 56), Qt::AlignLeft | Qt::AlignVCenter, "Lorimbel");
    QFont sub = font();
    sub.setPointSize(9);
    p.setFont(sub);
    p.setPen(QColor(0xb8, 0xc4, 0xd8));
    p.drawText(QRect(16, 74, width() - 140, 24), Qt::AlignLeft | Qt::AlignVCenter,
               "Editor and librarian for the CS1x");
}
