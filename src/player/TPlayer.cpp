#include "player/TPlayer.h"

#include "platform/ui/Help.h"

TPlayer::TPlayer(QWidget* parent) : QWidget(parent) {
    refreshCaptions();
    platform::ui::setHelpTopic(this, 200);
    setFixedSize(200, 305);
}

void TPlayer::SetCaptionPrefix(const QString& prefix) {
    m_prefix = prefix;
    refreshCaptions();
}

void TPlayer::refreshCaptions() { setWindowTitle(m_prefix + "Player"); }
