#include "windows/about/TWelcome.h"

#include "platform/ui/Cursor.h"
#include "windows/common/ProgramPictures.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

TWelcome::TWelcome(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setFixedSize(350, 109);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->geometry();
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

void TWelcome::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    shell::paintSplashPicture(p, size());
}
