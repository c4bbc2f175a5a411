#pragma once
// Pictures of windows for people to look at, saved in the build's pictures folders, and a
// measure that tells a drawn picture from a blank one.

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstddef>
#include <set>

namespace testing_support {

// `window` drawn on white at `ratio`, saved in `folder` as NAME.png, or NAME@2x.png above 1.
inline QImage savePicture(QWidget& window, const QString& folder, const QString& name,
                          qreal ratio = 1) {
    QPixmap picture(window.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::white);
    window.render(&picture);
    const QImage image = picture.toImage();
    QDir().mkpath(folder);
    const QString file = folder + "/" + name + (ratio > 1 ? "@2x.png" : ".png");
    EXPECT_TRUE(image.save(file)) << file.toStdString();
    return image;
}

// The colours found at every `step`-th pixel across and down: a blank picture has one.
inline std::size_t coloursIn(const QImage& image, int step) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += step)
        for (int x = 0; x < image.width(); x += step)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

} // namespace testing_support
