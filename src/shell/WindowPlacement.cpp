#include "shell/WindowPlacement.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace shell {
namespace {

// The distance from `r` to `s` (0 when they overlap), squared, in 64 bits: the rectangles may
// lie far apart.
std::int64_t distanceSquared(const QRect& r, const QRect& s) {
    auto gap = [](std::int64_t lo1, std::int64_t hi1, std::int64_t lo2, std::int64_t hi2) {
        return std::max<std::int64_t>({0, lo2 - hi1, lo1 - hi2});
    };
    const std::int64_t dx = gap(r.left(), r.right(), s.left(), s.right());
    const std::int64_t dy = gap(r.top(), r.bottom(), s.top(), s.bottom());
    return dx * dx + dy * dy;
}

std::int64_t overlap(const QRect& r, const QRect& s) {
    const QRect both = r.intersected(s);
    return both.isEmpty() ? 0 : std::int64_t(both.width()) * both.height();
}

} // namespace

QPoint placeOnScreen(const QRect& frame, int titleHeight, const QList<QRect>& screens) {
    if (screens.isEmpty())
        return frame.topLeft();
    const int height = std::max(titleHeight, 1);
    const QRect titleBar(frame.topLeft(), QSize(std::max(frame.width(), 1), height));
    QRegion available;
    for (const QRect& screen : screens)
        available += screen;
    if (QRegion(titleBar).subtracted(available).isEmpty())
        return frame.topLeft();

    const QRect* target = &screens.front();
    std::int64_t bestOverlap = -1;
    std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
    for (const QRect& screen : screens) {
        const std::int64_t o = overlap(frame, screen);
        const std::int64_t d = distanceSquared(frame, screen);
        if (o > bestOverlap || (o == 0 && bestOverlap == 0 && d < bestDistance)) {
            target = &screen;
            bestOverlap = o;
            bestDistance = d;
        }
    }
    const QRect& s = *target;
    const int right = std::max(s.left(), s.left() + s.width() - frame.width());
    const int bottom = std::max(s.top(), s.top() + s.height() - height);
    return {std::clamp(frame.left(), s.left(), right), std::clamp(frame.top(), s.top(), bottom)};
}

void restoreWindowPlace(QWidget& window, long left, long top) {
    // Far outside any screen, but small enough for every sum the window system makes with it.
    constexpr long limit = 32767;
    const QPoint wanted(int(std::clamp(left, -limit, limit)), int(std::clamp(top, -limit, limit)));
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back(screen->availableGeometry());
    // Before the window is first shown its frame is not known yet: take the style's title bar.
    const int frameTop = window.geometry().top() - window.frameGeometry().top();
    const int titleHeight =
        std::max(frameTop, window.style()->pixelMetric(QStyle::PM_TitleBarHeight));
    window.move(placeOnScreen(QRect(wanted, window.frameGeometry().size()), titleHeight, screens));
}

} // namespace shell
