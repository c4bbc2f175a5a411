#pragma once
// The program's own pictures, painted at any size and device-pixel ratio: the splash picture
// (350 x 109), the about picture (400 x 258) and the control panel's logo (281 x 38).

class QPainter;
class QSize;

namespace shell {

void paintSplashPicture(QPainter& painter, QSize size);
void paintAboutPicture(QPainter& painter, QSize size);
void paintLogo(QPainter& painter, QSize size);

} // namespace shell
