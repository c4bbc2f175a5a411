#include "player/TScrMsg.h"

#include "platform/ui/Help.h"

TScrMsg::TScrMsg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("CS1x Scrolling Message");
    platform::ui::setHelpTopic(this, 500);
}
