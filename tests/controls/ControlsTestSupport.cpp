/*
 * Brings a test window to the front and turns widgets into pictures that tests can measure or
 * save.
 */
#include "ControlsTestSupport.h"

#include <QDir>
#include <QTest>

bool showActive(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

QImage renderAt(QWidget& widget, qreal ratio) {
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    const QWidget* background = widget.parentWidget() ? widget.parentWidget() : &widget;
    image.fill(background->palette().color(QPalette::Window));
    // Without DrawWindowBackground in the flags, the fill stays visible wherever the widget paints
    // nothing, which paintedShare relies on.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

int greyAt(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y));
}

void savePicture(const QImage& image, const QString& name) {
    const QString folder = QStringLiteral(LORIMBEL_PICTURE_DIR);
    // QImage::save does not create folders.
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
