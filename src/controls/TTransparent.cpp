/*
 * Keeps Qt's automatic background fill the inverse of the transparency flag.
 */
#include "controls/TTransparent.h"

TTransparent::TTransparent(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(false);
}

void TTransparent::SetTransparent(bool on) {
    if (on == m_transparent) {
        return;
    }
    // Stored before the signal, so slots read the new value.
    m_transparent = on;
    setAutoFillBackground(!on);
    update();
    emit TransparentChanged();
}
